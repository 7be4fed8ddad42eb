// The runs of outside programs end with everything they started, whether
// they end by themselves, hang, are stopped by their caller or are ended
// from another thread as a device is pulled.
#include <signal.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "TavalTestSupport.h"
#include "platform/taval/ToolRuns.h"

using Tessor::taval::ToolRuns;
using taval_test::TempFolder;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A shell that ignores SIGTERM, leaves the pid of a child of its own in
// `pidFile` and then never ends.
std::vector<std::string> stubborn(const std::string& pidFile)
{
    return {"sh", "-c", "trap '' TERM; sleep 600 & echo $! >" + pidFile + "; while :; do sleep 1; done"};
}

// Whether process `pid` still runs (a zombie has ended).
bool running(const std::string& pidFile)
{
    std::string pid;
    std::ifstream(pidFile) >> pid;
    std::string stat;
    std::getline(std::ifstream("/proc/" + pid + "/stat"), stat);
    const size_t state = stat.rfind(')');
    return !pid.empty() && state != std::string::npos && stat.compare(state + 2, 1, "Z") != 0;
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Whether the process of `pidFile` ends within a second: one killed may take
// a moment to be done with, on a loaded machine.
bool ends(const std::string& pidFile)
{
    const Clock::time_point start = Clock::now();
    while (running(pidFile) && secondsSince(start) < 1) {
        std::this_thread::sleep_for(10ms);
    }
    return !running(pidFile);
}

}  // namespace

TEST(ToolRuns, ARunEndsAsItsProgramDoes)
{
    ToolRuns runs;
    std::string errors;
    EXPECT_EQ(runs.run({"true"}, 10s, nullptr, errors), ToolRuns::Outcome::Succeeded);
    EXPECT_EQ(runs.run({"sh", "-c", "echo refused >&2; exit 3"}, 10s, nullptr, errors), ToolRuns::Outcome::Failed);
    EXPECT_EQ(errors, "refused\n");
    EXPECT_EQ(runs.run({"no-such-tool-here"}, 10s, nullptr, errors), ToolRuns::Outcome::CannotStart);
}

// A run that writes nothing for its still time (one that waits for good, or
// one stopped by SIGSTOP), or one stopped by its caller, ends with
// the whole group it started, killed after its grace time when it ignores
// SIGTERM; one that keeps working runs on past its still time.
TEST(ToolRuns, ARunThatStaysStillOrIsStoppedEndsWithItsGroup)
{
    TempFolder folder;
    ToolRuns runs;
    std::string errors;
    Clock::time_point start = Clock::now();
    EXPECT_EQ(runs.run(stubborn(folder.file("still")), 2s, nullptr, errors), ToolRuns::Outcome::Hung);
    EXPECT_LT(secondsSince(start), 7.0);
    EXPECT_TRUE(ends(folder.file("still")));

    start = Clock::now();
    EXPECT_EQ(runs.run({"sh", "-c", "echo $$ >" + folder.file("halted") + "; kill -STOP $$"}, 2s, nullptr, errors),
              ToolRuns::Outcome::Hung);
    EXPECT_LT(secondsSince(start), 7.0);
    EXPECT_TRUE(ends(folder.file("halted")));

    start = Clock::now();
    EXPECT_EQ(runs.run({"sh", "-c", "for i in 1 2 3 4 5 6 7 8 9 10 11 12; do echo working; sleep 0.3; done"}, 2s,
                       nullptr, errors),
              ToolRuns::Outcome::Succeeded);
    EXPECT_GT(secondsSince(start), 3.0);

    start = Clock::now();
    const auto stop = [&] { return std::ifstream(folder.file("stop")).peek() != EOF && secondsSince(start) > 0.3; };
    EXPECT_EQ(runs.run(stubborn(folder.file("stop")), 600s, stop, errors), ToolRuns::Outcome::Stopped);
    EXPECT_LT(secondsSince(start), 5.0);
    EXPECT_TRUE(ends(folder.file("stop")));

    // A program that heeds SIGTERM is not kept waiting for the grace time.
    start = Clock::now();
    EXPECT_EQ(runs.run({"sleep", "600"}, 600s, [&] { return secondsSince(start) > 0.3; }, errors),
              ToolRuns::Outcome::Stopped);
    EXPECT_LT(secondsSince(start), 1.5);
}

// A device pulled out ends the run under way at once, and no run starts after.
TEST(ToolRuns, EndKillsTheRunUnderWayAndRefusesLaterOnes)
{
    TempFolder folder;
    ToolRuns runs;
    std::atomic<ToolRuns::Outcome> outcome{ToolRuns::Outcome::Succeeded};
    std::thread copying([&] {
        std::string errors;
        outcome = runs.run(stubborn(folder.file("pid")), 600s, nullptr, errors);
    });
    const Clock::time_point start = Clock::now();
    while (!running(folder.file("pid")) && secondsSince(start) < 30) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(running(folder.file("pid")));
    const Clock::time_point ended = Clock::now();
    runs.end();
    EXPECT_LT(secondsSince(ended), 1.0);
    copying.join();
    EXPECT_EQ(outcome, ToolRuns::Outcome::Stopped);
    EXPECT_TRUE(ends(folder.file("pid")));
    std::string errors;
    EXPECT_EQ(runs.run({"true"}, 10s, nullptr, errors), ToolRuns::Outcome::Stopped);
}
