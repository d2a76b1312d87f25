#pragma once

#include "notch/views/PlacedText.h"

namespace zelmor {

// The palette of the accessory windows' dark look.
namespace AccessoryPanelStyle {
inline constexpr Color background{10 / 255.0, 10 / 255.0, 10 / 255.0, 1};  // also the primary pill's text
inline constexpr Color primaryFill = Color::white();
inline constexpr Color border = Color::white(0.12);
inline constexpr Color secondaryText = Color::white(0.46);
inline constexpr Color tertiaryText = Color::white(0.30);
inline constexpr double cornerRadius = 20;
}  // namespace AccessoryPanelStyle

}  // namespace zelmor
