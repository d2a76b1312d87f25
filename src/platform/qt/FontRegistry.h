#pragma once

#include "platform/logging/LogSink.h"

#include <QFont>

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>

namespace zelmor {

// The named fonts of the design, mapped to free substitutes from the system's font database:
// "ABCFavorit-Light", "-Book" and "-Regular" to Inter Light, Regular and Medium, and
// "ABCFavoritMono-Book" to DejaVu Sans Mono. A name whose face is not there is logged once and
// the default sans-serif face stands in. Main thread only; needs a QGuiApplication.
class FontRegistry {
public:
    explicit FontRegistry(LogSink& log) : log_(log) {}

    // The font for `name` at `pixelSize` (1 point = 1 pixel), with `kerning` pixels of extra
    // space between letters (negative tightens).
    QFont font(std::string_view name, int pixelSize, double kerning = 0) const;

private:
    QFont resolve(std::string_view name, int pixelSize, double kerning) const;
    void reportMissing(std::string_view name) const;

    LogSink& log_;
    // Resolving a face asks the system's font configuration, far too slow for every frame.
    mutable std::map<std::tuple<std::string, int, double>, QFont, std::less<>> fonts_;
    mutable std::set<std::string, std::less<>> reported_;
};

}  // namespace zelmor
