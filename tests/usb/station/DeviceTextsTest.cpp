// The lines a port shows for the engine's reports, and its button.
#include <gtest/gtest.h>

#include "support/ProductionSide.h"
#include "usb/station/DeviceTexts.h"

namespace {

using namespace Tessor::usb;
using enum Tessor::usb::UiState;
using Tessor::schema::ConfigInfo;
using Tessor::schema::PartInfo;

// A text function that wraps each key in brackets, so the expected line shows which parts come
// through the text table and which are fixed punctuation.
std::string bracketed(const char* key) { return std::string("[") + key + "]"; }

TEST(DeviceTexts, StatusLinesCarryTheTableTextAndTheCode)
{
    // The code is shown in hex after the table text, and a code the table lacks, such as 0x1234,
    // falls back to the unknown-error text.
    EXPECT_EQ(statusLine(0x8029, englishText),
              "Some errors found:Canceled By User Interface(0x8029),Please eject this device and remount it later!");
    EXPECT_EQ(statusLine(0x1234, englishText),
              "Some errors found:Error Unknown!(0x1234),Please eject this device and remount it later!");
    EXPECT_EQ(statusLine(0x8006, bracketed),
              "[Some errors found]:[Can not detect flash id!](0x8006),[Please eject this device and remount it later!]");
    EXPECT_STREQ(deviceErrorText(0x1002), "Error in Scan Code!");
    EXPECT_STREQ(deviceErrorText(0x8042), "Read flash Id Failed");
    // deviceErrorText itself gives null for a code it has no text for, such as 0x8043, while
    // statusLine substitutes the unknown text.
    EXPECT_EQ(deviceErrorText(0x8043), nullptr);
}

TEST(DeviceTexts, BuildLineShowsTheConfiguredCapacityAfterTheMarker)
{
    // At 2048 sectors to a MB, 3000000 gives 1464 MB and 2097152 gives the 1024 MB after the
    // caret; 61999 gives 61 s, and the scan mode prints as lowercase hex. With 16 configured
    // sectors the caret part is left out.
    EXPECT_EQ(buildOkLine(3000000, 2097152, 61999, 0x1A, englishText),
              "UDisk have build OK!Capacity=1464(MB)^1024(MB),Time-Consume=61(s),Scan mode=1a,Please remount it!");
    EXPECT_EQ(buildOkLine(3000000, 16, 999, 0, englishText),
              "UDisk have build OK!Capacity=1464(MB),Time-Consume=0(s),Scan mode=0,Please remount it!");
}

TEST(DeviceTexts, PartitionTextGivesTheLastPartitionWhatRemains)
{
    // The last partition shown gets the total less the ones before it, so 1000 - 300 gives 700 and
    // a lone partition gets all 1000. A partition larger than the total is cut to it, which leaves
    // 0 MB; a zero-sized partition ends the list, and the one before it keeps its own 100 MB.
    const struct {
        std::vector<std::pair<int, int>> parts;  // disk type, MB
        int totalMb;
        std::string text;
    } cases[] = {
        {{{0, 300}, {0, 900}}, 1000, "Removable Disk(300MB) Removable Disk(700MB) "},
        {{{1, 200}}, 1000, "Local Disk(1000MB) "},
        {{{2, 100}, {0, 500}, {1, 100}}, 1000, "CD-ROM(100MB) Removable Disk(500MB) Local Disk(400MB) "},
        {{{0, 1200}, {0, 100}}, 1000, "Removable Disk(1000MB) Removable Disk(0MB) "},
        {{{0, 100}, {0, 0}, {0, 100}}, 1000, "Removable Disk(100MB) "},
    };
    for (const auto& c : cases) {
        ConfigInfo settings;
        for (const auto& [type, mb] : c.parts) {
            // Sizes are given in MB and stored as sectors, 2048 to a MB.
            Sptr<PartInfo> part(new PartInfo(mb * 2048));
            part->setDiskType(type);
            settings.addPartInfo(part);
        }
        EXPECT_EQ(partitionText(settings, c.totalMb, englishText), c.text);
    }
}

TEST(DeviceTexts, ButtonShowsThePortOrTheNextAction)
{
    const struct {
        int state;
        bool device;
        std::string text;
        bool enabled;
    } cases[] = {
        {UI_NO_DISK, true, "NoDisk", false},     {UI_FOUND, true, "3", false},
        {UI_READY, true, "SIM2: Start", true},   {UI_PRODUCING, true, "SIM2: Cancel", true},
        {UI_STOPPED, true, "SIM2: Eject", true}, {UI_EJECTING, true, "SIM2: Waiting", false},
        {UI_UNPLUGGED, true, "3", false},        {UI_FAILED, true, "SIM2: Eject", true},
        {UI_BUILT, true, "SIM2: Eject", true},   {UI_READY, false, "NoDisk", false},
        {UI_EJECT_AFTER_RUN, true, "SIM2: Waiting", false},
    };
    for (const auto& c : cases) {
        // Port index 2 shows as channel 3, and with no device the button shows NoDisk, disabled,
        // whatever the state.
        const ButtonView view = buttonView(c.state, c.device, "SIM2", 2, englishText);
        EXPECT_EQ(view.text, c.text) << "state " << c.state;
        EXPECT_EQ(view.enabled, c.enabled) << "state " << c.state;
    }
    EXPECT_EQ(newDeviceLine("SIM2", 2, englishText), "Find new USB device of 'SIM2' on channel(3)");
}

}  // namespace
