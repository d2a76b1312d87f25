/*
 * Tests PrayerImage, PrayerArtwork and readPng. PrayerImage draws a prayer's still cropped to a
 * rounded frame and zoomed from its bottom centre, and plays a transition video over it when its
 * play or bounce counters rise. PrayerArtwork reads, scales and frames stills, and drops them
 * after a while. ImageHarness joins a PrayerImage to a PrayerArtwork over a FakeVideoBackend,
 * whose loads and player events are answered by hand, with a ManualExecutor for time. Drawing is
 * compared with a reference clipped by QPainter at several device pixel ratios and offsets.
 */
#include "FakeVideoBackend.h"
#include "QtViewSupport.h"
#include "async/ManualExecutor.h"
#include "notch/views/PrayerImage.h"
#include "notch/views/QtPainting.h"
#include "notch/views/RoundedPath.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

using namespace zelmor;
using namespace zelmor::viewtest;
using Kind = PrayerInfo::Kind;

namespace {

struct ImageHarness {
    // By default the image shows maghrib in a 150 square with radius 14, a transition to isha and
    // zoom 1.3.
    explicit ImageHarness(std::filesystem::path folder = artworkFolder) : artwork(std::move(folder), backend, executor)
    {
        image.setConfiguration({Kind::maghrib, 150, std::nullopt, 14, Kind::isha, 1.3});
        image.resize(150, 150);
    }
    ManualExecutor executor;
    FakeVideoBackend backend{executor};
    PrayerArtwork artwork;
    PrayerImage image{artwork};

    void finishLoads()
    {
        // Every pending load is answered with 3.0. The seeks to 1.50 in the table are half of that
        // value.
        for (std::size_t i = 0; i < backend.pending.size(); ++i)
            backend.answer(i, 3.0);
        // Answered loads are cleared so the next call does not answer them again.
        backend.pending.clear();
        executor.runUntilIdle();
    }
};

}  // namespace

TEST(PrayerImage, DrawnRectGrowsFromTheBottomCentre)
{
    // With zoom 1.3 the drawing is 195 square. The 45 extra is split across the sides (-22.5) and
    // put entirely above (-45), so the bottom stays at 150 and the centre at x 75.
    EXPECT_EQ(prayerImageDrawnRect({Kind::asr, 150, std::nullopt, 14, std::nullopt, 1.3}), (Rect{-22.5, -45, 195, 195}));
    EXPECT_EQ(prayerImageDrawnRect({Kind::asr, 150, std::nullopt, 14, std::nullopt, 1}), (Rect{0, 0, 150, 150}));
    // Setting the third field to 60 makes the frame 100 by 60 instead of square.
    const PrayerImageConfiguration tall{Kind::asr, 100, 60, 4, std::nullopt, 1};
    EXPECT_EQ(tall.frameSize(), (Size{100, 60}));
}

TEST(PrayerImage, TriggersTable)
{
    struct Step {
        enum { play, bounce, end } action;
        std::int64_t value;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::size_t loads;  // files read
        std::vector<std::string> calls;
    };
    // Playing from 1 loads the maghrib-to-isha video, seeks to 1.50 and plays. Values of 0 or
    // below start nothing. A bounce after the end starts a second player from 0.00.
    const Case cases[] = {
        {"play from the middle", {{Step::play, 1}}, 1, {"item 05 - Maghrib-Isha.mp4", "seek 1.50", "play"}},
        {"back to 0 or below starts nothing", {{Step::play, 0}, {Step::bounce, -1}}, 0, {}},
        {"two plays in a row seek the middle twice", {{Step::play, 1}, {Step::play, 2}}, 1,
         {"item 05 - Maghrib-Isha.mp4", "seek 1.50", "play", "seek 1.50", "play"}},
        {"a bounce while busy is ignored", {{Step::play, 1}, {Step::bounce, 1}}, 1,
         {"item 05 - Maghrib-Isha.mp4", "seek 1.50", "play"}},
        {"after the end a bounce plays the whole video, with a new player",
         {{Step::play, 1}, {Step::end, 0}, {Step::bounce, 1}},
         1,
         {"item 05 - Maghrib-Isha.mp4", "seek 1.50", "play", "item 05 - Maghrib-Isha.mp4", "seek 0.00", "play"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageHarness h;
        std::size_t loads = 0;
        for (const Step& step : c.steps) {
            if (step.action == Step::play)
                h.image.setPlayTrigger(step.value);
            else if (step.action == Step::bounce)
                h.image.setBounceTrigger(step.value);
            else
                h.backend.players.at(0)->report(VideoPlayerEvent::ended);
            // Pending loads are counted before finishLoads clears them.
            loads += h.backend.pending.size();
            h.finishLoads();
        }
        EXPECT_EQ(loads, c.loads);
        std::vector<std::string> calls;
        // Calls are gathered player by player in creation order, so a new player's calls come
        // after the first's.
        for (const auto& player : h.backend.players)
            calls.insert(calls.end(), player->calls.begin(), player->calls.end());
        EXPECT_EQ(calls, c.calls);
    }
}

TEST(PrayerImage, AMissingVideoChangesNothing)
{
    // This folder is expected to hold no artwork, so neither trigger loads a video and the
    // controller stays idle.
    ImageHarness h(std::filesystem::temp_directory_path() / "zelmor-no-artwork");
    h.image.setPlayTrigger(1);
    h.image.setBounceTrigger(1);
    EXPECT_TRUE(h.backend.pending.empty());
    EXPECT_FALSE(h.image.controller().busy);
}

namespace {

// The scaled still clipped to its rounded frame at draw time: what the view must look like.
QImage clippedReference(const PrayerArtwork& artwork, const Rect& frame, const PrayerImageConfiguration& configuration,
                        double devicePixelRatio)
{
    QImage image(QSize(240, 240) * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Clip to the rounded frame, then draw the scaled still at the zoomed rectangle shifted by the
    // frame's origin.
    painter.setClipPath(roundedPath(frame, CornerRadii::all(configuration.cornerRadius)));
    const Rect inside = prayerImageDrawnRect(configuration);
    // The still is scaled to whole device pixels. For example, 195 at 2x gives 390.
    const QSize pixels(int(std::lround(inside.width * devicePixelRatio)), int(std::lround(inside.height * devicePixelRatio)));
    painter.drawImage(QRectF(frame.x + inside.x, frame.y + inside.y, inside.width, inside.height),
                      artwork.scaledStill(*configuration.kind, pixels));
    return image;
}

// Of two images of one size and format, in the premultiplied values that get composited.
int largestChannelDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* p = a.constScanLine(y);
        const uchar* q = b.constScanLine(y);
        // Raw bytes are compared line by line, which assumes both images have one size and format.
        for (qsizetype i = 0; i < a.bytesPerLine(); ++i)
            largest = std::max(largest, std::abs(int(p[i]) - int(q[i])));
    }
    return largest;
}

struct FramePlacement {
    const char* name;
    double devicePixelRatio;
    Rect frame;
};

class PrayerImagePlacement : public ::testing::TestWithParam<FramePlacement> {};

}  // namespace

TEST_P(PrayerImagePlacement, TheStillLooksAsIfClippedToItsRoundedFrame)
{
    ImageHarness h;
    const PrayerImageConfiguration configuration{Kind::asr, 150, std::nullopt, 14, std::nullopt, 1.3};
    const double ratio = GetParam().devicePixelRatio;
    const QImage expected = clippedReference(h.artwork, GetParam().frame, configuration, ratio);
    for (int frame = 0; frame < 2; ++frame) {  // the second frame comes from the kept image
        QImage drawn(QSize(240, 240) * ratio, QImage::Format_ARGB32_Premultiplied);
        drawn.setDevicePixelRatio(ratio);
        drawn.fill(Qt::transparent);
        QPainter painter(&drawn);
        paintPrayerImage(painter, GetParam().frame, configuration, h.artwork);
        painter.end();
        // Each premultiplied byte may differ by at most 1 from the reference, on the first frame
        // and on the one drawn again.
        EXPECT_LE(largestChannelDifference(drawn, expected), 1) << "frame " << frame;
    }
}

// Frames on whole pixels, frames at fractional positions, and both again at 2x; each name becomes
// the test's suffix.
INSTANTIATE_TEST_SUITE_P(Frames, PrayerImagePlacement,
                         ::testing::Values(FramePlacement{"OnPixels", 1, {30, 50, 150, 150}},
                                           FramePlacement{"InsideAPixel", 1, {30.5, 50.25, 150, 150}},
                                           FramePlacement{"TwiceThePixels", 2, {30, 50, 150, 150}},
                                           FramePlacement{"TwiceThePixelsInsideOne", 2, {30.25, 50.75, 150, 150}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A view placed inside its window at an offset, as the notch's content sits in a window only as
// large as the pill: the still lands where its frame is in the view, not the offset again.
TEST(PrayerImage, AViewAtAnOffsetInItsWindowDrawsTheStillInItsFrame)
{
    ImageHarness h;
    const PrayerImageConfiguration configuration{Kind::asr, 150, std::nullopt, 14, std::nullopt, 1.3};
    const Rect frame{60, 50, 150, 150};
    // The negative x puts the view partly left of its window, and the view is wider than the
    // window.
    const QPoint offset(-27, 10);

    struct OffsetView : QWidget {
        std::function<void(QPainter&)> draw;
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            draw(painter);
        }
    };
    QWidget window;
    window.resize(240, 240);
    OffsetView view;
    view.setParent(&window);
    view.setGeometry(QRect(offset, QSize(300, 240)));
    view.draw = [&](QPainter& painter) { paintPrayerImage(painter, frame, configuration, h.artwork); };

    // The expected frame in window coordinates: 60 - 27 = 33 and 50 + 10 = 60.
    const QImage expected = clippedReference(h.artwork, {frame.x + offset.x(), frame.y + offset.y(), 150, 150},
                                             configuration, 1);
    EXPECT_LE(largestChannelDifference(render(window), expected), 1);
}

// Our stills and pictures are PNG files: read as such, and nothing else is guessed at (asking
// would load every image plugin); a missing one is null, quietly.
TEST(ReadPng, ReadsAPngAndNothingElse)
{
    // Lines of /proc/self/maps list the files mapped into this process, so a path with
    // /imageformats/ means a Qt image plugin is loaded.
    const auto mapsImagePlugins = [] {
        std::ifstream maps("/proc/self/maps");
        std::string line;
        while (std::getline(maps, line))
            if (line.find("/imageformats/") != std::string::npos)
                return true;
        return false;
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Before any image is written: writing asks the plugins.
    const bool pluginsBefore = mapsImagePlugins();
    const QImage committed = readPng(QString::fromStdString((artworkFolder / "prayer-asr.png").string()));
    EXPECT_FALSE(committed.isNull());
    // Static, so the capture-less lambda can be converted to a QtMessageHandler and still reach
    // it.
    static std::vector<std::string> warnings;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        warnings.push_back(text.toStdString());
    });
    // A missing file gives a null image, and the handler records any warning it causes.
    EXPECT_TRUE(readPng(folder.filePath("missing.png")).isNull());
    qInstallMessageHandler(previous);
    EXPECT_EQ(warnings, std::vector<std::string>());
    EXPECT_EQ(mapsImagePlugins(), pluginsBefore) << "an image plugin was asked";

    QImage picture(12, 7, QImage::Format_ARGB32);
    picture.fill(Qt::green);
    ASSERT_TRUE(picture.save(folder.filePath("still.png"), "PNG"));
    // BMP data saved under a .png name.
    ASSERT_TRUE(picture.save(folder.filePath("photo.png"), "BMP"));

    EXPECT_EQ(readPng(folder.filePath("still.png")).size(), QSize(12, 7));
    EXPECT_EQ(readPng(folder.filePath("still.png")).pixelColor(3, 3), QColor(Qt::green));
    EXPECT_TRUE(readPng(folder.filePath("photo.png")).isNull()) << "another format under the name";
    // Opening a FIFO for reading would wait for a writer, so the expected result is a null image
    // without blocking.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder.filePath("fifo.png")).constData(), 0600), 0);
    EXPECT_TRUE(readPng(folder.filePath("fifo.png")).isNull()) << "refused at once, not waited on";
    // A directory is not an image either.
    EXPECT_TRUE(readPng(folder.path()).isNull());
}

// Drawn at rest, only the framed copies are needed: the still read from its file (640 kB) goes
// once nothing new has been made of it for a while, and the next new frame reads it again.
TEST(PrayerArtwork, AReadStillGoesOnceNothingHasBeenMadeOfItForAWhile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Each call overwrites the one still file, so a later colour shows only if the file is read
    // again.
    const auto writeStill = [&](QColor colour) {
        QImage still(40, 40, QImage::Format_ARGB32);
        still.fill(colour);
        ASSERT_TRUE(still.save(folder.filePath("prayer-asr.png")));
    };
    writeStill(Qt::blue);
    ImageHarness h(folder.path().toStdString());
    // Each new size or radius needs a new framed copy made from the still.
    const auto centreOf = [&](double size, double cornerRadius = 4) {
        const QImage& framed =
            h.artwork.framedStill(Kind::asr, QRectF(0, 0, size, size), QRectF(0, 0, size, size), cornerRadius, 1);
        return framed.pixelColor(framed.width() / 2, framed.height() / 2);
    };
    const double keptFor = PrayerArtwork::stillsKeptFor;

    EXPECT_EQ(centreOf(20), QColor(Qt::blue));
    writeStill(Qt::red);
    // At keptFor - 1 a new size is made, still blue. Another keptFor - 1 later it is still blue,
    // so the wait restarts with each use.
    h.executor.advance(keptFor - 1);
    EXPECT_EQ(centreOf(21), QColor(Qt::blue)) << "kept while in use";
    h.executor.advance(keptFor - 1);
    EXPECT_EQ(centreOf(22), QColor(Qt::blue)) << "counted from the last use, not the first";
    // A full keptFor with no new copy lets the read still go.
    h.executor.advance(keptFor);
    EXPECT_EQ(centreOf(20), QColor(Qt::blue)) << "a framed copy already made stays";
    // Radius 5 at size 22 needs a new framed copy, and it comes out red, so the scaled copy of
    // size 22 went too.
    EXPECT_EQ(centreOf(22, 5), QColor(Qt::red)) << "its scaled copies went with it";
    EXPECT_EQ(centreOf(23), QColor(Qt::red)) << "read again";
}

TEST(PrayerImage, DrawsTheStillCroppedToItsRoundedFrame)
{
    ImageHarness h;
    // Dhuhr at zoom 1, with no transition.
    h.image.setConfiguration({Kind::dhuhr, 150, std::nullopt, 14, std::nullopt, 1});
    const QImage drawn = render(h.image);
    EXPECT_EQ(qAlpha(drawn.pixel(0, 0)), 0) << "the rounded corner is clear";
    EXPECT_EQ(qAlpha(drawn.pixel(75, 75)), 255);
    EXPECT_GT(qBlue(drawn.pixel(75, 10)), qRed(drawn.pixel(75, 10))) << "Dhuhr's blue sky at the top";
    // With no kind, nothing is drawn in the frame.
    h.image.setConfiguration({std::nullopt, 150, std::nullopt, 14, std::nullopt, 1});
    EXPECT_EQ(qAlpha(render(h.image).pixel(75, 75)), 0) << "no kind: a clear square";
}

// The video's frame covers the still while it plays and, once it ended, at rest; it is the frame
// of this artwork's own video only.
TEST(PrayerImage, AVideoThatEndedStaysOnItsLastFrame)
{
    ImageHarness h;
    h.image.setConfiguration({Kind::maghrib, 150, std::nullopt, 14, Kind::isha, 1});
    const auto centre = [&] { return render(h.image).pixel(75, 75); };
    // The pixel at the centre while only the still is drawn.
    const QRgb still = centre();
    h.image.setPlayTrigger(1);
    h.finishLoads();
    EXPECT_EQ(centre(), still) << "the still until the first frame";
    auto red = std::make_shared<QImage>(8, 8, QImage::Format_ARGB32_Premultiplied);
    red->fill(Qt::red);
    // Width, height, stride and the pixel pointer. The shared pointer aliases the red image, so
    // the bytes live as long as the frame holds them.
    h.backend.players.at(0)->show({8, 8, static_cast<int>(red->bytesPerLine()),
                                   std::shared_ptr<const unsigned char>(red, red->constBits())});
    EXPECT_EQ(centre(), qRgb(255, 0, 0));
    // After ended, the player is released, yet its last frame stays drawn.
    h.backend.players.at(0)->report(VideoPlayerEvent::ended);
    h.executor.runUntilIdle();
    EXPECT_TRUE(h.backend.players.at(0)->released);
    EXPECT_EQ(centre(), qRgb(255, 0, 0)) << "at rest";
    // A new kind and transition bring back this artwork's own still.
    h.image.setConfiguration({Kind::isha, 150, std::nullopt, 14, Kind::fajr, 1});
    EXPECT_NE(centre(), qRgb(255, 0, 0)) << "another video's end is not shown over this still";
}
