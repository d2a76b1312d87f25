/*
 * Drives PrayerVideoController against FakeVideoBackend and a ManualExecutor, so a queued
 * continuation runs only when a test answers or fails a pending read and drains the executor. The
 * harness acts as a trigger does, setting busy before load, and counts notifications from the
 * controller's observable player. Tests trace the calls recorded on each fake player: the first
 * load and its half-way seek, reuse of a video already loaded, a new player for a new video,
 * keeping the end frame once a player is released, failed reads and playback errors, overtaken
 * loads, and answers that come after the controller is gone.
 */
#include "FakeVideoBackend.h"
#include "async/ManualExecutor.h"
#include "notch/views/PrayerVideoController.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace zelmor;
using testing::ElementsAre;
using viewtest::FakeVideoBackend;

namespace {

// Only the file name shows up in the fake players' item calls, as in "item 02 -
// Sunrise-Dhuhr.mp4".
const std::filesystem::path dhuhr = "/res/02 - Sunrise-Dhuhr.mp4";
const std::filesystem::path asr = "/res/03 - Dhuhr-Asr.mp4";

// Members initialise in declaration order: the executor, then the backend bound to it, then the
// controller that uses both, then the subscription on the controller's player; reordering them
// would hand a constructor an unbuilt member.
struct ControllerHarness {
    ManualExecutor executor;
    FakeVideoBackend backend{executor};
    std::shared_ptr<PrayerVideoController> controller = PrayerVideoController::create(backend, executor);
    int playerWrites = 0;
    Subscription watch = controller->player.observe([this](VideoPlayer*) { ++playerWrites; });

    // What a trigger does: mark busy, then load.
    void trigger(const std::filesystem::path& url, bool fromStart)
    {
        controller->busy = true;
        controller->load(url, fromStart);
    }
    // Reads the first player only; at(0) throws rather than reading past the end when no player
    // exists yet, so it is called only after a read has been answered.
    std::vector<std::string>& calls() { return backend.players.at(0)->calls; }
};

// A one-pixel frame of `argb`.
VideoFrame frameOf(std::uint32_t argb)
{
    auto pixel = std::make_shared<std::uint32_t>(argb);
    // The aliasing shared_ptr constructor shares ownership of the uint32_t while pointing at its
    // bytes, so the frame keeps its pixel alive and tests can compare pixels pointers for
    // identity; the frame is 1 by 1 with 4 bytes per line.
    return {1, 1, 4, std::shared_ptr<const unsigned char>(pixel, reinterpret_cast<const unsigned char*>(pixel.get()))};
}

}  // namespace

TEST(PrayerVideoController, FirstLoadMakesAPlayerAndPlaysTheSecondHalf)
{
    ControllerHarness h;
    // fromStart false starts half way: once the read answers 3.0 seconds, the seek is 1.50.
    h.trigger(dhuhr, false);
    EXPECT_EQ(h.controller->player.get(), nullptr) << "nothing shown before the file is read";
    // Completes read 0 with a 3-second duration; the controller acts on it only once runUntilIdle
    // drains the executor.
    h.backend.answer(0, 3.0);
    h.executor.runUntilIdle();
    ASSERT_EQ(h.backend.players.size(), 1u);
    EXPECT_NE(h.controller->player.get(), nullptr);
    EXPECT_THAT(h.calls(), ElementsAre("item 02 - Sunrise-Dhuhr.mp4", "seek 1.50", "play"));
    EXPECT_EQ(h.controller->loadedURL(), dhuhr);
    EXPECT_EQ(h.controller->loadedDuration(), 3.0);
    EXPECT_TRUE(h.controller->busy) << "until the item ends";
}

// The end frame is kept as an image and the player (its decoder and threads) released: a paused
// finished player may start over and show its first frame, the previous prayer's still.
TEST(PrayerVideoController, AtTheEndTheLastFrameStaysAndThePlayerIsReleased)
{
    ControllerHarness h;
    h.trigger(dhuhr, false);
    h.backend.answer(0, 3.0);
    h.executor.runUntilIdle();
    const VideoFrame last = frameOf(0xff'00'ff'00);
    h.backend.players[0]->show(last);
    // busy, player and endFrame change as soon as ended is reported, before the executor runs;
    // only the release of the player waits for runUntilIdle.
    h.backend.players[0]->report(VideoPlayerEvent::ended);
    EXPECT_FALSE(h.controller->busy);
    EXPECT_EQ(h.controller->player.get(), nullptr);
    EXPECT_EQ(h.controller->endFrame().pixels, last.pixels);
    h.executor.runUntilIdle();
    EXPECT_TRUE(h.backend.players[0]->released);
    EXPECT_THAT(h.calls(), testing::Not(testing::Contains("pause")));

    // A replay needs no second reading of the file: a new player, from the start.
    h.trigger(dhuhr, true);
    h.executor.runUntilIdle();
    // The one pending read is still the first; the replay asked for no second one.
    EXPECT_EQ(h.backend.pending.size(), 1u);
    ASSERT_EQ(h.backend.players.size(), 2u);
    EXPECT_THAT(h.backend.players[1]->calls, ElementsAre("item 02 - Sunrise-Dhuhr.mp4", "seek 0.00", "play"));
    EXPECT_EQ(h.controller->endFrame().pixels, last.pixels) << "the same video's end, until it ends again";
}

TEST(PrayerVideoController, TheSameVideoIsOnlySeekedAgainEvenWhilePlaying)
{
    ControllerHarness h;
    h.trigger(dhuhr, false);
    h.backend.answer(0, 3.0);
    h.executor.runUntilIdle();
    // Two triggers on the loaded file while it plays: each seeks at once (1.50, then 0.00), and
    // both plays follow when the executor drains, which is why the seeks come before the two final
    // plays.
    h.trigger(dhuhr, false);
    h.trigger(dhuhr, true);
    h.executor.runUntilIdle();
    EXPECT_EQ(h.backend.pending.size(), 1u) << "not read again";
    EXPECT_THAT(h.calls(), ElementsAre("item 02 - Sunrise-Dhuhr.mp4", "seek 1.50", "play", "seek 1.50", "seek 0.00",
                                       "play", "play"));
}

TEST(PrayerVideoController, ANewVideoGetsANewPlayer)
{
    ControllerHarness h;
    h.trigger(dhuhr, false);
    h.backend.answer(0, 3.0);
    h.executor.runUntilIdle();
    h.trigger(asr, true);
    h.backend.answer(1, 4.0);
    h.executor.runUntilIdle();
    ASSERT_EQ(h.backend.players.size(), 2u);
    EXPECT_TRUE(h.backend.players[0]->released);
    // The old player has no observer left and the new one has one, so the controller hears only
    // the current player's events.
    EXPECT_EQ(h.backend.players[0]->observerCount(), 0u);
    EXPECT_EQ(h.backend.players[1]->observerCount(), 1u);
    EXPECT_EQ(h.playerWrites, 2) << "the first, then the second (observers see a turn's last write)";
    EXPECT_EQ(h.controller->loadedURL(), asr);
    EXPECT_THAT(h.backend.players[1]->calls, ElementsAre("item 03 - Dhuhr-Asr.mp4", "seek 0.00", "play"));
}

// Mend: what the previous video still had in flight (its end, a late frame) never becomes what
// the new one shows, whether it comes before or after the new file has been read.
TEST(PrayerVideoController, TheEndOfThePreviousVideoIsNotTheNewOnes)
{
    for (bool beforeTheNewFileIsRead : {false, true}) {
        SCOPED_TRACE(beforeTheNewFileIsRead);
        ControllerHarness h;
        h.trigger(dhuhr, false);
        h.backend.answer(0, 3.0);
        h.executor.runUntilIdle();
        const auto previous = h.backend.players[0];
        h.trigger(asr, false);
        // Sends a frame and ended from the superseded player, either while the new file is still
        // being read or after its player exists; in both orders the new player seeks to 2.00, half
        // of its 4.0 seconds.
        const auto late = [&] {
            previous->show(frameOf(0xff'ff'00'00));
            previous->report(VideoPlayerEvent::ended);
        };
        if (beforeTheNewFileIsRead) {
            late();
            EXPECT_TRUE(h.controller->busy) << "the new load owns it";
            h.backend.answer(1, 4.0);
        } else {
            h.backend.answer(1, 4.0);
            h.executor.runUntilIdle();
            late();
        }
        h.executor.runUntilIdle();
        EXPECT_TRUE(h.controller->busy);
        EXPECT_TRUE(h.controller->endFrame().isEmpty()) << "no end of another video";
        ASSERT_EQ(h.backend.players.size(), 2u);
        EXPECT_NE(h.controller->player.get(), nullptr);
        EXPECT_THAT(h.backend.players[1]->calls, ElementsAre("item 03 - Dhuhr-Asr.mp4", "seek 2.00", "play"));
        const VideoFrame own = frameOf(0xff'00'00'ff);
        h.backend.players[1]->show(own);
        h.backend.players[1]->report(VideoPlayerEvent::ended);
        EXPECT_FALSE(h.controller->busy);
        EXPECT_EQ(h.controller->endFrame().pixels, own.pixels);
    }
}

TEST(PrayerVideoController, FailuresTable)
{
    struct Case {
        const char* name;
        bool playable;
        std::optional<double> duration;
        bool busyAfter;
        std::optional<std::filesystem::path> loadedURL;
        const char* seek;
    };
    // An unplayable file clears busy with nothing loaded and no player; a playable file whose
    // length can't be read still loads and, with no duration to halve, seeks to 0.00 although
    // fromStart is false.
    const Case cases[] = {
        {"unplayable file", false, std::nullopt, false, std::nullopt, nullptr},
        {"unreadable duration plays from the start", true, std::nullopt, true, dhuhr, "seek 0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerHarness h;
        h.trigger(dhuhr, false);
        // answer takes an optional duration, so nullopt means an unreadable length, while fail
        // makes the read itself fail.
        c.playable ? h.backend.answer(0, c.duration) : h.backend.fail(0);
        h.executor.runUntilIdle();
        EXPECT_EQ(h.controller->busy, c.busyAfter);
        EXPECT_EQ(h.controller->loadedURL(), c.loadedURL);
        // calls() is used only when a player exists, since at(0) throws otherwise.
        if (c.seek)
            EXPECT_EQ(h.calls().at(1), c.seek);
        else
            EXPECT_EQ(h.controller->player.get(), nullptr);
    }
}

TEST(PrayerVideoController, AnUnplayableFileKeepsThePreviousVideo)
{
    ControllerHarness h;
    h.trigger(dhuhr, false);
    h.backend.answer(0, 3.0);
    h.executor.runUntilIdle();
    h.trigger(asr, false);
    h.backend.fail(1);
    h.executor.runUntilIdle();
    EXPECT_FALSE(h.controller->busy);
    // The failed read for asr clears busy, yet dhuhr stays loaded and its player unreleased.
    EXPECT_EQ(h.controller->loadedURL(), dhuhr);
    ASSERT_EQ(h.backend.players.size(), 1u);
    EXPECT_FALSE(h.backend.players[0]->released) << "still playing";
    EXPECT_NE(h.controller->player.get(), nullptr);
}

// Mend: the load asked for last decides, whichever order the files are read in.
TEST(PrayerVideoController, AnOvertakenLoadTouchesNothing)
{
    // Both loads are asked for before either read answers; in either order only asr gets a player,
    // so calls() sees one item and dhuhr's answer is dropped.
    for (bool laterFinishesFirst : {false, true}) {
        SCOPED_TRACE(laterFinishesFirst);
        ControllerHarness h;
        h.trigger(dhuhr, false);
        h.trigger(asr, false);
        if (laterFinishesFirst) {
            h.backend.answer(1, 4.0);
            h.executor.runUntilIdle();
            h.backend.answer(0, 3.0);
        } else {
            h.backend.answer(0, 3.0);
            h.executor.runUntilIdle();
            // The earlier answer alone shows nothing, because asr is now the load asked for.
            EXPECT_EQ(h.controller->player.get(), nullptr);
            h.backend.answer(1, 4.0);
        }
        h.executor.runUntilIdle();
        EXPECT_EQ(h.controller->loadedURL(), asr);
        EXPECT_EQ(h.controller->loadedDuration(), 4.0);
        EXPECT_THAT(h.calls(), ElementsAre("item 03 - Dhuhr-Asr.mp4", "seek 2.00", "play"));
    }
}

TEST(PrayerVideoController, AnOvertakenFailureLeavesBusyToTheLaterLoad)
{
    ControllerHarness h;
    h.trigger(dhuhr, false);
    h.trigger(asr, false);
    // Failing the older read leaves busy true while asr's read is still pending.
    h.backend.fail(0);
    EXPECT_TRUE(h.controller->busy);
}

// Mend: a playback error ends `busy`, so the artwork answers clicks again.
TEST(PrayerVideoController, APlaybackErrorEndsBusy)
{
    ControllerHarness h;
    h.trigger(dhuhr, true);
    h.backend.answer(0, 3.0);
    h.executor.runUntilIdle();
    ASSERT_TRUE(h.controller->busy);
    // A failed report clears busy and releases the player at once, without draining the executor.
    h.backend.players[0]->report(VideoPlayerEvent::failed);
    EXPECT_FALSE(h.controller->busy);
    EXPECT_EQ(h.controller->player.get(), nullptr) << "released";
}

TEST(PrayerVideoController, AnswersAfterTheControllerIsGoneDoNothing)
{
    ControllerHarness h;
    h.trigger(dhuhr, false);
    // The subscription on controller->player goes first, then the controller; answering and
    // draining afterwards must create no player on its behalf.
    h.watch.reset();
    h.controller.reset();
    h.backend.answer(0, 3.0);
    h.executor.runUntilIdle();
    EXPECT_TRUE(h.backend.players.empty());
}
