// The hand-over between a window's two threads, both sides driven by the test:
// refreshes, keys, the close and the stop, with no window system.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "frontend/handover.h"
#include "platform/machine.h"
#include "tests/frontend/key_events.h"

namespace pc {
namespace {

using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Stands in for the window's event queue: counts the wakes the program pushes.
class DisplayWakes {
public:
    // The returned function holds a pointer to this object, which must outlive whatever calls it.
    // The count goes up under the mutex, so a waiter cannot check it, miss the change and then
    // sleep through the notify.
    std::function<void()> Waker() {
        return [this] {
            {
                std::lock_guard lock(mutex_);
                ++count_;
            }
            cv_.notify_all();
        };
    }
    // Waits for a wake after the `seen` ones; the count so far.
    int WaitPast(int seen) {
        // Waits on the count and not on the notify itself, so a wake that came before the call
        // still counts. Several wakes are taken as one: with seen = 1 and a count of 4 it returns
        // 4 at once.
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return count_ > seen; });
        return count_;
    }
    int count() {
        std::lock_guard lock(mutex_);
        return count_;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    int count_ = 0;
};

// Gives each test an opened hand-over. The test's own thread usually plays the program, and
// WindowThread plays the window where both sides must run at once.
class HandoverTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(handover_.Open(&error)) << error;
    }
    // Runs the window's side: at each wake, calls `turn` until it returns true.
    std::thread WindowThread(std::function<bool()> turn) {
        // The thread uses the fixture, and the turns capture the test's locals by reference, so
        // each test has to join it before it returns.
        return std::thread([this, turn = std::move(turn)] {
            int seen = 0;
            for (;;) {
                seen = wakes_.WaitPast(seen);
                // Has to come before the turn. Wakes are held back until this call, so something
                // posted after the turn had looked, but before a later call, would raise no wake
                // and the thread would sleep on.
                handover_.DisplayWoken();
                if (turn()) return;
            }
        });
    }

    // Declared before handover_, whose initialiser uses it, and so destroyed after it.
    DisplayWakes wakes_;
    Handover handover_{wakes_.Waker()};
};

// Which key reads give what, for keys typed before the program reads them.
struct QueuedKeysCase {
    const char* name;
    std::vector<KeyEvent> typed;
    // Its length also sets how many times the test calls WaitKey.
    std::vector<KeyEvent> read;
};

class QueuedKeys : public HandoverTest, public ::testing::WithParamInterface<QueuedKeysCase> {};

TEST_P(QueuedKeys, ComeOutAsTheProgramReadsThem) {
    // One thread types and then reads, so every expected key must already be waiting; a read too
    // many would block for good.
    for (const KeyEvent& key : GetParam().typed) handover_.PushKey(key);
    std::vector<KeyEvent> read;
    for (size_t i = 0; i < GetParam().read.size(); ++i) read.push_back(handover_.WaitKey());
    EXPECT_EQ(read, GetParam().read);
    // A Ctrl+C handed out by WaitKey must not be left pending as a break as well.
    EXPECT_FALSE(handover_.TakeBreak());
    EXPECT_FALSE(handover_.WaitingForKey());
}

// Ctrl+C does not queue with the other keys: typed between a and b it is read before both, and two
// of them before a read count once. The last argument names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Handover, QueuedKeys,
    ::testing::Values(
        QueuedKeysCase{"InTheOrderTyped", {C('a'), X(scan::kUp), C(key::kEnter)}, {C('a'), X(scan::kUp), C(key::kEnter)}},
        QueuedKeysCase{"CtrlCAheadOfTheKeysTypedBeforeIt", {C('a'), KeyEvent::Break(), C('b')},
                       {KeyEvent::Break(), C('a'), C('b')}},
        QueuedKeysCase{"CtrlCsTypedTogetherAreOne", {KeyEvent::Break(), KeyEvent::Break(), C('a')},
                       {KeyEvent::Break(), C('a')}}),
    [](const ::testing::TestParamInfo<QueuedKeysCase>& p) { return std::string(p.param.name); });

TEST_F(HandoverTest, AFullBufferDropsTheKeysTypedUntilTheProgramReadsOne) {
    // Types 'a' to 't'. The first 15, up to 'o', are kept and read back; 'p' to 't' find the
    // buffer full.
    for (int i = 0; i < 20; ++i) handover_.PushKey(C(static_cast<uint8_t>('a' + i)));
    for (size_t i = 0; i < kKeyBufferSize; ++i) EXPECT_EQ(handover_.WaitKey(), C(static_cast<uint8_t>('a' + i)));
    // Keys 16 to 20 are lost: the next read gives a key typed after them.
    handover_.PushKey(C('#'));
    handover_.PushKey(C('$'));
    EXPECT_EQ(handover_.WaitKey(), C('#'));
    EXPECT_EQ(handover_.WaitKey(), C('$'));
}

// The window's side goes through two stages: it waits until the program is seen waiting and types
// F1, then waits for a further wake that shows the wait is over. Both flags are written on its
// thread and read only after the join.
TEST_F(HandoverTest, AKeyTypedWhileTheProgramWaitsWakesIt) {
    bool saw_wait = false, saw_wait_end = false;
    std::thread window = WindowThread([&] {
        if (!saw_wait) {
            // A wake may come before the program waits; the turn then returns false and the thread
            // sleeps until the next one.
            if (!handover_.WaitingForKey()) return false;
            saw_wait = true;  // no refreshes wanted now
            handover_.PushKey(X(scan::kF1));
            return false;
        }
        saw_wait_end = !handover_.WaitingForKey();
        return saw_wait_end;
    });
    const KeyEvent key = handover_.WaitKey();
    window.join();
    EXPECT_EQ(key, X(scan::kF1));
    EXPECT_TRUE(saw_wait);
    EXPECT_TRUE(saw_wait_end) << "the window was not told that the wait ended";
}

TEST_F(HandoverTest, ACloseEndsAWaitingProgramWith255) {
    std::thread window = WindowThread([&] {
        if (!handover_.WaitingForKey()) return false;
        EXPECT_TRUE(handover_.Close(steady_clock::now()));
        return true;
    });
    // Stays -1 if WaitKey returns without throwing, so that cannot be taken for the 255 of a
    // close.
    int exit_code = -1;
    try {
        handover_.WaitKey();
    } catch (const ProgramEnd& end) {
        exit_code = end.exit_code;
    }
    window.join();
    EXPECT_EQ(exit_code, 255);
    // The waiting state must be cleared when WaitKey leaves by an exception too.
    EXPECT_FALSE(handover_.WaitingForKey());
    // The program ended for the close: nothing to end from the window's side.
    EXPECT_FALSE(handover_.CloseIgnored(steady_clock::now() + hours(1)));
}

TEST_F(HandoverTest, ACloseEndsAProgramInAPassAtItsNextTouch) {
    EXPECT_NO_THROW(handover_.ThrowIfClosed());
    const auto closed_at = steady_clock::now();
    EXPECT_TRUE(handover_.Close(closed_at));
    // The second close carries a time an hour later. Had it replaced the first, the grace would
    // not be over at the check below that expects true.
    EXPECT_FALSE(handover_.Close(closed_at + hours(1))) << "a second close is the same close";
    EXPECT_TRUE(handover_.IsClosed());
    // Until the program takes the close, the grace runs from the first close.
    EXPECT_FALSE(handover_.CloseIgnored(closed_at + kCloseGrace));
    EXPECT_TRUE(handover_.CloseIgnored(closed_at + kCloseGrace + milliseconds(1)));
    try {
        handover_.ThrowIfClosed();
        ADD_FAILURE() << "the program went on after the close";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.exit_code, 255);
    }
    // Once the program has taken the close by throwing, it no longer counts as ignoring it,
    // however late the time asked about.
    EXPECT_FALSE(handover_.CloseIgnored(closed_at + hours(1)));
}

TEST_F(HandoverTest, ARefreshPostedTwiceBeforeTheWindowTakesItShowsTheNewest) {
    // Three different widths, so a size or pixels left from another refresh would show.
    std::vector<uint32_t> first = {1, 1}, second = {2, 2, 2}, third = {3};
    handover_.PostRefresh(&first, 2, 1, "first", k449LineRefreshHz);
    handover_.PostRefresh(&second, 3, 1, "second", k525LineRefreshHz);
    WindowWish wish;
    // Two posts and one Take: the first refresh is replaced, not queued.
    ASSERT_TRUE(handover_.Take(&wish));
    EXPECT_TRUE(wish.new_pixels);
    EXPECT_EQ(wish.pixels, (std::vector<uint32_t>{2, 2, 2}));
    EXPECT_EQ(wish.width, 3);
    EXPECT_EQ(wish.height, 1);
    EXPECT_EQ(wish.title, "second");
    EXPECT_EQ(wish.refresh_hz, k525LineRefreshHz);
    // Nothing new: the window keeps what it shows.
    ASSERT_TRUE(handover_.Take(&wish));
    EXPECT_FALSE(wish.new_pixels);
    EXPECT_EQ(wish.pixels, (std::vector<uint32_t>{2, 2, 2}));
    handover_.PostRefresh(&third, 1, 1, "third", k449LineRefreshHz);
    ASSERT_TRUE(handover_.Take(&wish));
    EXPECT_TRUE(wish.new_pixels);
    EXPECT_EQ(wish.pixels, (std::vector<uint32_t>{3}));
    EXPECT_EQ(wish.title, "third");
    // One wake until the window's side says it woke.
    EXPECT_EQ(wakes_.count(), 1);
}

// Whether the window's side is to show a window after the program's steps.
struct WindowWantedCase {
    const char* name;
    std::vector<std::function<void(Handover&)>> steps;
    bool want_window;
};

class WindowWanted : public HandoverTest, public ::testing::WithParamInterface<WindowWantedCase> {};

TEST_P(WindowWanted, FollowsTheProgram) {
    for (const auto& step : GetParam().steps) step(handover_);
    WindowWish wish;
    ASSERT_TRUE(handover_.Take(&wish));
    EXPECT_EQ(wish.want_window, GetParam().want_window);
}

void PostRefresh(Handover& handover) {
    // This vector is gone when the function returns, while Take comes later, so the pixels have to
    // be handed over within the call.
    std::vector<uint32_t> pixels(4, 0x00FF00);
    handover.PostRefresh(&pixels, 2, 2, "t", k449LineRefreshHz);
}
void PostTextMode(Handover& handover) { handover.PostTextMode(); }
void Close(Handover& handover) { handover.Close(steady_clock::now()); }

// Between a refresh and text mode the later one decides. A close is final: the refresh after it
// does not bring the window back.
INSTANTIATE_TEST_SUITE_P(Handover, WindowWanted,
                         ::testing::Values(WindowWantedCase{"NothingPosted", {}, false},
                                           WindowWantedCase{"ARefresh", {PostRefresh}, true},
                                           WindowWantedCase{"BackInTextMode", {PostRefresh, PostTextMode}, false},
                                           WindowWantedCase{"GraphicsAgain", {PostTextMode, PostRefresh}, true},
                                           WindowWantedCase{"NotAgainOnceClosed", {PostRefresh, Close, PostRefresh},
                                                            false}),
                         [](const ::testing::TestParamInfo<WindowWantedCase>& p) {
                             return std::string(p.param.name);
                         });

// The program's side posts as fast as it can while the window's side takes what it finds.
// Refreshes may be skipped, so values need only rise, not follow one another; refresh 7, for
// example, must be three pixels of 7.
TEST_F(HandoverTest, RefreshesCrossWholeAndInOrderAndTheLastOneArrives) {
    // Refresh k is (k % 5 + 1) pixels wide, every pixel k.
    constexpr uint32_t kRefreshes = 300;
    WindowWish wish;
    uint32_t last_value = 0;
    std::string fault;
    bool stopped = false;
    std::mutex progress_mutex;
    std::condition_variable progress_cv;
    bool last_arrived = false;
    std::thread window = WindowThread([&] {
        // Read before Take, which overwrites wish with the newer refresh.
        const uint64_t last_seq = wish.seq;
        // Take returns false once the hand-over is stopped; this is the way out when no fault is
        // found.
        if (!handover_.Take(&wish)) {
            stopped = true;
            return true;
        }
        if (!wish.new_pixels) return false;
        const uint32_t value = wish.pixels.empty() ? 0 : wish.pixels[0];
        if (wish.seq <= last_seq || value <= last_value) fault = "a refresh came after a newer one";
        if (wish.width != static_cast<int>(value % 5 + 1) || wish.height != 1 ||
            wish.pixels != std::vector<uint32_t>(value % 5 + 1, value)) {
            fault = "refresh " + std::to_string(value) + " came torn";
        }
        last_value = value;
        {
            std::lock_guard lock(progress_mutex);
            // A fault sets it too, because the thread then ends and the test would otherwise wait
            // for a last refresh that nobody takes.
            last_arrived = value == kRefreshes || !fault.empty();
        }
        progress_cv.notify_all();
        return !fault.empty();
    });
    std::vector<uint32_t> pixels;
    for (uint32_t k = 1; k <= kRefreshes; ++k) {
        // Filled anew for each refresh, so nothing depends on what PostRefresh leaves in the
        // vector.
        pixels.assign(k % 5 + 1, k);
        handover_.PostRefresh(&pixels, static_cast<int>(k % 5 + 1), 1, "r", k449LineRefreshHz);
    }
    {
        // A lost wake leaves the last refresh unseen, and this waits on.
        std::unique_lock lock(progress_mutex);
        progress_cv.wait(lock, [&] { return last_arrived; });
    }
    // Stopped only after the last refresh has been seen, so the stop cannot overtake it. The join
    // then makes fault, last_value and stopped readable without a lock.
    handover_.Stop();
    window.join();
    EXPECT_EQ(fault, "");
    EXPECT_EQ(last_value, kRefreshes);
    EXPECT_TRUE(stopped) << "the stop did not end the window's side";
}

TEST(HandoverStart, TheProgramLearnsWhetherTheWindowCameUp) {
    for (const std::string reason : {"", "the display cannot be reached"}) {
        Handover handover([] {});
        // Started may run before or after WaitStarted is called, and the reason must come through
        // either way. The thread refers to the loop's own string, so it is joined within the same
        // round.
        std::thread window([&] { handover.Started(reason); });
        EXPECT_EQ(handover.WaitStarted(), reason);
        window.join();
    }
}

}  // namespace
}  // namespace pc
