// One frame of the tray popover's content (375 x 321, both pages) painted into an image while the
// page spring moves. Goal: under 4 ms, a quarter of a 60 Hz frame.

#include "async/ManualExecutor.h"
#include "core/PrayerTimesService.h"
#include "notch/views/PrayerArtwork.h"
#include "panels/views/MenuBarExpandedView.h"
#include "panels/views/PanelContents.h"
#include "platform/qt/FontRegistry.h"
#include "platform/settings/InMemoryUserDefaults.h"
#include "support/CountingHaptics.h"
#include "support/PendingLocationProvider.h"
#include "support/RecordingAnalytics.h"
#include "support/RecordingAppHost.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

namespace zelmor {
namespace {

// Looked up once when the program starts and shared by every scene, as the place the location
// provider reports.
const TimeZone london = TimeZone::named("Europe/London").value();
// Seconds since the Unix epoch: 20154.5 days, which is noon UTC on 7 March 2025, and also noon in
// London because March falls before British Summer Time.
constexpr double march7th2025Noon = 1741348800;

// A video backend that ignores every load request without answering it and makes no player, so the
// artwork has no video to play.
class NoVideo final : public VideoBackend {
public:
    void loadAsset(const std::filesystem::path&, AssetResult) override {}
    std::unique_ptr<VideoPlayer> makePlayer() override { return nullptr; }
};

// A refreshed, expanded model in London with the popover's content over it.
struct Scene {
    Scene() : executor(march7th2025Noon), clock(executor, executor, false)
    {
        // Set before the QApplication is made, because Qt reads the platform when the application
        // starts; it overrides any display the process was given.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 0;
        // A function-local static, so the process gets one application however many scenes are
        // built; argc 0 with a null argv passes no arguments.
        static QApplication app(argc, nullptr);
        location.autoFix = Coordinates{51.5074, -0.1278};
        location.autoPlace = PendingLocationProvider::Place{"London", "GB", london};
        settings.markOnboardingComplete();
        model = NotchViewModel::create(
            {location, prayers, settings, notifications, nullptr, clock, analytics, haptics, host, executor});
        model->send(NotchViewModel::RefreshPrayerTimes{});
        // Both messages are queued before runUntilIdle, so the refresh and the expansion have both
        // settled before the view is built.
        model->send(NotchViewModel::ToggleExpanded{});
        executor.runUntilIdle();
        // The factory is a local; release() takes the content views out of its unique_ptrs, so its
        // destruction at the end of the constructor does not delete them.
        PanelContents panels({{*model, settings, nullptr, build, executor, measurer, artwork, haptics}, analytics});
        view = std::make_unique<MenuBarExpandedView>(*model, animState, executor,
                                                     panels.makeExpandedContent(16).release(),
                                                     panels.makeOnboardingView(26).release());
        animState.appeared.set(true);
        // Advances the manual clock a full second, so whatever the appearance set running has
        // moved on before the first measured frame.
        executor.advance(1);
    }

    // Members are built in this order, so the executor comes first for the clock, artwork and
    // animation state that take it, and defaults come before settings.
    ManualExecutor executor;
    InMemoryUserDefaults defaults;
    SettingsStore settings{defaults};
    AppClock clock;
    PendingLocationProvider location;
    PrayerTimesService prayers;
    NoopPrayerNotificationScheduler notifications;
    RecordingAnalytics analytics;
    CountingHaptics haptics;
    RecordingAppHost host;
    AppBuildIdentity build;
    NoVideo videos;
    PrayerArtwork artwork{ZELMOR_ARTWORK_FOLDER, videos, executor};
    StderrLogSink log;
    FontRegistry fonts{log};
    QtTextMeasurer measurer{fonts};
    MenuBarAnimationState animState{executor};
    std::shared_ptr<NotchViewModel> model;
    std::unique_ptr<MenuBarExpandedView> view;
};

void BM_PopoverFrameDuringPageSpring(benchmark::State& state)
{
    // Static, so one scene serves both pixel ratios and every repetition, and its page keeps
    // toggling from one run to the next.
    static Scene scene;
    // The argument is the device pixel ratio: at 2 the image is 750 x 642 pixels, but the view
    // still paints 375 x 321 logical units.
    QImage image(375 * int(state.range(0)), 321 * int(state.range(0)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(double(state.range(0)));
    int frame = 0;
    for (auto _ : state) {
        // Only render is timed; the page toggle, the clock step and the clearing of the image stay
        // outside the measurement.
        state.PauseTiming();
        // The spring of 0.3 s is under way for the first frames after each switch of page.
        if (frame++ % 12 == 0)
            scene.model->send(NotchViewModel::ToggleDetail{});
        // The page switches every 12 frames, and 12 x 16 ms is 192 ms, less than the 0.3 s spring,
        // so every measured frame falls while the spring is still moving.
        scene.executor.advance(0.016);
        image.fill(Qt::black);
        state.ResumeTiming();
        // Draws with no background flag, so the black fill above is what shows behind the view's
        // children.
        scene.view->render(&image, {}, {}, QWidget::DrawChildren);
    }
}
BENCHMARK(BM_PopoverFrameDuringPageSpring)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelmor
