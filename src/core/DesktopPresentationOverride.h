#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace zelmor {

// How the user wants the countdown shown; stored by its raw value, the case name.
enum class DesktopPresentationOverride { automatic, notch, menuBar };

inline constexpr std::array<DesktopPresentationOverride, 3> allDesktopPresentationOverrides{
    DesktopPresentationOverride::automatic,
    DesktopPresentationOverride::notch,
    DesktopPresentationOverride::menuBar,
};

constexpr std::string_view rawValue(DesktopPresentationOverride presentation)
{
    switch (presentation) {
    case DesktopPresentationOverride::automatic:
        return "automatic";
    case DesktopPresentationOverride::notch:
        return "notch";
    case DesktopPresentationOverride::menuBar:
        return "menuBar";
    }
    return {};
}

// The case with exactly this raw value (case-sensitive); none for any other text.
constexpr std::optional<DesktopPresentationOverride> desktopPresentationOverride(std::string_view raw)
{
    for (auto presentation : allDesktopPresentationOverrides) {
        if (rawValue(presentation) == raw)
            return presentation;
    }
    return std::nullopt;
}

}  // namespace zelmor
