#pragma once

#include "astronomy/Coordinates.h"

namespace zelmor {

// The application's position in degrees, north and east positive: the astronomy module's type,
// so a position passes to it as it is.
using Coordinates = PrayerAstronomy::Coordinates;

}  // namespace zelmor
