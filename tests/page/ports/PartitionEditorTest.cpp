// The partition editor on the user page's controls: splits, size checks,
// volume labels, encryption and its login partition, folders and ISO images
// chosen by Browse, and the partitions written into the run settings.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "core/Megabyte.h"
#include "page/ports/PageUserTool.h"
#include "platform/mfc/FileDialog.h"
#include "platform/mfc/MessageBox.h"
#include "schema/base/UsbConfiguration.h"
#include "schema/ui/EngineHarness.h"
#include "support/QtApp.h"
#include "support/TempFolder.h"
#include "page/base/MavikConfig.h"

namespace {

using namespace Tessor;
namespace fs = std::filesystem;

// Counts the sectors in one megabyte, the unit partitionSectors and getRealCapacity report in, so
// 1000 * MB is the 1000 MB disk SetUp gives the run settings.
constexpr int MB = 2048;

// The user page with the folder chooser of Browse answered by the test.
class EditorPage : public page::PageUserTool {
public:
    // The path Browse receives for a folder; left empty, the chooser reads as cancelled.
    QString folder;

protected:
    bool chooseFolder(const QString&, QString* path) override
    {
        *path = folder;
        // Returns false on an empty folder, so the page sees a cancelled chooser, while *path is
        // still overwritten with the empty string.
        return !folder.isEmpty();
    }
};

// Ids of the user page's partition controls.
struct Ids {
    static constexpr int capacity = 1226, count = 1227, password = 1238, encrypt = 1237;
    static constexpr int partCapacity[3] = {1233, 1244, 1253};
    static constexpr int content[3] = {1239, 1247, 1256};
    static constexpr int volume[3] = {1235, 1246, 1255};
    static constexpr int writeProtect[3] = {1236, 1243, 1252};
    static constexpr int localDisk[3] = {1232, 1918, 1251};
    static constexpr int cdrom[3] = {1230, 1916, 1249};
    static constexpr int confirm[3] = {1234, 1245, 1254};
    static constexpr int browse[3] = {1240, 1248, 1257};
};

// Makes a file of exactly `size` bytes, creating its folders first; it truncates any existing
// file, then resize_file fills it with zeros, since the editor weighs only sizes and never
// content.
void writeFile(const fs::path& path, uintmax_t size)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "";
    fs::resize_file(path, size);
}

class PartitionEditor : public ::testing::Test {
protected:
    // The Qt application must exist once, before the fixture builds any page widget.
    static void SetUpTestSuite() { test_support::qtApp(); }

    // The dialog services are installed first so each box and file dialog is recorded, not shown.
    // The working folder moves into the temporary folder so relative "releases/..." lookups find
    // the files the tests write there. The real capacity is set before reloadScanConfig, which is
    // why the capacity edit reads "1000".
    void SetUp() override
    {
        mfc::setMessageBoxService(m_boxes);
        mfc::setFileDialogService(m_files);
        engine_test::EngineEnvironment::instance();
        schema::UsbConfiguration::instance()->setCurrentFunction(schema::FUNCTION_USER);
        // The application version the login folder is picked by: 300.
        schema::UsbConfiguration::instance()->setVersion("2<01");
        ASSERT_EQ(300, schema::UsbConfiguration::instance()->getVersion().getVersion());
        // Saved so TearDown can leave the temporary folder before it is deleted.
        m_oldDir = fs::current_path();
        fs::current_path(m_dir.path());
        m_holder = std::make_unique<page::MavikConfig>(nullptr);
        m_holder->getConfigInfo()->setRealCapacity(1000 * MB);
        // The page keeps a plain pointer to the holder; m_page is declared after m_holder, so it
        // is destroyed first and never outlives its holder.
        m_page.holder = m_holder.get();
        m_page.reloadScanConfig();
        m_page.show();
    }
    void TearDown() override { fs::current_path(m_oldDir); }

    QString text(int id) { return m_page.GetDlgItemText(id); }
    void set(int id, const QString& value) { m_page.SetDlgItemText(id, value); }
    void click(int id) { static_cast<QAbstractButton*>(m_page.GetDlgItem(id))->click(); }
    bool checked(int id) { return static_cast<QAbstractButton*>(m_page.GetDlgItem(id))->isChecked(); }
    bool enabled(int id) { return m_page.GetDlgItem(id)->isEnabled(); }
    QComboBox& countCombo() { return *static_cast<QComboBox*>(m_page.GetDlgItem(Ids::count)); }
    // The combo index is the count minus one, so 3 selects index 2; the handler is called directly
    // rather than through a signal connection.
    void chooseCount(int count)
    {
        countCombo().setCurrentIndex(count - 1);
        m_page.OnSelChangePartitionCount();
    }
    // The three partitions' sizes in sectors, with 0 for any partition the count leaves out.
    std::vector<int> sectors() { return {m_page.partitionSectors(0), m_page.partitionSectors(1), m_page.partitionSectors(2)}; }

    test_support::TempFolder m_dir;
    fs::path m_oldDir;
    std::shared_ptr<mfc::HeadlessMessageBoxes> m_boxes = std::make_shared<mfc::HeadlessMessageBoxes>();
    std::shared_ptr<mfc::ScriptedFileDialogs> m_files = std::make_shared<mfc::ScriptedFileDialogs>();
    std::unique_ptr<page::MavikConfig> m_holder;
    EditorPage m_page;
};

// On the defaults of one partition, the second partition's size and the password stay disabled
// until a split or encryption enables them.
TEST_F(PartitionEditor, LoadsTheRunSettingsIntoTheControls)
{
    EXPECT_EQ("1000", text(Ids::capacity));
    EXPECT_EQ("1", countCombo().currentText());
    EXPECT_FALSE(enabled(Ids::partCapacity[1]));
    EXPECT_FALSE(enabled(Ids::password));
    EXPECT_TRUE(m_boxes->texts().isEmpty());
}

TEST_F(PartitionEditor, ConfirmSplitsTheDiskByCount)
{
    struct Case {
        const char* what;
        int count;
        std::array<int, 3> mb;  // capacity edits before Confirm
        std::vector<int> expected;  // sectors after Confirm
        QString countAfter;
    };
    // Three at 0 split 2048000 sectors into thirds of 682666 each, and the last takes the
    // remainder of 2 as well: 682668. In "two filling the disk", 400 + 600 leaves no room, so the
    // second and third share the remaining 600 MB as 300 and 300. In "larger than the disk", 600 +
    // 500 exceeds 1000, so the count drops to 2 and the second takes 400.
    const Case cases[] = {
        {"one partition takes the disk", 1, {100, 0, 0}, {1000 * MB, 0, 0}, "1"},
        {"two with the first at 0 split in halves", 2, {0, 0, 0}, {500 * MB, 500 * MB, 0}, "2"},
        {"two: the second takes the rest", 2, {300, 100, 0}, {300 * MB, 700 * MB, 0}, "2"},
        {"three all 0 give thirds, the last the remainder", 3, {0, 0, 0}, {682666, 682666, 682668}, "3"},
        {"three: the third takes the rest", 3, {200, 300, 1}, {200 * MB, 300 * MB, 500 * MB}, "3"},
        {"three: two filling the disk share the rest", 3, {400, 600, 1}, {400 * MB, 300 * MB, 300 * MB}, "3"},
        {"three larger than the disk fall back to two", 3, {600, 500, 1}, {600 * MB, 400 * MB, 0}, "2"},
    };
    // All cases share one page, so each case sets the count and all three edits again, leaving
    // nothing from the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        chooseCount(c.count);
        for (int i = 0; i < 3; ++i) {
            set(Ids::partCapacity[i], QString::number(c.mb[static_cast<size_t>(i)]));
        }
        click(Ids::confirm[0]);
        EXPECT_EQ(c.expected, sectors());
        EXPECT_EQ(c.countAfter, countCombo().currentText());
        // The first edit shows its sectors floored to whole megabytes, so 682666 sectors show as
        // 333.
        EXPECT_EQ(QString::number(c.expected[0] / MB), text(Ids::partCapacity[0]));
        EXPECT_EQ(c.countAfter == "3", enabled(Ids::partCapacity[2]));
        EXPECT_FALSE(m_page.hasError());
    }
    EXPECT_TRUE(m_boxes->texts().isEmpty());
}

// The disk's and the partitions' sizes are taken when Confirm or Apply uses
// them: text that is no size a disk can have is refused with the range, the
// edit shows the kept size again and the run settings keep theirs.
TEST_F(PartitionEditor, ASizeThatIsNoSizeIsRefusedWithItsRange)
{
    chooseCount(2);
    ASSERT_EQ(std::vector<int>({500 * MB, 500 * MB, 0}), sectors());
    m_boxes->clear();
    const QString range = " Value invalid! Please enter the number 0-1048575";
    const struct {
        int id;
        const char* typed;
        QString box;
    } cases[] = {
        {Ids::capacity, "3000000", "Capacity:" + range}, {Ids::capacity, "abc", "Capacity:" + range},
        {Ids::capacity, "-20", "Capacity:" + range},     {Ids::capacity, "", "Capacity:" + range},
        {Ids::capacity, "1e3", "Capacity:" + range},     {Ids::partCapacity[1], "3000000", "Partition2 Capacity:" + range},
        {Ids::partCapacity[1], "abc", "Partition2 Capacity:" + range},
        {Ids::partCapacity[1], "-20", "Partition2 Capacity:" + range},
        {Ids::partCapacity[1], "1e3", "Partition2 Capacity:" + range},
    };
    const Sptr<schema::ConfigInfo> run = m_holder->getConfigInfo();
    for (const auto& c : cases) {
        // Each text is tried with both Confirm and Apply, and the boxes are cleared before each
        // attempt, so exactly one box is expected.
        for (int button : {Ids::confirm[0], static_cast<int>(page::PageUserTool::IDC_APPLY)}) {
            SCOPED_TRACE(std::to_string(c.id) + " [" + c.typed + "] " + std::to_string(button));
            m_boxes->clear();
            // Taken before typing so the check can show the refused edit went back to its kept
            // size.
            const QString shown = text(c.id);
            auto* edit = static_cast<QLineEdit*>(m_page.GetDlgItem(c.id));
            // Select-all plus Delete empties the edit, and the text then arrives as key events,
            // not through setText.
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            QTest::keyClicks(edit, c.typed);
            QTest::mouseClick(m_page.GetDlgItem(button), Qt::LeftButton);
            EXPECT_EQ(QStringList{c.box}, m_boxes->texts());
            EXPECT_EQ(shown, text(c.id));
            EXPECT_EQ(std::vector<int>({500 * MB, 500 * MB, 0}), sectors());
            EXPECT_EQ(1000 * MB, run->getRealCapacity());
            // A refused size raises only a box; the page's error flag stays clear.
            EXPECT_FALSE(m_page.hasError());
        }
    }
}

TEST_F(PartitionEditor, AZeroSizedDiskReportsItsEmptyPartitions)
{
    set(Ids::capacity, "0");
    chooseCount(2);
    // A 0 MB disk split in two leaves both partitions without sectors, which sets the error flag
    // and names the failed condition in the box.
    EXPECT_TRUE(m_page.hasError());
    EXPECT_EQ(QStringList{"(partSectors[0] <= 0) || (partSectors[1] <= 0)"}, m_boxes->texts());
}

TEST_F(PartitionEditor, VolumeLabelsAreCommittedInTheCodePage)
{
    auto* edit = static_cast<QLineEdit*>(m_page.GetDlgItem(Ids::volume[0]));
    // Five ASCII bytes and three two-byte characters make 11 bytes, the label's limit; ten ASCII
    // letters stay at 10.
    for (const auto& [shown, bytes] : {std::pair{"abcde" + QString::fromUtf8("中文汉"), 11u}, {QString("abcdefghij"), 10u}}) {
        edit->setText(shown);
        m_page.OnClickedConfirmPartition();
        // Confirm takes the edit, and commitPartInfo then writes the page's partitions into the
        // holder's run settings, which the check reads back.
        m_page.commitPartInfo();
        EXPECT_EQ(bytes, m_holder->getConfigInfo()->getPartInfo(0)->getVolumeLabel().size());
    }
}

TEST_F(PartitionEditor, EncryptingThreePartitionsKeepsTwoBehindALoginPartition)
{
    // The files go under the temporary working folder, where the login content is looked up;
    // together they hold 1025 bytes, the size behind loginCapacity.
    writeFile(fs::path(m_dir.path()) / "releases/fileSystems/kelvo_v30/login.bin", 1000);
    writeFile(fs::path(m_dir.path()) / "releases/fileSystems/kelvo_v30/sub/more.bin", 25);
    chooseCount(3);
    ASSERT_TRUE(enabled(Ids::partCapacity[2]));
    click(Ids::encrypt);
    EXPECT_TRUE(checked(Ids::encrypt));
    EXPECT_EQ("2", countCombo().currentText());
    EXPECT_FALSE(enabled(Ids::partCapacity[2]));
    // Encryption drops the count from 3 to 2; the first partition keeps its 333 MB third, and the
    // second takes the other 667.
    EXPECT_EQ(std::vector<int>({333 * MB, 667 * MB, 0}), sectors());  // the first third kept
    EXPECT_EQ(3 + 0x1100, m_page.loginCapacity());  // 1025 bytes in 3 sectors
    EXPECT_EQ(QString::fromStdString(m_dir.path()) + "\\releases\\fileSystems\\kelvo_v30", text(Ids::content[0]));
    EXPECT_TRUE(enabled(Ids::password));
    EXPECT_FALSE(enabled(Ids::browse[0]));

    // The login partition must fit in the first one.
    set(Ids::capacity, "2");
    chooseCount(1);
    EXPECT_TRUE(m_page.hasError());
    EXPECT_EQ(QStringList{"Partition Capacity Is Too Small!"}, m_boxes->texts());

    // Clearing encryption hands the first partition back to Browse and disables the password.
    click(Ids::encrypt);
    EXPECT_FALSE(enabled(Ids::password));
    EXPECT_TRUE(enabled(Ids::browse[0]));
}

TEST_F(PartitionEditor, EncryptionWithoutLoginContentIsRefused)
{
    // With no login files in the working folder, the checkbox falls back to unchecked.
    click(Ids::encrypt);
    EXPECT_FALSE(checked(Ids::encrypt));
    EXPECT_TRUE(m_page.hasError());
    EXPECT_EQ(QStringList{"Message: Login Content Is Missing!"}, m_boxes->texts());
    EXPECT_TRUE(enabled(Ids::browse[0]));
}

TEST_F(PartitionEditor, ABrowsedFolderMustFitTheDisk)
{
    const fs::path folder = fs::path(m_dir.path()) / "content";
    writeFile(folder / "big.bin", 3 * Tessor::BYTES_PER_MB);
    // The chosen path ends in a slash, and the edit later shows it without one.
    m_page.folder = QString::fromStdString(folder.string()) + "/";
    set(Ids::capacity, "2");
    set(Ids::content[0], "before");
    click(Ids::browse[0]);
    EXPECT_EQ(QStringList{"Message: Directory Is Oversize!"}, m_boxes->texts());
    EXPECT_EQ("before", text(Ids::content[0]));
    EXPECT_TRUE(m_page.hasError());

    m_boxes->clear();
    // The error flag stays set after a refusal, so it is cleared before the next Browse is judged.
    m_page.clearError();
    set(Ids::capacity, "3");
    click(Ids::browse[0]);
    EXPECT_EQ(QString::fromStdString(folder.string()), text(Ids::content[0]));
    EXPECT_TRUE(m_boxes->texts().isEmpty());
    // Browsing a folder leaves the process's working folder where SetUp put it.
    EXPECT_EQ(fs::path(m_dir.path()), fs::current_path());

    // A disk made smaller than the folder is refused at Confirm.
    set(Ids::capacity, "2");
    click(Ids::confirm[0]);
    EXPECT_EQ(QStringList{"Partition Capacity Is Too Small!"}, m_boxes->texts());
}

TEST_F(PartitionEditor, AnIsoImageThatCannotBeReadOrIsOverTheDiskIsRefused)
{
    const fs::path images = fs::path(m_dir.path()) / "iso";
    writeFile(images / "big.iso", 3 * Tessor::BYTES_PER_MB);
    writeFile(images / "small.iso", Tessor::BYTES_PER_MB);
    // Making the first partition a CD-ROM relabels the content as an ISO file and disables
    // encryption.
    click(Ids::cdrom[0]);
    EXPECT_EQ("ISO File:", text(1258));
    EXPECT_FALSE(enabled(Ids::encrypt));
    set(Ids::capacity, "2");
    // An image that cannot be read and a 3 MB image on a 2 MB disk get the same box, and both
    // leave the content empty.
    for (const char* refused : {"missing.iso", "big.iso"}) {
        SCOPED_TRACE(refused);
        m_boxes->clear();
        m_page.clearError();
        m_files->answer(QString::fromStdString((images / refused).string()));
        click(Ids::browse[0]);
        EXPECT_EQ(QStringList{"Message: CDROM Image File Is Too Big!"}, m_boxes->texts());
        EXPECT_TRUE(m_page.hasError());
        EXPECT_EQ("", text(Ids::content[0]));
    }

    // An image that fits: its size with the margin, kept by Confirm.
    m_boxes->clear();
    set(Ids::capacity, "100");
    const QString small = QString::fromStdString((images / "small.iso").string());
    m_files->answer(small);
    click(Ids::browse[0]);
    // The 1 MB image sizes the partition itself, and Confirm keeps that size.
    EXPECT_EQ("7", text(Ids::partCapacity[0]));
    EXPECT_EQ(small, text(Ids::content[0]));
    // The scripted dialogs record each filter they were given; index 0 is the first request.
    EXPECT_EQ("CDROM Image File(*.iso)|*.iso||", m_files->filters.value(0));
    click(Ids::confirm[0]);
    EXPECT_EQ(std::vector<int>({7 * MB, 0, 0}), sectors());
    EXPECT_TRUE(m_boxes->texts().isEmpty());
}

TEST_F(PartitionEditor, CommitWritesThePartitionsIntoTheRunSettings)
{
    chooseCount(3);
    click(Ids::localDisk[0]);
    click(Ids::writeProtect[0]);
    click(Ids::cdrom[2]);
    // Choosing CD-ROM for the third partition also turns on its write protection and empties its
    // size edit.
    EXPECT_TRUE(checked(Ids::writeProtect[2]));
    EXPECT_EQ("", text(Ids::partCapacity[2]));  // sized by its image
    set(Ids::volume[0], "FIRST");
    set(Ids::volume[1], QString::fromUtf8("第二"));
    set(Ids::partCapacity[0], "200");
    set(Ids::partCapacity[1], "300");
    set(Ids::partCapacity[2], "1");
    // Confirm sets the sizes; the typed 1 for the CD-ROM partition gives way to the 500 MB the
    // first two leave.
    click(Ids::confirm[0]);
    m_page.commitPartInfo();

    Sptr<schema::ConfigInfo> settings = m_holder->getConfigInfo();
    EXPECT_EQ(1000 * MB, settings->getRealCapacity());
    // Only the real capacity is written; the configured capacity stays 0.
    EXPECT_EQ(0, settings->getConfigCapacity());
    ASSERT_EQ(3, settings->getPartCount());
    struct Expected {
        unsigned long sectors;
        int kind;
        bool protect;
        std::string label;
    };
    const Expected expected[] = {
        {200 * MB, schema::DISK_LOCAL, true, "FIRST"},
        {300 * MB, schema::DISK_REMOVABLE, false, "\xB5\xDA\xB6\xFE"},  // 第二 in the code page
        {500 * MB, schema::DISK_CDROM, true, ""},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        Sptr<schema::PartInfo> part = settings->getPartInfo(i);
        EXPECT_EQ(expected[i].sectors, part->getCapacity());
        EXPECT_EQ(expected[i].kind, part->getDiskType());
        EXPECT_EQ(expected[i].protect, part->getWriteProtected());
        EXPECT_EQ(expected[i].label, part->getVolumeLabel());
        EXPECT_FALSE(part->getIsEncrypted());
        EXPECT_EQ(0, part->getBootType());
    }

    // A partition of no size ends the list.
    set(Ids::capacity, "0");
    click(Ids::confirm[0]);
    m_page.commitPartInfo();
    EXPECT_EQ(0, settings->getPartCount());
}

}  // namespace
