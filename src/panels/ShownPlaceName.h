#pragma once

#include "core/UnicodeText.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace zelmor {

// The most of a place's name that the panel and the settings menu show. A stored name may be of
// any length, and the panel lays its footer out for every frame it draws.
inline constexpr std::size_t longestShownPlaceName = 200;

// `name` as the panel and the menu show it: cut, with an ellipsis, past `longestShownPlaceName`.
inline std::string shownPlaceName(std::string_view name)
{
    return shortenedText(name, longestShownPlaceName);
}

}  // namespace zelmor
