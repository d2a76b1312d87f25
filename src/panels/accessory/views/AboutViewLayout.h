#pragma once

#include "AccessoryDrawing.h"
#include "notch/views/TextMeasurer.h"
#include "panels/accessory/AboutView.h"

#include <optional>

namespace zelmor {

// The about window, 340 × 260, taller when its texts need it (30 above, 20 below hold): the logo (20 high, `logoAspect` its width over its height) over the
// name and version line, and at the bottom the web-site pill ("home") and "Privacy Policy" ("privacy").
AccessoryDrawing layoutAboutView(const AboutView& view, double logoAspect, const std::optional<AccessoryPress>& press,
                                 const TextMeasurer& measurer);

}  // namespace zelmor
