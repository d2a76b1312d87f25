#pragma once

#include "notch/NotchNavigation.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace zelmor {

// Writes each step it is asked for into `calls`, by a short name; `onCall`, when set, runs
// inside the step with that name.
class RecordingNotchNavigation final : public NotchNavigation {
public:
    void requestManualLocation() override { record("location"); }
    void onboardingCompleted() override { record("onboarding completed"); }
    void openUpdateWindow() override { record("update"); }
    void openAbout() override { record("about"); }
    void openAdjustments() override { record("adjustments"); }
    void openDesktopPairing() override { record("pairing"); }
    void openDebug() override { record("debug"); }
    void presentPanel() override { record("present panel"); }
    void desktopPresentationOverrideChanged() override { record("presentation override"); }
    void setLoginItem(bool enabled) override { record(enabled ? "login item on" : "login item off"); }

    long count(const std::string& name) const { return std::ranges::count(calls, name); }

    std::vector<std::string> calls;
    std::function<void(const std::string&)> onCall;

private:
    void record(std::string name)
    {
        calls.push_back(name);
        if (onCall)
            onCall(name);
    }
};

}  // namespace zelmor
