#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "schema/base/DeviceCode.h"
#include "schema/base/DeviceResult.h"
#include "schema/event/DeviceEvent.h"
#include "schema/task/TaskResult.h"

namespace {

using namespace Tessor::schema;

// The forms the device commands and steps give, read into one result and
// handed to a task's event in the form a failing task returns.
TEST(DeviceResult, EveryFormReachesTheEventAsTheCodeItCarries)
{
    struct Case {
        DeviceResult result;
        int code;
        const char* cause;
    };
    const Case cases[] = {
        {DeviceResult::success(), 0, ""},
        {DeviceResult::fromCode(0, "ignored"), 0, ""},
        {DeviceResult::fromNegated(0, "ignored"), 0, ""},
        {DeviceResult::fromCode(DeviceCode::CFG_TABLE_DOWNLOAD_FAILED, "table refused"), 0x8004, "table refused"},
        {DeviceResult::fromNegated(-DeviceCode::ERASE_FAILED, "block 3"), 0x802A, "block 3"},
        {DeviceResult::failure(DeviceCode::TOO_MANY_BAD_BLOCKS, "no room"), 0x8021, "no room"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result.ok(), c.code == 0);
        EXPECT_EQ(c.result.code(), c.code);
        EXPECT_EQ(c.result.cause(), c.cause);
        Sptr<BaseEvent> event(new DeviceEvent());
        EXPECT_EQ(taskResult(event, c.result), -c.code);
        EXPECT_EQ(event->getErrorCode(), c.code);
        EXPECT_EQ(event->getErrorCause(), c.cause);
    }
}

// A failure names its own cause, and a cleared event none: one left by an
// earlier report is not passed off as the next one's.
TEST(DeviceResult, AFailureReplacesTheCauseTheEventHeld)
{
    Sptr<BaseEvent> event(new DeviceEvent());
    event->setError(DeviceResult::failure(DeviceCode::ERASE_FAILED, "an earlier cause"));
    EXPECT_EQ(taskResult(event, DeviceResult::failure(DeviceCode::BITMAP_SAVE_FAILED, "block 9")), -0x8032);
    EXPECT_EQ(event->getErrorCode(), 0x8032);
    EXPECT_EQ(event->getErrorCause(), "block 9");
    event->clearError();
    EXPECT_EQ(event->getErrorCode(), 0);
    EXPECT_EQ(event->getErrorCause(), "");
}

// A step hands the first failure of its own steps on, with what it was doing
// put before the cause, and goes on past a success.
TEST(DeviceResult, AStepHandsTheFirstFailureOnWithItsContext)
{
    std::vector<int> ran;
    const auto step = [&](int n, int code) {
        ran.push_back(n);
        return code == 0 ? DeviceResult::success() : DeviceResult::failure(code, "step " + std::to_string(n));
    };
    const auto steps = [&](int failing) {
        TESSOR_HAND_ON(step(1, 0));
        TESSOR_HAND_ON(step(2, failing == 2 ? DeviceCode::ACCESS_FAILED : 0).within("reading"));
        TESSOR_HAND_ON(step(3, failing == 3 ? DeviceCode::ERASE_FAILED : 0));
        return DeviceResult::success();
    };
    const struct {
        int failing;
        std::vector<int> ran;
        int code;
        const char* cause;
    } cases[] = {
        {0, {1, 2, 3}, 0, ""},
        {2, {1, 2}, DeviceCode::ACCESS_FAILED, "reading: step 2"},
        {3, {1, 2, 3}, DeviceCode::ERASE_FAILED, "step 3"},
    };
    for (const auto& c : cases) {
        ran.clear();
        const DeviceResult result = steps(c.failing).within("scanning");
        EXPECT_EQ(ran, c.ran) << c.failing;
        EXPECT_EQ(result.code(), c.code) << c.failing;
        EXPECT_EQ(result.cause(), c.code == 0 ? std::string() : std::string("scanning: ") + c.cause) << c.failing;
    }
}

TEST(DeviceResult, AFailureWithoutACodeIsAProgrammingError)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // No result is made: the assertion ends the process first.
    EXPECT_EXIT((void)DeviceResult::failure(0, "no code"), testing::ExitedWithCode(2), "Assert false");
}

}  // namespace
