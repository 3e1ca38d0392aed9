// The launcher's signal handlers: held for a while and put back, the
// forwarder that passes a SIGTERM or SIGHUP on to every child it was given,
// and under StopSignals each of the four.
#include "launcher/signals.h"

#include <signal.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "launcher/child.h"

namespace launcher {
namespace {

// Tests the signal handling with real signals sent to the test process and real children that
// sleep until one ends them. HeldSignals first sets known handlers, so the results do not hang on
// what the test runner passed down. A SignalForwarder has to exist before StartChild and is handed
// to it and then to WaitForChild, which tells what ended the child. StopSignals is made outside
// the forwarders and keeps the first signal that came. The empty handler here serves as an address
// the tests can recognise.
void Noted(int) {}

// With a null new action sigaction changes nothing and only fills in the present one.
void (*Handler(int signal_number))(int) {
    struct sigaction now {};
    ::sigaction(signal_number, nullptr, &now);
    return now.sa_handler;
}

// A child that ends only by a signal, within ten seconds.
ChildSetup Sleeper() {
    ChildSetup child;
    child.path = "/bin/sh";
    // exec puts sleep in the shell's own process, so the signal sent to the pid reaches the
    // sleeper itself and not a shell waiting for it.
    child.args = {"-c", "exec sleep 10"};
    return child;
}

TEST(LauncherSignals, HeldSignalsArePutBackAsTheyWere) {
    // The two signals start out differently, one with a handler and one ignored, so putting both
    // back to one fixed state would fail below.
    const HeldSignals before({SIGUSR1}, Noted), ignored_before({SIGUSR2}, SIG_IGN);
    {
        const HeldSignals held({SIGUSR1, SIGUSR2}, SIG_IGN);
        EXPECT_EQ(Handler(SIGUSR1), SIG_IGN);
        EXPECT_EQ(Handler(SIGUSR2), SIG_IGN);
        EXPECT_FALSE(held.WasIgnored(SIGUSR1));
        // WasIgnored tells the state before the hold: both signals are ignored at this point, but
        // only SIGUSR2 was already.
        EXPECT_TRUE(held.WasIgnored(SIGUSR2));
        EXPECT_FALSE(held.WasIgnored(SIGHUP));  // not one of them
    }
    EXPECT_EQ(Handler(SIGUSR1), Noted);
    EXPECT_EQ(Handler(SIGUSR2), SIG_IGN);
}

TEST(LauncherSignals, TheForwarderIgnoresCtrlCAndPassesTheRestOnToEveryChild) {
    // Declared outside the loop, so it outlives each round's forwarder, and the last check sees
    // what the forwarder put back.
    const HeldSignals as_default({SIGINT, SIGQUIT, SIGTERM, SIGHUP}, SIG_DFL);
    for (const int signal_number : {SIGTERM, SIGHUP}) {
        SignalForwarder forwarder(2);
        int error = 0;
        const pid_t first = StartChild(Sleeper(), forwarder, &error);
        const pid_t second = StartChild(Sleeper(), forwarder, &error);
        ASSERT_GT(first, 0);
        ASSERT_GT(second, 0);
        ::kill(::getpid(), SIGINT);  // the launcher goes on
        ::kill(::getpid(), SIGQUIT);
        ::kill(::getpid(), signal_number);
        for (int i = 0; i < 2; ++i) {
            const std::optional<EndedChild> ended = WaitForChild(-1, forwarder);
            ASSERT_TRUE(ended);
            // The children may end in either order, so either pid is right.
            EXPECT_TRUE(ended->pid == first || ended->pid == second) << ended->pid;
            // SIGINT and SIGQUIT were sent first; had they been passed on, one of them could have
            // ended the child instead.
            EXPECT_EQ(ended->end.signal, signal_number);
        }
        EXPECT_FALSE(WaitForChild(-1, forwarder));  // none left
    }
    EXPECT_EQ(Handler(SIGTERM), SIG_DFL);
}

TEST(LauncherSignals, ASignalBeforeTheChildGoesToTheChild) {
    // Made before the signal is sent: at its default action SIGTERM would end the test process. No
    // child exists yet, so the forwarder has to keep the signal until StartChild.
    SignalForwarder forwarder;
    ::kill(::getpid(), SIGTERM);
    int error = 0;
    const pid_t pid = StartChild(Sleeper(), forwarder, &error);
    ASSERT_GT(pid, 0);
    const std::optional<EndedChild> ended = WaitForChild(pid, forwarder);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->end.signal, SIGTERM);
}

TEST(LauncherSignals, AChildTakesAtTheirDefaultsTheSignalsTheLauncherDidNotIgnore) {
    const HeldSignals as_default({SIGQUIT, SIGTERM, SIGHUP}, SIG_DFL), ignored({SIGINT}, SIG_IGN);
    const SignalForwarder forwarder;
    // A signal ignored by a process stays ignored across exec, so leaving SIGINT out of this set
    // lets the child ignore it as the launcher does. SIGUSR1 is missing for another reason: it is
    // not one of the forwarder's four.
    const sigset_t defaults = forwarder.ChildDefaults();
    EXPECT_FALSE(sigismember(&defaults, SIGINT));
    for (const int signal_number : {SIGQUIT, SIGTERM, SIGHUP}) {
        EXPECT_TRUE(sigismember(&defaults, signal_number)) << signal_number;
    }
    EXPECT_FALSE(sigismember(&defaults, SIGUSR1));
}

TEST(LauncherSignals, UnderStopSignalsEveryOneIsPassedOnAndTheFirstNoted) {
    const HeldSignals as_default({SIGINT, SIGQUIT, SIGTERM, SIGHUP}, SIG_DFL);
    for (const int signal_number : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
        // A new object each round makes Came start at 0, and being declared before the forwarder
        // it is destroyed after it.
        const StopSignals stop;
        EXPECT_EQ(stop.Came(), 0);
        SignalForwarder forwarder;
        int error = 0;
        const pid_t pid = StartChild(Sleeper(), forwarder, &error);
        ASSERT_GT(pid, 0);
        ::kill(::getpid(), signal_number);
        const std::optional<EndedChild> ended = WaitForChild(pid, forwarder);
        ASSERT_TRUE(ended);
        EXPECT_EQ(ended->end.signal, signal_number);
        ::kill(::getpid(), signal_number == SIGTERM ? SIGHUP : SIGTERM);  // the first counts
        // The second signal is chosen to differ from the first, SIGHUP after SIGTERM and SIGTERM
        // after the others, so an overwritten value would show.
        EXPECT_EQ(stop.Came(), signal_number);
    }
    EXPECT_EQ(Handler(SIGINT), SIG_DFL);
}

TEST(LauncherSignals, UnderStopSignalsAChildStartedAfterOneCameGetsIt) {
    const HeldSignals as_default({SIGINT}, SIG_DFL);
    const StopSignals stop;
    ::kill(::getpid(), SIGINT);
    // The signal came before either forwarder existed. Two rounds show that giving it to the first
    // child does not use it up.
    for (int i = 0; i < 2; ++i) {
        SignalForwarder forwarder;
        int error = 0;
        const pid_t pid = StartChild(Sleeper(), forwarder, &error);
        ASSERT_GT(pid, 0);
        const std::optional<EndedChild> ended = WaitForChild(pid, forwarder);
        ASSERT_TRUE(ended);
        EXPECT_EQ(ended->end.signal, SIGINT);
    }
}

TEST(LauncherSignals, UnderStopSignalsWhatTheLauncherIgnoredStaysIgnored) {
    const HeldSignals as_default({SIGQUIT, SIGTERM, SIGHUP}, SIG_DFL), ignored({SIGINT}, SIG_IGN);
    const StopSignals stop;
    // StopSignals must not put its own handler over an ignored signal; the SIGINT sent next is
    // then dropped by the system, and Came stays 0.
    EXPECT_EQ(Handler(SIGINT), SIG_IGN);
    ::kill(::getpid(), SIGINT);
    EXPECT_EQ(stop.Came(), 0);
    const SignalForwarder forwarder;
    const sigset_t defaults = forwarder.ChildDefaults();
    EXPECT_FALSE(sigismember(&defaults, SIGINT));
    for (const int signal_number : {SIGQUIT, SIGTERM, SIGHUP}) {
        EXPECT_TRUE(sigismember(&defaults, signal_number)) << signal_number;
    }
}

}  // namespace
}  // namespace launcher
