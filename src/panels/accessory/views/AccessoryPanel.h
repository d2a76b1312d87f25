#pragma once

#include "AccessoryDrawing.h"
#include "notch/views/TextMeasurer.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zelmor {

// The dark card every accessory window is drawn on: its children stacked from the top, leading
// aligned, 18 apart, inset by `topInset` above, 20 at the sides and below.
struct AccessoryPanel {
    // One child of the column: a drawing of its own size, or a flexible part that fills the room a
    // panel of fixed height leaves (nothing in a panel of natural height).
    struct Child {
        AccessoryDrawing drawing;
        std::function<AccessoryDrawing(Size room)> flexible;
    };

    double width = 0;
    std::optional<double> height;  // none: the content's natural height
    double topInset = 0;

    static constexpr double spacing = 18;
    static constexpr double sideInset = 20;
    static constexpr double bottomInset = 20;

    // The width the children are offered.
    double contentWidth() const { return width - 2 * sideInset; }
    // The insets, the spacing and the children of fixed height; flexible children count as empty.
    double naturalHeight(const std::vector<Child>& children) const;
    // The panel with its children. Without a flexible child, a panel of fixed height centres its
    // content vertically.
    AccessoryDrawing layout(const std::vector<Child>& children) const;
};

// The title block placed first in a panel: the title (at most 2 lines) and, when present, the
// subtitle 8 below it (at most 3 lines); no gap without a subtitle.
struct AccessoryHeader {
    std::string title;
    std::optional<std::string> subtitle;

    static constexpr TextStyle titleStyle{FontName::favoritBook, 28};
    static constexpr TextStyle subtitleStyle{FontName::favoritLight, 14};

    AccessoryDrawing layout(double width, const TextMeasurer& measurer) const;
};

// A full-width hairline between sections.
struct AccessoryDivider {
    AccessoryDrawing layout(double width) const;
};

}  // namespace zelmor
