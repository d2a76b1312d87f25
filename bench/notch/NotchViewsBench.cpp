// Layout and paint of one notch frame into an ARGB image, at 1x and 2x: the idle pill and the
// expanded panel's first page.

#include "async/ManualExecutor.h"
#include "notch/views/NotchPillView.h"
#include "notch/views/NotchRootLayout.h"
#include "notch/views/NotchTabBar.h"
#include "notch/views/RoundedPath.h"
#include "notch/views/State3ExpandedView.h"
#include "notch/views/TextPainting.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

using namespace zelmor;

namespace {

// Video backend that loads nothing and makes no player, so the artwork built on it does no video
// work during a frame.
class NoVideo final : public VideoBackend {
public:
    void loadAsset(const std::filesystem::path&, AssetResult) override {}
    std::unique_ptr<VideoPlayer> makePlayer() override { return nullptr; }
};

// What every frame draws with, made once.
struct Scene {
    // The platform variable must be set before QGuiApplication is made, so Qt draws without a
    // display; the static application lives for the whole process and is made only once. argc is
    // static because QGuiApplication keeps a reference to it.
    Scene()
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 0;
        static QGuiApplication app(argc, nullptr);
    }
    // Member order matters because members are initialized in declaration order: artwork uses
    // videos and executor, fonts uses log, and measurer uses fonts.
    ManualExecutor executor;
    NoVideo videos;
    PrayerArtwork artwork{ZELMOR_ARTWORK_FOLDER, videos, executor};
    StderrLogSink log;
    FontRegistry fonts{log};
    QtTextMeasurer measurer{fonts};
};

Scene& scene()
{
    // A function-local static, so the Qt application and fonts are set up on first use rather than
    // before main, and both benchmarks share them.
    static Scene shared;
    return shared;
}

// The pixel size is the logical size times the scale, rounded up, so a width of 200.5 at 2x gives
// 401 pixels; setting the device pixel ratio lets the painting code keep logical coordinates.
QImage canvas(Size size, double scale)
{
    QImage image(static_cast<int>(std::ceil(size.width * scale)), static_cast<int>(std::ceil(size.height * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    return image;
}

void pillFrame(benchmark::State& state)
{
    Scene& s = scene();
    // range(0) is 1 or 2, from the Arg calls at the bottom.
    const double scale = static_cast<double>(state.range(0));
    const NotchPillConfiguration configuration{NotchState::idle, {200, 32}, "1h 12m", "Asr at 3:45 pm", false, true};
    // Settled progress draws the pill at rest, not partway through an animation.
    const NotchPillProgress progress = settledProgress(configuration);
    // The size and image are made once; the loop reuses the image and clears it each frame.
    const Size size = NotchRootLayout::shapeSize(NotchState::idle, configuration.notchSize, 0, s.measurer);
    QImage image = canvas(size, scale);
    for (auto _ : state) {
        // Clearing makes every iteration paint the same pixels, and a new painter each iteration
        // starts from fresh state, so no transform carries over.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(roundedPath({0, 0, size.width, size.height}, NotchRootLayout::cornerRadii(NotchState::idle, false)),
                         Qt::black);
        NotchPillView{configuration, {PrayerInfo::Kind::asr, 19, std::nullopt, 5, std::nullopt, 1}, {}, 1}.paint(
            painter, {0, 0}, progress, s.measurer, s.artwork);
    }
}

void expandedFrame(benchmark::State& state)
{
    Scene& s = scene();
    const double scale = static_cast<double>(state.range(0));
    const Size size{375, 352};
    const State3PageInput input{PrayerInfo::Kind::dhuhr, "Asr in 2h 5m", PrayerInfo::Kind::fajr, PrayerInfo::Kind::dhuhr, 1};
    QImage image = canvas(size, scale);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(roundedPath({0, 0, size.width, size.height}, NotchRootLayout::cornerRadii(NotchState::expanded, false)),
                         Qt::black);
        // The 24-point inset matches the width - 48 passed to the page layout below.
        painter.translate(24, 47);
        const NotchTabBarLayout tabs = layoutNotchTabBar(true, s.measurer);
        paintText(painter, tabs.now, s.measurer);
        paintText(painter, tabs.allPrayers, s.measurer);
        // Moves down by the tab bar's height so the page is drawn below it.
        painter.translate(0, tabs.size.height);
        const State3PageLayout page = layoutState3Page(input, size.width - 48, s.measurer);
        paintText(painter, page.headline, s.measurer);
        paintText(painter, page.subtitle, s.measurer);
        // A radius of half the height gives a fully rounded capsule; prayedButton and artwork are
        // dereferenced, so the layout must produce both.
        painter.fillPath(roundedPath(*page.prayedButton, CornerRadii::all(page.prayedButton->height / 2)), Qt::white);
        paintText(painter, page.prayedLabel, s.measurer);
        paintPrayerImage(painter, page.artworkDrawn, *page.artwork, s.artwork);
    }
}

}  // namespace

// Each argument is the scale factor, giving one run at 1x and one at 2x.
BENCHMARK(pillFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(expandedFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
