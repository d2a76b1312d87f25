#pragma once

#include "notch/NotchState.h"
#include "platform/desktop/ScreenDescription.h"

#include <string>

namespace zelmor {

// The pill's plain inputs, rebuilt at every timeline entry and every observed change.
struct NotchPillConfiguration {
    NotchState state = NotchState::idle;  // the presentation's visual state: idle or hover
    Size notchSize;
    std::string countdown;
    std::string hoverText;
    bool hoverDetailsVisible = false;
    bool updateAvailable = false;
    friend bool operator==(const NotchPillConfiguration&, const NotchPillConfiguration&) = default;
};

}  // namespace zelmor
