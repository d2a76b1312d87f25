#include "FakeVideoBackend.h"
#include "QtViewSupport.h"
#include "async/ManualExecutor.h"
#include "notch/views/PrayerImage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace zelmor;
using namespace zelmor::viewtest;
using Kind = PrayerInfo::Kind;

namespace {

struct ImageHarness {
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
        for (std::size_t i = 0; i < backend.pending.size(); ++i)
            backend.answer(i, 3.0);
        backend.pending.clear();
        executor.runUntilIdle();
    }
};

}  // namespace

TEST(PrayerImage, DrawnRectGrowsFromTheBottomCentre)
{
    EXPECT_EQ(prayerImageDrawnRect({Kind::asr, 150, std::nullopt, 14, std::nullopt, 1.3}), (Rect{-22.5, -45, 195, 195}));
    EXPECT_EQ(prayerImageDrawnRect({Kind::asr, 150, std::nullopt, 14, std::nullopt, 1}), (Rect{0, 0, 150, 150}));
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
    const Case cases[] = {
        {"play from the middle", {{Step::play, 1}}, 1, {"item 05 - Maghrib-Isha.mp4", "seek 1.50", "play"}},
        {"back to 0 or below starts nothing", {{Step::play, 0}, {Step::bounce, -1}}, 0, {}},
        {"two plays in a row seek the middle twice", {{Step::play, 1}, {Step::play, 2}}, 1,
         {"item 05 - Maghrib-Isha.mp4", "seek 1.50", "play", "seek 1.50", "play"}},
        {"a bounce while busy is ignored", {{Step::play, 1}, {Step::bounce, 1}}, 1,
         {"item 05 - Maghrib-Isha.mp4", "seek 1.50", "play"}},
        {"after the end a bounce plays the whole video", {{Step::play, 1}, {Step::end, 0}, {Step::bounce, 1}}, 1,
         {"item 05 - Maghrib-Isha.mp4", "seek 1.50", "play", "pause", "seek 0.00", "play"}},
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
            loads += h.backend.pending.size();
            h.finishLoads();
        }
        EXPECT_EQ(loads, c.loads);
        if (c.calls.empty())
            EXPECT_TRUE(h.backend.players.empty());
        else
            EXPECT_EQ(h.backend.players.at(0)->calls, c.calls);
    }
}

TEST(PrayerImage, AMissingVideoChangesNothing)
{
    ImageHarness h(std::filesystem::temp_directory_path() / "zelmor-no-artwork");
    h.image.setPlayTrigger(1);
    h.image.setBounceTrigger(1);
    EXPECT_TRUE(h.backend.pending.empty());
    EXPECT_FALSE(h.image.controller().busy);
}

TEST(PrayerImage, DrawsTheStillCroppedToItsRoundedFrame)
{
    ImageHarness h;
    h.image.setConfiguration({Kind::dhuhr, 150, std::nullopt, 14, std::nullopt, 1});
    const QImage drawn = render(h.image);
    EXPECT_EQ(qAlpha(drawn.pixel(0, 0)), 0) << "the rounded corner is clear";
    EXPECT_EQ(qAlpha(drawn.pixel(75, 75)), 255);
    EXPECT_GT(qBlue(drawn.pixel(75, 10)), qRed(drawn.pixel(75, 10))) << "Dhuhr's blue sky at the top";
    h.image.setConfiguration({std::nullopt, 150, std::nullopt, 14, std::nullopt, 1});
    EXPECT_EQ(qAlpha(render(h.image).pixel(75, 75)), 0) << "no kind: a clear square";
}
