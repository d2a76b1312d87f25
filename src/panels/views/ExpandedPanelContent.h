#pragma once

#include "notch/Animator.h"
#include "notch/views/PanelContentFactory.h"
#include "notch/views/PrayerArtwork.h"
#include "notch/views/QtTextMeasurer.h"
#include "panels/ExpandedPanelPresentation.h"
#include "panels/SettingsMenuModel.h"
#include "platform/desktop/Haptics.h"

#include <vector>

namespace zelmor {

class NotchTabBar;
class SettingsMenu;
class State3ExpandedView;
class State4DetailView;

// The expanded panel: the header (page tabs, the update pill, the "…" settings menu), the two
// pages cross-faded and slid by a spring as the state enters or leaves the detail, and the
// footer (dates in the machine's zone, the place). It owns nothing but the "…" hover; it reads
// the model and sends its events. Main thread only; everything given outlives it.
class ExpandedPanelContent final : public PanelContentView {
public:
    struct Services {
        NotchViewModel& viewModel;
        const SettingsStore& settings;
        PanelAccountModel* account;  // may be null
        const AppBuildIdentity& build;
        Executor& executor;
        const QtTextMeasurer& measurer;
        const PrayerArtwork& artwork;
        Haptics& haptics;
    };

    static constexpr double headerHeight = 40;

    ExpandedPanelContent(const Services& services, const PrayerTimelineValues& timeline, double topPadding,
                         QWidget* parent = nullptr);
    ~ExpandedPanelContent() override;

    void setTimeline(const PrayerTimelineValues& timeline) override;

    ExpandedPanelPresentation presentation() const;
    bool ellipsisHovered() const { return ellipsisHovered_; }
    // Where the controls are, in the view's coordinates.
    Rect updatePillFrame() const;
    Rect ellipsisFrame() const;
    Rect pagesFrame() const;
    SettingsMenu& settingsMenu() { return *menu_; }
    NotchTabBar& tabBar() { return *tabBar_; }
    // The pages' placements now.
    PagePlacement nowPagePlacement() const;
    PagePlacement detailPagePlacement() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    class EllipsisButton;

    void stateChanged();
    void placeChildren();
    void sendIfAny(const std::optional<NotchViewModel::Event>& event);

    Services services_;
    PrayerTimelineValues timeline_;
    double topPadding_;
    bool ellipsisHovered_ = false;
    Animator animator_;
    AnimatedValue detailProgress_;
    NotchTabBar* tabBar_;
    State3ExpandedView* nowPage_;
    State4DetailView* detailPage_;
    EllipsisButton* ellipsis_;
    SettingsMenu* menu_;
    std::vector<Subscription> subscriptions_;
};

}  // namespace zelmor
