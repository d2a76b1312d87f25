#include "FakeVideoBackend.h"
#include "async/ManualExecutor.h"
#include "notch/views/PrayerVideoController.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace zelmor;
using testing::ElementsAre;
using viewtest::FakeVideoBackend;

namespace {

const std::filesystem::path dhuhr = "/res/02 - Sunrise-Dhuhr.mp4";
const std::filesystem::path asr = "/res/03 - Dhuhr-Asr.mp4";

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
    std::vector<std::string>& calls() { return backend.players.at(0)->calls; }
};

}  // namespace

TEST(PrayerVideoController, FirstLoadMakesAPlayerAndPlaysTheSecondHalf)
{
    ControllerHarness h;
    h.trigger(dhuhr, false);
    EXPECT_EQ(h.controller->player.get(), nullptr) << "nothing shown before the file is read";
    h.backend.answer(0, 3.0);
    h.executor.runUntilIdle();
    ASSERT_EQ(h.backend.players.size(), 1u);
    EXPECT_EQ(h.controller->player.get(), h.backend.players[0]);
    EXPECT_THAT(h.calls(), ElementsAre("item 02 - Sunrise-Dhuhr.mp4", "seek 1.50", "play"));
    EXPECT_EQ(h.controller->loadedURL(), dhuhr);
    EXPECT_EQ(h.controller->loadedDuration(), 3.0);
    EXPECT_TRUE(h.controller->busy) << "until the item ends";
    h.backend.players[0]->report(VideoPlayerEvent::ended);
    EXPECT_FALSE(h.controller->busy);
    EXPECT_EQ(h.calls().back(), "pause");
}

TEST(PrayerVideoController, TheSameVideoIsOnlySeekedAgainEvenWhilePlaying)
{
    ControllerHarness h;
    h.trigger(dhuhr, false);
    h.backend.answer(0, 3.0);
    h.executor.runUntilIdle();
    h.trigger(dhuhr, false);
    h.trigger(dhuhr, true);
    h.executor.runUntilIdle();
    EXPECT_EQ(h.backend.pending.size(), 1u) << "not read again";
    EXPECT_THAT(h.calls(), ElementsAre("item 02 - Sunrise-Dhuhr.mp4", "seek 1.50", "play", "seek 1.50", "seek 0.00",
                                       "play", "play"));
}

TEST(PrayerVideoController, ANewVideoGoesIntoTheSamePlayerWithItsOwnEndObserver)
{
    ControllerHarness h;
    h.trigger(dhuhr, false);
    h.backend.answer(0, 3.0);
    h.executor.runUntilIdle();
    h.trigger(asr, true);
    h.backend.answer(1, 4.0);
    h.executor.runUntilIdle();
    ASSERT_EQ(h.backend.players.size(), 1u);
    EXPECT_EQ(h.backend.players[0]->observerCount(), 1u);
    EXPECT_EQ(h.playerWrites, 2) << "published again";
    EXPECT_EQ(h.controller->loadedURL(), asr);
    EXPECT_THAT(h.calls(), testing::IsSupersetOf({"item 03 - Dhuhr-Asr.mp4", "seek 0.00"}));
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
    const Case cases[] = {
        {"unplayable file", false, std::nullopt, false, std::nullopt, nullptr},
        {"unreadable duration plays from the start", true, std::nullopt, true, dhuhr, "seek 0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControllerHarness h;
        h.trigger(dhuhr, false);
        c.playable ? h.backend.answer(0, c.duration) : h.backend.fail(0);
        h.executor.runUntilIdle();
        EXPECT_EQ(h.controller->busy, c.busyAfter);
        EXPECT_EQ(h.controller->loadedURL(), c.loadedURL);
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
    EXPECT_EQ(h.controller->loadedURL(), dhuhr);
    EXPECT_EQ(h.controller->player.get(), h.backend.players[0]);
}

// Mend: the load asked for last decides, whichever order the files are read in.
TEST(PrayerVideoController, AnOvertakenLoadTouchesNothing)
{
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
    h.backend.players[0]->report(VideoPlayerEvent::failed);
    EXPECT_FALSE(h.controller->busy);
}

TEST(PrayerVideoController, AnswersAfterTheControllerIsGoneDoNothing)
{
    ControllerHarness h;
    h.trigger(dhuhr, false);
    h.watch.reset();
    h.controller.reset();
    h.backend.answer(0, 3.0);
    h.executor.runUntilIdle();
    EXPECT_TRUE(h.backend.players.empty());
}
