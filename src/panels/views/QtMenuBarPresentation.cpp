/*
 * Wires the tray presentation: the status item and its face, the popover, the controller over
 * them, and a timeline reader feeding the expanded panel. The panel and the onboarding view, both
 * made by PanelContents, are handed into one MenuBarExpandedView.
 */
#include "QtMenuBarPresentation.h"

#include "notch/NotchLayout.h"


namespace zelmor {

namespace {

// The onboarding sits 10 below the panel's own top padding.
constexpr double onboardingTopPadding = NotchLayout::popoverTopPadding + 10;

}  // namespace

QtMenuBarPresentation::QtMenuBarPresentation(const Services& services, std::unique_ptr<StatusItem> item)
    : item_(std::move(item)),
      face_(services.viewModel, *item_, services.executor, services.wallClock, services.displayName),
      popover_(services.executor),
      controller_(std::make_unique<MenuBarPrayerController>(MenuBarPrayerController::Services{
          services.viewModel, *item_, popover_, services.pointer, services.menus, services.appHost, services.executor})),
      panel_(services.panels.makeExpandedContent(NotchLayout::popoverTopPadding).release()),
      content_(new MenuBarExpandedView(services.viewModel, controller_->animationState(), services.executor, panel_,
                                       services.panels.makeOnboardingView(onboardingTopPadding).release())),
      reader_(services.viewModel, services.executor, services.wallClock,
              [this](const PrayerTimelineValues& values) { panel_->setTimeline(values); })
{
    // setContent deletes any earlier content, reparents this one into the popover, and sizes it to
    // fill the window.
    popover_.setContent(content_);
}

}  // namespace zelmor
