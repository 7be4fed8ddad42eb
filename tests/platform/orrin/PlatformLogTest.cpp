// The platform libraries' log before the station's logger takes it: here no
// logger is linked, so records go to standard error.
#include <gtest/gtest.h>

#include <string>

#include "platform/orrin/PlatformLog.h"

namespace {

TEST(PlatformLog, RecordOnStandardErrorIsOneLineWhateverItCarries)
{
    testing::internal::CaptureStderr();
    PLATFORM_LOG(3, "cannot read %s", "a\nb\rc\x01" "d \xD5\xD5\xC6\xAC");
    const int line = __LINE__ - 1;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[platform] 3 " + std::string(__FILE__) + ":" +
                                                          std::to_string(line) +
                                                          " cannot read a\\x0Ab\\x0Dc\\x01d \xD5\xD5\xC6\xAC\n");
}

}  // namespace
