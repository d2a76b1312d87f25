#pragma once

#include "async/Observed.h"
#include "platform/desktop/ScreenDescription.h"

#include <functional>
#include <optional>
#include <string>

namespace zelmor {

// What the tray icon shows: a short text drawn light on a dark rounded square, with a small
// blue dot at its top right while `badge` is set.
struct StatusItemIcon {
    std::string label;
    bool badge = false;
    friend bool operator==(const StatusItemIcon&, const StatusItemIcon&) = default;
};

// The application's item in the desktop's tray (a StatusNotifierItem, else an XEmbed icon).
// Main thread only.
class StatusItem {
public:
    virtual ~StatusItem() = default;

    virtual void setIcon(const StatusItemIcon& icon) = 0;
    virtual void setToolTip(const std::string& title, const std::string& text) = 0;
    virtual void setVisible(bool visible) = 0;
    // Where the item is on screen (global pixels): the icon's frame or the last click's point
    // where the host tells it, else the likely corner of the tray; none when no place can be told.
    virtual std::optional<Rect> anchor() const = 0;
    // Calls `activated` when the user clicks the item.
    [[nodiscard]] virtual Subscription observeActivation(std::function<void()> activated) = 0;
};

}  // namespace zelmor
