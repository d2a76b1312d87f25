#pragma once

#include "AccessoryDrawing.h"
#include "notch/views/TextMeasurer.h"

#include <optional>
#include <string>
#include <vector>

namespace zelmor {

// A question or notice in the accessory look: a panel of natural height with top inset 30, the
// text as its header's title and the informative text as the subtitle, then the buttons as
// full-width pills 10 apart, the first (the default) primary and the others secondary. A click on
// a button asks for {"button", its index}. The panel is 360 wide, or wider, up to 480, when the
// title would need more than the header's two lines.
struct AccessoryMessage {
    std::string text;
    std::optional<std::string> informativeText;
    std::vector<std::string> buttons;
};

AccessoryDrawing layoutAccessoryMessage(const AccessoryMessage& message, const std::optional<AccessoryPress>& press,
                                        const TextMeasurer& measurer);

}  // namespace zelmor
