// The program's clock in a live front end: paused it stands still, slowed it
// goes at a fraction of the wall's, a step ends at the next retrace's start.
#include <gtest/gtest.h>

#include "platform/devices/retrace.h"
#include "platform/host/clock.h"

namespace {

uint64_t g_wall_us = 0;
uint64_t FakeWallUs() { return g_wall_us; }

class ProgramClockTest : public ::testing::Test {
protected:
    const uint64_t start_wall_us_ = g_wall_us = 1'000'000;  // before the clock reads it
    pc::ProgramClock clock_{FakeWallUs};
};

TEST_F(ProgramClockTest, FollowsTheWallAtFullSpeed) {
    g_wall_us += 5000;
    EXPECT_EQ(clock_.NowUs(), 5000u);
    EXPECT_EQ(clock_.OnStatusPoll(), 5000u);
    EXPECT_EQ(clock_.WallUsUntil(6000), 1000u);
}

TEST_F(ProgramClockTest, StandsStillWhilePausedAndGoesOnFromThere) {
    g_wall_us += 1000;
    clock_.Pause();
    g_wall_us += 50'000;
    EXPECT_TRUE(clock_.Paused());
    EXPECT_EQ(clock_.NowUs(), 1000u);
    EXPECT_EQ(clock_.WallUsUntil(2000), std::nullopt);
    clock_.Resume();
    g_wall_us += 300;
    EXPECT_EQ(clock_.NowUs(), 1300u);
}

TEST_F(ProgramClockTest, SlowedGoesAtAFractionOfTheWall) {
    g_wall_us += 1000;
    ASSERT_TRUE(clock_.SetSlowdown(16));
    g_wall_us += 16'000;
    EXPECT_EQ(clock_.NowUs(), 2000u);
    EXPECT_EQ(clock_.WallUsUntil(2100), 1600u);
    ASSERT_TRUE(clock_.SetSlowdown(1));
    g_wall_us += 10;
    EXPECT_EQ(clock_.NowUs(), 2010u);
    EXPECT_EQ(clock_.Slowdown(), 1);
}

TEST_F(ProgramClockTest, TakesOnlyTheSpeedsOnOffer) {
    for (int slowdown : {0, -4, 2, 8, 17}) EXPECT_FALSE(clock_.SetSlowdown(slowdown)) << slowdown;
    EXPECT_EQ(clock_.Slowdown(), 1);
}

// From anywhere in a refresh, paused or running, slowed or not: a step adds one retrace and stops at its start.
TEST_F(ProgramClockTest, AStepEndsAtTheNextRetraceStart) {
    const pc::RetraceTiming timing(70.0);
    clock_.SetSlowdown(4);
    for (uint64_t wall_step : {0u, 1u, 3000u, 14'200u, 40'000u}) {
        g_wall_us += wall_step;
        const uint64_t before = timing.RetracesBy(clock_.NowUs());
        clock_.StepRefresh(timing);
        EXPECT_FALSE(clock_.Paused());
        g_wall_us += 4 * timing.frame_us() + 4;  // past the step's end, whatever the wall does
        const uint64_t now = clock_.NowUs();
        EXPECT_TRUE(clock_.Paused());
        EXPECT_TRUE(timing.InRetrace(now));
        EXPECT_EQ(timing.RetracesBy(now), before + 1) << wall_step;
        EXPECT_EQ(now, timing.NextRetraceUs(now - 1));
    }
}

}  // namespace
