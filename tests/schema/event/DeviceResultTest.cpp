#include <gtest/gtest.h>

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

TEST(DeviceResult, AFailureWithoutACodeIsAProgrammingError)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // No result is made: the assertion ends the process first.
    EXPECT_EXIT((void)DeviceResult::failure(0, "no code"), testing::ExitedWithCode(2), "Assert false");
}

}  // namespace
