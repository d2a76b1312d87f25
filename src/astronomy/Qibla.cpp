#include "astronomy/Qibla.h"

#include "astronomy/SolarCoordinates.h"

#include <cmath>

namespace PrayerAstronomy {

namespace {

// The Kaaba's longitude in radians (39.8261818 × π / 180) and the tangent of its latitude (tan 21.4225241°).
constexpr double kaabaLongitudeRadians = 0.6950980009078418;
constexpr double tanKaabaLatitude = 0.39234928046728823;

}  // namespace

Qibla::Qibla(const Coordinates& observer)
{
    const double phi = radians(observer.latitude);
    const double deltaLambda = kaabaLongitudeRadians - radians(observer.longitude);
    const double y = std::sin(deltaLambda);
    const double x = std::cos(phi) * tanKaabaLatitude - std::sin(phi) * std::cos(deltaLambda);
    direction = normalizedDegrees(degrees(std::atan2(y, x)));
}

}  // namespace PrayerAstronomy
