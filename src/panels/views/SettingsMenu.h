#pragma once

#include "panels/SettingsMenuModel.h"

#include <QMenu>

#include <functional>

namespace zelmor {

// The "…" menu, in the accessory windows' dark look: made afresh from a new model every time it is
// about to show, so it keeps no value between openings. Pickers are submenus of exclusive
// checkable actions, toggles checkable actions, labels disabled actions; choosing an action hands
// its entry's action to `perform`. Main thread only.
class SettingsMenu final : public QMenu {
public:
    using MakeModel = std::function<SettingsMenuModel()>;
    using Perform = std::function<void(const SettingsMenuAction&)>;

    SettingsMenu(MakeModel makeModel, Perform perform, QWidget* parent = nullptr);

    // Builds the entries now (as an opening does).
    void rebuild();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void fill(QMenu& menu, const std::vector<SettingsMenuEntry>& entries);
    void addEntry(QMenu& menu, const SettingsMenuEntry& entry);

    MakeModel makeModel_;
    Perform perform_;
};

}  // namespace zelmor
