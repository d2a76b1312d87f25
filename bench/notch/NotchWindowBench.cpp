// The notch window during a sticky reminder, on a real X server without a compositing manager
// (run it on a display of its own: tests/support/run-on-own-display build/release/bench/notch/notch_window_bench).
// The real model counts down to Asr on a manual clock; the real root view in the real window
// cross-fades the pill's second line every second. Each iteration is one second of it, in 16 ms
// steps, every frame painted and the window's shape kept as it is on screen: its time is the CPU
// the reminder costs a second (0.5 % of a core is 5 ms), and "ms_per_frame" what one frame costs.

#include "async/ManualExecutor.h"
#include "core/AppClock.h"
#include "notch/NotchGeometry.h"
#include "notch/NotchTestDays.h"
#include "notch/NotchViewModel.h"
#include "notch/NotchWindowController.h"
#include "notch/views/FakeVideoBackend.h"
#include "notch/views/NotchRootView.h"
#include "notch/views/PanelContentFactory.h"
#include "notch/window/NotchWindow.h"
#include "platform/qt/FontRegistry.h"
#include "platform/settings/InMemoryUserDefaults.h"
#include "settings/SettingsStore.h"
#include "support/CountingHaptics.h"
#include "support/FixedPrayerTimes.h"
#include "support/PendingLocationProvider.h"
#include "support/RecordingAnalytics.h"
#include "support/RecordingAppHost.h"
#include "support/RecordingNotificationScheduler.h"

#include <QApplication>
#include <QEvent>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

using namespace zelmor;
using namespace zelmor::notchtest;

namespace {

const TimeZone berlin = TimeZone::named("Europe/Berlin").value();

// Panels that draw nothing: the reminder shows the pill only.
class NoPanels final : public PanelContentFactory {
public:
    std::unique_ptr<PanelContentView> makeExpandedContent(double) override { return std::make_unique<View>(); }
    std::unique_ptr<PanelContentView> makeOnboardingView(double) override { return std::make_unique<View>(); }

private:
    struct View final : PanelContentView {
        void setTimeline(const PrayerTimelineValues&) override {}
    };
};

// Counts the frames a window draws: the requests to bring it up to date.
class FrameCounter final : public QObject {
public:
    int frames = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::UpdateRequest)
            ++frames;
        return false;
    }
};

// Friday 7 March 2025 in Berlin, four minutes before Asr (15:30): the sticky reminder counts down.
struct StickyReminder {
    StickyReminder()
    {
        location.autoFix = Coordinates{52.52, 13.405};
        location.autoPlace = PendingLocationProvider::Place{"Berlin", "DE", berlin};
        notifications.autoGrant = true;
        settings.markOnboardingComplete();
        model = NotchViewModel::create(
            {location, prayers, settings, notifications, nullptr, clock, analytics, haptics, host, executor});
        model->send(NotchViewModel::RefreshPrayerTimes{});
        executor.runUntilIdle();

        const ScreenDescription description{"bench", {0, 0, 1280, 800}, 0, {}, {}, {}};
        const NotchGeometry geometry(description);
        window = std::make_unique<NotchWindow>(
            executor, NotchWindowController::panelRect(geometry), geometry, [this](const NotchGeometry& g) {
                auto view = std::make_unique<NotchRootView>(
                    *model, g, NotchRootView::Services{executor, executor, measurer, artwork, panels});
                return view;
            });
        window->widget().installEventFilter(&counter);
        window->showInFront();
        for (int i = 0; i < 100; ++i)
            QCoreApplication::processEvents();
    }

    // Moves the clock one frame on and draws what that frame asks for.
    void step()
    {
        executor.advance(0.016);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    ManualExecutor executor{at(berlin, 7, 15, 26, 0.5)};
    AppClock clock{executor, executor, true};
    InMemoryUserDefaults defaults;
    SettingsStore settings{defaults};
    PendingLocationProvider location;
    FixedPrayerTimes prayers;
    RecordingNotificationScheduler notifications;
    RecordingAnalytics analytics;
    CountingHaptics haptics;
    RecordingAppHost host;
    StderrLogSink log;
    FontRegistry fonts{log};
    QtTextMeasurer measurer{fonts};
    viewtest::FakeVideoBackend videos{executor};
    PrayerArtwork artwork{ZELMOR_ARTWORK_FOLDER, videos, executor};
    NoPanels panels;
    FrameCounter counter;
    std::shared_ptr<NotchViewModel> model;
    std::unique_ptr<NotchWindow> window;
};

void stickyReminderSecond(benchmark::State& state)
{
    static int argc = 1;
    static char name[] = "notch_window_bench";
    static char* argv[] = {name, nullptr};
    static QApplication application(argc, argv);
    StickyReminder reminder;
    if (reminder.model->state.get() != NotchState::stickyReminder) {
        state.SkipWithError("the model shows no sticky reminder");
        return;
    }
    const int paintsBefore = reminder.counter.frames;
    double busy = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int frame = 0; frame < 62; ++frame)
            reminder.step();
        reminder.executor.advance(1 - 62 * 0.016);
        QCoreApplication::processEvents();
        busy += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const int frames = reminder.counter.frames - paintsBefore;
    state.counters["frames_per_s"] = double(frames) / double(state.iterations());
    state.counters["ms_per_frame"] = frames ? busy * 1000 / frames : 0;
    state.counters["core_percent"] = busy / double(state.iterations()) * 100;
}

}  // namespace

BENCHMARK(stickyReminderSecond)->Unit(benchmark::kMillisecond)->Iterations(20);
