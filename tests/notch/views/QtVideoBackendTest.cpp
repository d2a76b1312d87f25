/*
 * Runs the real Qt video backend on Qt's event loop against the transition videos in
 * artworkFolder. Helpers spin a QEventLoop until a condition holds or a time limit passes, wrap
 * asynchronous asset loads and seeks in that wait, and copy frames into QImages so they can be
 * compared with the prayer stills by mean difference. Tests check each video's length and its
 * first and last frames against the previous and own stills, playback from the middle, the
 * controller path that keeps an end frame after releasing its player, failure on missing or junk
 * files, and that the media libraries' code pages leave memory once the last player is gone.
 */
#include "QtViewSupport.h"
#include "core/PrayerInfo.h"
#include "notch/views/PrayerVideoController.h"
#include "platform/qt/QtExecutor.h"
#include "platform/qt/QtVideoBackend.h"
#include "support/ResidentPages.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace zelmor;
using namespace zelmor::viewtest;
using zelmor::testing::cleanResidentKb;

// Read by LeakSanitizer at start-up (sanitizer builds only).
extern "C" const char* __lsan_default_options()
{
    // The macro is pasted as an adjacent string literal, so the suppressions path is fixed when
    // the test is built.
    return "suppressions=" ZELMOR_LSAN_SUPPRESSIONS;
}

namespace {

// Runs Qt's event loop until `done` holds, at most `seconds`; answers whether it holds.
template <class Done>
bool runUntil(Done done, double seconds = 10)
{
    // A single-shot timer caps the wait (10 seconds becomes 10000 ms), and a 5 ms poll quits the
    // loop as soon as done() holds.
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(static_cast<int>(seconds * 1000));
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(5);
    // Checking before exec keeps an already met condition out of the loop; the final check makes a
    // timeout answer false.
    if (!done())
        loop.exec();
    return done();
}

struct AssetAnswer {
    bool answered = false;
    std::optional<VideoAsset> asset;
};

AssetAnswer loadAsset(QtVideoBackend& backend, const std::filesystem::path& file)
{
    AssetAnswer answer;
    // The callback writes to answer by reference, so the function waits until it has run; the
    // exception is ignored, and a missing asset marks the failure.
    backend.loadAsset(file, [&](std::optional<VideoAsset> asset, std::exception_ptr) {
        answer = {true, asset};
    });
    EXPECT_TRUE(runUntil([&] { return answer.answered; }));
    return answer;
}

QImage imageOf(const VideoFrame& frame)
{
    // This QImage constructor wraps the frame's bytes without owning them, so copy() makes an
    // independent image before the frame's buffer can go away.
    return QImage(frame.pixels.get(), frame.width, frame.height, frame.bytesPerLine,
                  QImage::Format_ARGB32_Premultiplied).copy();
}

void seek(VideoPlayer& player, double seconds)
{
    bool sought = false;
    // A seek completes through its callback, so the wait ends only once that has run.
    player.seek(seconds, [&] { sought = true; });
    EXPECT_TRUE(runUntil([&] { return sought; }));
}

// Plays from `seconds` (the item as it is when `file` is empty) until the first frame shows, or
// to the end; counts the frames shown.
struct Playback {
    QImage first;
    QImage last;
    int frames = 0;
};

Playback play(VideoPlayer& player, const std::filesystem::path& file, double seconds, bool toTheEnd)
{
    Playback playback;
    bool ended = false;
    // The subscription lives only for this call; the first frameChanged snapshots the frame as
    // first, and ended is latched so a later event can't clear it.
    Subscription events = player.observeEvents([&](VideoPlayerEvent event) {
        ended = ended || event == VideoPlayerEvent::ended;
        if (event == VideoPlayerEvent::frameChanged && ++playback.frames == 1)
            playback.first = imageOf(player.currentFrame());
    });
    // An empty path keeps the current item, which is how a second call resumes the same video at
    // another time.
    if (!file.empty())
        player.replaceItem(file);
    seek(player, seconds);
    player.play();
    EXPECT_TRUE(runUntil([&] { return toTheEnd ? ended : playback.frames > 0; }));
    player.pause();
    // Taken after the pause, so the frame read is where playback stopped.
    playback.last = imageOf(player.currentFrame());
    return playback;
}

QImage still(PrayerInfo::Kind kind)
{
    // Builds artworkFolder/prayer-<kind>.png from the kind's raw value; Qt leaves the image null
    // if the file can't be read.
    return QImage(QString::fromStdString((artworkFolder / ("prayer-" + std::string(rawValue(kind)) + ".png")).string()));
}

}  // namespace

TEST(QtVideoBackend, EachVideoRunsFromThePreviousStillToItsOwn)
{
    QtVideoBackend backend;
    for (std::size_t i = 0; i < allPrayerKinds.size(); ++i) {
        const PrayerInfo::Kind kind = allPrayerKinds[i];
        SCOPED_TRACE(rawValue(kind));
        const auto url = transitionVideoURL(kind, artworkFolder);
        ASSERT_TRUE(url);
        const AssetAnswer answer = loadAsset(backend, *url);
        ASSERT_TRUE(answer.asset);
        ASSERT_TRUE(answer.asset->duration);
        EXPECT_NEAR(*answer.asset->duration, 3.0, 0.05);

        const auto player = backend.makePlayer();
        const Playback start = play(*player, *url, 0, false);
        // Starts 0.1 s before the end so that ended arrives quickly.
        const Playback end = play(*player, {}, *answer.asset->duration - 0.1, true);
        // (i + 5) % 6 is the kind before i, wrapping for the first: with i = 0 it picks index 5.
        const QImage previous = still(allPrayerKinds[(i + 5) % 6]), own = still(kind);
        EXPECT_LT(meanDifference(start.first, previous), 4);
        EXPECT_LT(meanDifference(end.last, own), 4);
        EXPECT_GT(meanDifference(previous, own), 10) << "the two ends differ";
    }
}

TEST(QtVideoBackend, PlaysToItsEndAndAgainFromItsMiddle)
{
    QtVideoBackend backend;
    const auto url = transitionVideoURL(PrayerInfo::Kind::dhuhr, artworkFolder).value();
    const auto player = backend.makePlayer();
    const Playback whole = play(*player, url, 0, true);
    EXPECT_GT(whole.frames, 0);
    // Frames may be dropped under load, so what is checked is where playback starts and ends.
    const Playback secondHalf = play(*player, {}, 1.5, true);
    // The start of the second half must differ from both ends, and its end match the whole run's
    // last frame more closely (under 2) than the start checks require.
    EXPECT_GT(meanDifference(secondHalf.first, whole.first), 4) << "starts in the middle";
    EXPECT_GT(meanDifference(secondHalf.first, whole.last), 4) << "not at the end";
    EXPECT_LT(meanDifference(secondHalf.last, whole.last), 2) << "ends on the last frame again";
}
// As opening the panel plays it: from its middle, through the controller. Each video ends on its
// own prayer's still, kept as an image once its player is gone, never on the previous prayer's.
TEST(QtVideoBackend, ThroughTheControllerEachVideoEndsOnItsOwnStill)
{
    QtExecutor executor;
    QtVideoBackend backend;
    for (std::size_t i = 0; i < allPrayerKinds.size(); ++i) {
        const PrayerInfo::Kind kind = allPrayerKinds[i];
        SCOPED_TRACE(rawValue(kind));
        // A fresh controller for each kind, triggered as the controller tests do (busy, then load)
        // with fromStart false, so playback starts in the middle and the wait lasts until busy
        // clears at the end.
        const auto controller = PrayerVideoController::create(backend, executor);
        controller->busy = true;
        controller->load(transitionVideoURL(kind, artworkFolder).value(), false);
        ASSERT_TRUE(runUntil([&] { return !controller->busy; }));
        EXPECT_EQ(controller->player.get(), nullptr) << "released at the end";
        ASSERT_FALSE(controller->endFrame().isEmpty());
        const QImage end = imageOf(controller->endFrame());
        EXPECT_LT(meanDifference(end, still(kind)), 4);
        EXPECT_GT(meanDifference(end, still(allPrayerKinds[(i + 5) % 6])), 10);
    }
}

TEST(QtVideoBackend, MissingAndJunkFilesFail)
{
    const std::filesystem::path junk = std::filesystem::temp_directory_path() / "zelmor-junk-video.mp4";
    // The temporary ofstream writes the junk and closes at the end of the statement, before the
    // backend reads the file.
    std::ofstream(junk) << "not a video at all";
    QtVideoBackend backend;
    // The missing file sits beside the junk one in the temporary folder, and both must still be
    // answered.
    for (const auto& file : {junk, junk.parent_path() / "zelmor-missing-video.mp4"}) {
        SCOPED_TRACE(file);
        const AssetAnswer answer = loadAsset(backend, file);
        EXPECT_TRUE(answer.answered);
        EXPECT_FALSE(answer.asset);
    }
    std::filesystem::remove(junk);
}

// Qt keeps the media plugin loaded; the pages of the media libraries leave once no player is left,
// and come back with the next one.
TEST(QtVideoBackend, OnceTheLastPlayerHasGoneTheMediaLibrariesKeepNoCodeResident)
{
    QtVideoBackend backend;
    const auto url = transitionVideoURL(PrayerInfo::Kind::asr, artworkFolder).value();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        auto player = backend.makePlayer();
        const Playback playback = play(*player, url, 1.5, true);
        EXPECT_GT(playback.frames, 0);
        EXPECT_GT(cleanResidentKb("libavcodec"), 0u) << "decoding runs its code";
        EXPECT_GT(cleanResidentKb("libQt6Multimedia"), 0u);
        // Dropping the last player; runUntil then polls for up to 10 seconds until both libraries
        // show no clean resident pages.
        player.reset();
        EXPECT_TRUE(runUntil([] { return cleanResidentKb("libavcodec") == 0 && cleanResidentKb("libQt6Multimedia") == 0; }));
    }
}
