// The flash-chip table page on a table of its own: the sorted list, the
// sections Add, Modify and Delete write, and a chip added here found by the
// identification of a simulated device with that id.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "page/ports/CFlashConfigPage.h"
#include "platform/mfc/MessageBox.h"
#include "schema/base/UsbConfiguration.h"
#include "shell/Station.h"
#include "support/FileWrites.h"
#include "support/QtApp.h"
#include "support/Screenshot.h"
#include "support/TempFolder.h"
#include "usb/station/DeviceTexts.h"

namespace {

using namespace Tessor;
using page::CFlashConfigPage;
using test_support::readFile;

// The section of `name` as the file holds it, up to the next section.
std::string sectionText(const std::string& file, const std::string& name)
{
    const std::string text = readFile(file);
    const size_t start = text.find("[" + name + "]");
    if (start == std::string::npos) {
        return "";
    }
    const size_t end = text.find("\n[", start);
    return text.substr(start, end == std::string::npos ? std::string::npos : end + 1 - start);
}

// A fresh chip with its visible geometry typed, its other shown numbers 0,
// nothing else touched.
const char FRESH_CHIP[] =
    "[ECDA1095]\n"
    "PartNumber=TEST-CHIP\n"
    "FlashType=-1\nBusWidth=8\nDualDie=0\nBlockPerChip=64\nPagePerBlock=16\nSectorPerPage=4\n"
    "ColumnCycle=2\nRowCycle=3\nAndCycle=0\nSpeed=0xAB\nCacheProgramCommand=0x0\nReadBanks=0\nWriteBanks=0\n"
    "EraseBanks=0\nEraseTimes=0\nBankProgramCommand=0x0\nEraseIncPage=0\nCacheStatus=0\nProgramStatus=0\n"
    "EraseStatus=0\nPhysicalCopyBack=0\nAmdNor=0\nWriteDelay=0\nBlockPerScan=0\nScanInitValue=0\n"
    "ForeDataPosition=0\nJumpPage=0\nScanData=\nMarkBadPage=0\nMarkBytePosition=0\nPullUp_sel=0\nRref_sel=0\n"
    "led_sel=0\nbANA_CTLB=0\nbANA_CTLC=0\nAgand=0\nIsMic=0\nr5_low=0\n2CycleE2Type=0\nbWRE_CARE=0\n"
    "bECC_CARE=0\nbCBP_CARE=0\nuseFC_CYL2=0\ni2cPinSel=0\nBulidRpZone=0\nSetError=0\nLog2phy=0\nSpeedlow=0\n"
    "ResetEnable=0\nBootLoadEn=0\nLogRdRstEn=0\nLogWrRstEn=0\nSpeedChgEn=0\nRand_enable=0\nFCWT=0\n"
    "GoodBlkValue=\nSofCheckTime=0\nSofErrNum=0\nmaxPlaneNum=1\nmaxIntlvNum=1\nbRowlnc2Plane=0\n"
    "bRowlnc2lntlv=0\nbRowlnc2NxtPlane=0\ndwExtJmpMap=0\nIntlvRdcmd0=0\nIntlvRdcmd1=0\nMultiPlaneEn=0\n"
    "bANA_CTLD=0\nbNextSentCmd=0x0\nbEraseCnt=0\nwEraseIncRowNum=0\nbANA_CTL=0\neraseMode=0\ntoshibaMp=0\n";

// The number edits the page shows.
const int SHOWN_DECIMAL[] = {1222, 1223, 1224, 1225, 1226, 1246, 1247, 1249, 1248, 1241, 1253,
                             1255, 1256, 1257, 1321, 1322, 2011, 1250, 1251, 1252};
const int SHOWN_HEX[] = {1227, 1228, 1235, 1236};

class FlashConfigPage : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test_support::qtApp(); }

    void SetUp() override
    {
        mfc::setMessageBoxService(m_boxes);
        engine_test::EngineEnvironment::instance();
        m_kept = schema::UsbConfiguration::instance()->getFlashFileName();
        std::ofstream(m_file) << "[ECD35195]\nPartNumber=VF1G-SAMSUNG-DEMO\nBusWidth=16\nSpeed=0x2AB\n"
                                 "BlockPerChip=1024\ndwExtJmpMap=7\n"
                                 "[NOPART]\nBlockPerChip=1\n"
                                 "[EMPTYPART]\nPartNumber=\n"
                                 "[AAAA]\nPartNumber=another\n";
        schema::UsbConfiguration::instance()->setFlashFileName(m_file);
        m_page = std::make_unique<CFlashConfigPage>();
        m_page->show();
    }
    void TearDown() override { schema::UsbConfiguration::instance()->setFlashFileName(m_kept); }

    QStringList rows()
    {
        QStringList texts;
        for (int i = 0; i < m_page->list()->topLevelItemCount(); ++i) {
            texts << m_page->list()->topLevelItem(i)->text(0) + "|" + m_page->list()->topLevelItem(i)->text(1);
        }
        return texts;
    }
    void selectRow(const QString& id)
    {
        for (int i = 0; i < m_page->list()->topLevelItemCount(); ++i) {
            if (m_page->list()->topLevelItem(i)->text(1) == id) {
                m_page->list()->setCurrentItem(m_page->list()->topLevelItem(i));
            }
        }
    }
    // Replaces the edit's text by typing, as the operator does.
    void typeInto(int id, const QString& text)
    {
        auto* edit = static_cast<QLineEdit*>(m_page->GetDlgItem(id));
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    void typeFreshChip()
    {
        m_page->SetDlgItemText(CFlashConfigPage::IDC_FLASH_ID, "ECDA1095");
        m_page->SetDlgItemText(CFlashConfigPage::IDC_MODEL, "TEST-CHIP");
        for (int id : SHOWN_DECIMAL) {
            m_page->SetDlgItemText(id, "0");
        }
        for (int id : SHOWN_HEX) {
            m_page->SetDlgItemText(id, "0x0");
        }
        const std::pair<int, const char*> typed[] = {{1222, "64"}, {1223, "16"}, {1224, "4"}, {1225, "2"},
                                                     {1226, "3"},  {1227, "0xAB"}, {1241, "1"}, {1253, "1"}};
        for (const auto& [id, text] : typed) {
            m_page->SetDlgItemText(id, text);
        }
    }

    test_support::TempFolder m_dir;
    std::string m_file = m_dir.path() + "/FlashChip.ini";
    std::string m_kept;
    std::shared_ptr<mfc::HeadlessMessageBoxes> m_boxes = std::make_shared<mfc::HeadlessMessageBoxes>();
    std::unique_ptr<CFlashConfigPage> m_page;
};

TEST_F(FlashConfigPage, ListsTheChipsSortedAndLoadsAClickedOne)
{
    // Sorted without regard to case; an empty part number is left out, a missing one reads "NONE".
    EXPECT_EQ(QStringList({"another|AAAA", "NONE|NOPART", "VF1G-SAMSUNG-DEMO|ECD35195"}), rows());
    test_support::saveScreenshot(*m_page, "flash-chip-page");

    selectRow("NOPART");
    m_page->OnClickList();
    EXPECT_EQ(QStringList{"Message: Not Find Flash Config!"}, m_boxes->texts());
    EXPECT_EQ("", m_page->GetDlgItemText(CFlashConfigPage::IDC_FLASH_ID));

    selectRow("ECD35195");
    m_page->OnClickList();
    EXPECT_EQ("ECD35195", m_page->GetDlgItemText(CFlashConfigPage::IDC_FLASH_ID));
    EXPECT_EQ("1024", m_page->GetDlgItemText(1222));
    EXPECT_EQ("0x2ab", m_page->GetDlgItemText(1227));
    EXPECT_TRUE(static_cast<QCheckBox*>(m_page->GetDlgItem(1268))->isChecked());
    EXPECT_EQ(0, static_cast<QComboBox*>(m_page->GetDlgItem(1237))->currentIndex());

    // Modified untouched, the file keeps its bytes: the hex number as it
    // was written, the jump map it held, no key the section lacked.
    const std::string before = readFile(m_file);
    m_page->OnClickedModify();
    EXPECT_EQ(before, readFile(m_file));
    EXPECT_EQ("Message:FLASH Information Update Success!", m_boxes->texts().last());
}

TEST_F(FlashConfigPage, ListsAChipBehindMoreThanAMegabyteOfSectionNames)
{
    // Sections with an empty part number are not listed, but their names
    // come first in the list of the file's sections.
    std::ofstream table(m_file);
    for (int i = 0; i < 17000; ++i) {
        table << "[UNLISTED_SECTION_WITH_A_NAME_OF_SIXTY_FIVE_CHARACTERS_EACH_" << 100000 + i << "]\nPartNumber=\n";
    }
    table << "[ECD35195]\nPartNumber=LAST-CHIP\n";
    table.close();
    m_page = std::make_unique<CFlashConfigPage>();
    m_page->show();
    EXPECT_EQ(QStringList({"LAST-CHIP|ECD35195"}), rows());
}

// A table replaced meanwhile by one the station cannot read as its text (as
// UTF-16 without its byte-order mark) is not written into: Add, Modify and
// Delete say why and leave the list as it was.
TEST_F(FlashConfigPage, ATableThatCannotBeWrittenIsToldAndTheListKept)
{
    const std::string table = readFile(m_file);
    const std::string unreadable("[\0A\0A\0A\0A\0]\0\n\0", 14);
    const QStringList listed = rows();
    const QString told = "Can not write the file " + QString::fromStdString(m_file) + ": line 1 holds a NUL byte";
    m_boxes->setAnswer(mfc::IDYES);
    // Each chooses its row while the table can be read, then clicks.
    struct Case {
        const char* name;
        std::function<void()> choose;
        void (CFlashConfigPage::*click)();
    } const cases[] = {
        {"Add", [this] { typeFreshChip(); }, &CFlashConfigPage::OnClickedAdd},
        {"Modify", [this] { selectRow("ECD35195"); m_page->OnClickList(); }, &CFlashConfigPage::OnClickedModify},
        {"Modify to a new id",
         [this] {
             selectRow("ECD35195");
             m_page->OnClickList();
             m_page->SetDlgItemText(CFlashConfigPage::IDC_FLASH_ID, "ECDA1095");
         },
         &CFlashConfigPage::OnClickedModify},
        {"Delete", [this] { selectRow("AAAA"); }, &CFlashConfigPage::OnClickedDelete},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(m_file, std::ios::binary) << table;
        c.choose();
        std::ofstream(m_file, std::ios::binary) << unreadable;
        m_boxes->clear();
        (m_page.get()->*c.click)();
        ASSERT_FALSE(m_boxes->texts().isEmpty());
        EXPECT_TRUE(m_boxes->texts().last().startsWith(told)) << m_boxes->texts().last().toStdString();
        EXPECT_EQ(listed, rows());
        EXPECT_EQ(unreadable, readFile(m_file));
    }
}

TEST_F(FlashConfigPage, AddWritesTheWholeSectionInTableOrderAtOnce)
{
    test_support::FileWrites writes(m_file);
    typeFreshChip();
    m_page->OnClickedAdd();
    EXPECT_EQ(1, writes.take());
    EXPECT_EQ(FRESH_CHIP, sectionText(m_file, "ECDA1095"));
    EXPECT_EQ(QStringList({"another|AAAA", "NONE|NOPART", "TEST-CHIP|ECDA1095", "VF1G-SAMSUNG-DEMO|ECD35195"}),
              rows());
    EXPECT_EQ(QStringList{"Message:FLASH Information Add Success!"}, m_boxes->texts());
}

// The file does not tell the letter case of its names apart: an id the table
// holds, listed or not, in any case, is refused as Modify refuses it, and
// the chip that has it is left as it was.
TEST_F(FlashConfigPage, AddRefusesAnIdTheTableHoldsInAnyLetterCase)
{
    const std::string table = readFile(m_file);
    const QStringList listed = rows();
    for (const char* id : {"ECD35195", "ecd35195", "EcD35195", "emptypart"}) {
        SCOPED_TRACE(id);
        m_boxes->clear();
        typeFreshChip();
        m_page->SetDlgItemText(CFlashConfigPage::IDC_FLASH_ID, id);
        m_page->OnClickedAdd();
        EXPECT_EQ(QStringList{"Message: Flash ID Is In The List Already!"}, m_boxes->texts());
        EXPECT_EQ(table, readFile(m_file));
        EXPECT_EQ(listed, rows());
    }
}

// An id or model the file would read back otherwise is refused with a box
// naming the field, and nothing is written: a bracket ends or starts a
// section's name (a GBK letter may end in the byte of ']' or '['), and the
// blanks at a name's or value's ends are taken off.
TEST_F(FlashConfigPage, AnIdOrModelTheFileCannotHoldAsWrittenIsRefused)
{
    const std::string table = readFile(m_file);
    const QStringList listed = rows();
    const struct {
        QString id;
        QString model;
        const char* field;
    } cases[] = {
        {"AB]C", "X", "Flash ID"},         {"[ABC", "X", "Flash ID"},  {"AB[C]", "X", "Flash ID"},
        {" ABC", "X", "Flash ID"},         {"ABC ", "X", "Flash ID"},  {QString::fromUtf8("AB癩"), "X", "Flash ID"},
        {QString::fromUtf8("乕AB"), "X", "Flash ID"}, {"ABC", " X", "Flash Model"}, {"ABC", "X ", "Flash Model"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id.toStdString() + "|" + c.model.toStdString());
        m_boxes->clear();
        typeFreshChip();
        m_page->SetDlgItemText(CFlashConfigPage::IDC_FLASH_ID, c.id);
        m_page->SetDlgItemText(CFlashConfigPage::IDC_MODEL, c.model);
        m_page->OnClickedAdd();
        EXPECT_EQ(QStringList{QString(c.field) + ": The file can not hold the text as written!"}, m_boxes->texts());
        EXPECT_EQ(table, readFile(m_file));
        EXPECT_EQ(listed, rows());
    }
    // So does Modify, on the row it shows.
    selectRow("AAAA");
    m_page->OnClickList();
    m_boxes->clear();
    m_page->SetDlgItemText(CFlashConfigPage::IDC_FLASH_ID, "AAAA]");
    m_page->OnClickedModify();
    EXPECT_EQ(QStringList{"Flash ID: The file can not hold the text as written!"}, m_boxes->texts());
    EXPECT_EQ(table, readFile(m_file));
}

TEST_F(FlashConfigPage, IdsAndModelsOverTheirLimitsAreRefused)
{
    struct Case {
        QString id;
        QString model;
        const char* message;
    } const cases[] = {
        {"", "X", "Message: Flash ID Can Not Be NULL!"},
        {"ECDA1095ABCDE", "X", "Message:Flash ID Length Can Not Excess 12 Character,Please Setting Over Again!"},
        {"ECDA1095", QString(32, 'M'), "Message:Flash Model Length Can Not Excess 12 Character,Please Setting Over Again!"},
    };
    for (const Case& c : cases) {
        m_boxes->clear();
        m_page->SetDlgItemText(CFlashConfigPage::IDC_FLASH_ID, c.id);
        m_page->SetDlgItemText(CFlashConfigPage::IDC_MODEL, c.model);
        m_page->OnClickedAdd();
        EXPECT_EQ(QStringList{c.message}, m_boxes->texts());
    }
    EXPECT_EQ(3, rows().size());
    EXPECT_EQ("", sectionText(m_file, "ECDA1095"));
}

TEST_F(FlashConfigPage, ANumberEditWhoseTextTheReaderCannotTakeRefusesAddAndModify)
{
    const struct {
        int id;
        const char* typed;
        const char* refusal;  // none: written as typed
        const char* kept;     // shown after a refused Modify: the section's value
    } cases[] = {
        {1222, "abc", "每片块数: Value invalid! Please enter the number 0-4294967295", "64"},
        {1223, "12abc", "每块页数: Value invalid! Please enter the number 0-4294967295", "16"},
        {1224, "99999999999", "每页扇区数: Value invalid! Please enter the number 0-4294967295", "4"},
        {1224, "", "每页扇区数: Value invalid! Please enter the number 0-4294967295", "4"},
        {1225, "-1", "列周期: Value invalid! Please enter the number 0-4294967295", "2"},
        {1225, "1e3", "列周期: Value invalid! Please enter the number 0-4294967295", "2"},
        {1227, "0xZZ", "速度: Value invalid! Please enter the number 0x0-0xFFFFFFFF", "0xab"},
        {1227, "0x0x5", "速度: Value invalid! Please enter the number 0x0-0xFFFFFFFF", "0xab"},
        {1227, "", "速度: Value invalid! Please enter the number 0x0-0xFFFFFFFF", "0xab"},
        {1228, "fast", "CacheCmd: Value invalid! Please enter the number 0x0-0xFFFFFFFF", "0x0"},
        {1236, "0x100000000", "NxtSentCmd: Value invalid! Please enter the number 0x0-0xFFFFFFFF", "0x0"},
        {1226, "4294967295", nullptr, nullptr},
        {1227, "0xAbC", nullptr, nullptr},
        {1228, "171", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.typed);
        // Added with it, on a page that loaded no section into its hidden fields.
        (void)std::filesystem::remove(m_file);
        m_page = std::make_unique<CFlashConfigPage>();
        m_page->show();
        m_boxes->clear();
        typeFreshChip();
        m_page->SetDlgItemText(c.id, c.typed);
        m_page->OnClickedAdd();
        const std::string added = sectionText(m_file, "ECDA1095");
        // A fresh chip's section, then modified with it.
        (void)std::filesystem::remove(m_file);
        m_page = std::make_unique<CFlashConfigPage>();
        m_page->show();
        typeFreshChip();
        m_page->OnClickedAdd();
        selectRow("ECDA1095");
        m_boxes->clear();
        typeInto(c.id, c.typed);
        QTest::mouseClick(m_page->GetDlgItem(CFlashConfigPage::IDC_MODIFY), Qt::LeftButton);
        const std::string modified = sectionText(m_file, "ECDA1095");
        const std::string line = "=" + std::string(c.typed) + "\n";
        if (c.refusal) {
            EXPECT_EQ("", added);
            EXPECT_EQ(FRESH_CHIP, modified);
            EXPECT_EQ(QStringList{QString::fromUtf8(c.refusal)}, m_boxes->texts());
            EXPECT_EQ(c.kept, m_page->GetDlgItemText(c.id));
        } else {
            EXPECT_NE(std::string::npos, added.find(line));
            EXPECT_NE(std::string::npos, modified.find(line));
            EXPECT_EQ("Message:FLASH Information Update Success!", m_boxes->texts().last());
        }
    }
}

// Each in one write of the table.
TEST_F(FlashConfigPage, ModifyToANewIdMovesTheSectionAndDeleteAsksFirst)
{
    test_support::FileWrites writes(m_file);
    selectRow("AAAA");
    m_page->OnClickList();
    m_page->SetDlgItemText(CFlashConfigPage::IDC_FLASH_ID, "BBBB");
    m_page->SetDlgItemText(CFlashConfigPage::IDC_MODEL, "zeta");
    m_page->OnClickedModify();
    EXPECT_EQ(1, writes.take());
    EXPECT_EQ("", sectionText(m_file, "AAAA"));
    EXPECT_NE(std::string::npos, sectionText(m_file, "BBBB").find("PartNumber=zeta\n"));
    // The row changes in place, not to its sorted place.
    EXPECT_EQ("zeta|BBBB", rows().first());

    m_boxes->setAnswer(mfc::IDNO);
    const std::string before = readFile(m_file);
    m_page->OnClickedDelete();
    EXPECT_EQ(before, readFile(m_file));
    EXPECT_EQ(3, rows().size());

    m_boxes->setAnswer(mfc::IDYES);
    m_page->OnClickedDelete();
    EXPECT_EQ(1, writes.take());
    EXPECT_EQ("", sectionText(m_file, "BBBB"));
    EXPECT_EQ(QStringList({"NONE|NOPART", "VF1G-SAMSUNG-DEMO|ECD35195"}), rows());
    EXPECT_EQ("Message:FLASH Information Delete Success!", m_boxes->texts().last());
}

// Each section of the file by its name.
std::map<std::string, std::string> sectionsOf(const std::string& file)
{
    std::map<std::string, std::string> sections;
    std::istringstream lines(readFile(file));
    for (std::string line; std::getline(lines, line);) {
        if (line.size() > 2 && line.front() == '[') {
            const std::string name = line.substr(1, line.find(']') - 1);
            sections[name] = sectionText(file, name);
        }
    }
    return sections;
}

// However a row is chosen, the fields are its own; Modify and Delete act on
// that row's section alone, and on none while the chosen row has no section
// to show.
TEST_F(FlashConfigPage, TheFieldsFollowTheChosenRowAndModifyAndDeleteActOnItsSectionAlone)
{
    QTreeWidget& list = *m_page->list();
    const auto id = [&] { return m_page->GetDlgItemText(CFlashConfigPage::IDC_FLASH_ID).toStdString(); };
    const auto key = [&](Qt::Key pressed) { QTest::keyClick(list.viewport(), pressed); };
    list.setFocus();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.topLevelItem(0)).center());
    EXPECT_EQ("AAAA", id());
    const struct {
        std::function<void()> choose;
        const char* shown;
    } moves[] = {
        {[&] { key(Qt::Key_Down); }, "AAAA"},  // NOPART has no section to show
        {[&] { key(Qt::Key_Down); }, "ECD35195"},
        {[&] { key(Qt::Key_Home); }, "AAAA"},
        {[&] { key(Qt::Key_End); }, "ECD35195"},
        {[&] { QTest::keyClicks(list.viewport(), "a"); }, "AAAA"},
    };
    for (const auto& move : moves) {
        move.choose();
        EXPECT_EQ(move.shown, id()) << list.currentItem()->text(1).toStdString();
    }
    EXPECT_EQ("another", m_page->GetDlgItemText(CFlashConfigPage::IDC_MODEL));
    EXPECT_TRUE(m_boxes->texts().isEmpty()) << m_boxes->texts().join(" | ").toStdString();

    // On NOPART the fields are AAAA's: nothing is modified or deleted.
    const std::map<std::string, std::string> before = sectionsOf(m_file);
    key(Qt::Key_Down);
    m_boxes->setAnswer(mfc::IDYES);
    m_page->OnClickedModify();
    EXPECT_EQ(QStringList{"Message: Invalid Flash Chip!"}, m_boxes->texts());
    EXPECT_EQ(before, sectionsOf(m_file));

    // On the last row by the keys: its section changes, no other.
    key(Qt::Key_End);
    m_page->SetDlgItemText(CFlashConfigPage::IDC_MODEL, "RENAMED-DEMO");
    m_page->SetDlgItemText(1222, "2048");
    m_page->OnClickedModify();
    std::map<std::string, std::string> after = sectionsOf(m_file);
    EXPECT_NE(std::string::npos, after["ECD35195"].find("PartNumber=RENAMED-DEMO\n"));
    EXPECT_NE(std::string::npos, after["ECD35195"].find("\nBusWidth=16\n"));
    EXPECT_NE(std::string::npos, after["ECD35195"].find("\nBlockPerChip=2048\n"));
    after.erase("ECD35195");
    std::map<std::string, std::string> others = before;
    others.erase("ECD35195");
    EXPECT_EQ(others, after);
    EXPECT_EQ(QStringList({"another|AAAA", "NONE|NOPART", "RENAMED-DEMO|ECD35195"}), rows());

    // Another chip's id is not taken over.
    m_boxes->clear();
    const std::map<std::string, std::string> kept = sectionsOf(m_file);
    m_page->SetDlgItemText(CFlashConfigPage::IDC_FLASH_ID, "aaaa");
    m_page->OnClickedModify();
    EXPECT_EQ(QStringList{"Message: Flash ID Is In The List Already!"}, m_boxes->texts());
    EXPECT_EQ(kept, sectionsOf(m_file));

    // Delete after Home takes AAAA's section, no other.
    key(Qt::Key_Home);
    m_page->OnClickedDelete();
    std::map<std::string, std::string> left = kept;
    left.erase("AAAA");
    EXPECT_EQ(left, sectionsOf(m_file));
    EXPECT_EQ(QStringList({"NONE|NOPART", "RENAMED-DEMO|ECD35195"}), rows());
    m_boxes->setAnswer(0);
}

// A value a control cannot show (a type past the list, a bus width other
// than 8 or 16, a switch other than 0 or 1, shown or hidden) is named as
// its row is shown, and written back as the file holds it while the
// operator leaves its control alone; changed, as he set it.
TEST_F(FlashConfigPage, ValuesTheControlsCannotShowAreNamedAndKept)
{
    std::ofstream(m_file) << "[ECD35195]\nPartNumber=ODD-VALUES\nFlashType=5\nBusWidth=0\nDualDie=2\n"
                             "PhysicalCopyBack=3\nBlockPerChip=0x400\n";
    m_page = std::make_unique<CFlashConfigPage>();
    m_page->show();
    selectRow("ECD35195");
    test_support::waitOnGui([] { return true; });
    EXPECT_EQ(m_boxes->texts().join(" | ").toStdString(),
              "These values cannot be shown whole, each is kept as read unless you change it:\n"
              "FlashType: The field can not show the value 5\n"
              "BusWidth: The field can not show the value 0\n"
              "DualDie: The field can not show the value 2");
    EXPECT_EQ("1024", m_page->GetDlgItemText(1222));

    m_boxes->clear();
    m_page->OnClickedModify();
    const std::string kept = sectionText(m_file, "ECD35195");
    for (const char* line : {"\nFlashType=5\n", "\nBusWidth=0\n", "\nDualDie=2\n", "\nPhysicalCopyBack=3\n",
                             "\nBlockPerChip=0x400\n"}) {
        EXPECT_NE(std::string::npos, kept.find(line)) << line << kept;
    }

    // Changed, a control's value is written as it shows.
    static_cast<QComboBox*>(m_page->GetDlgItem(1237))->setCurrentIndex(0);
    static_cast<QCheckBox*>(m_page->GetDlgItem(1269))->setChecked(false);
    m_page->OnClickedModify();
    const std::string changed = sectionText(m_file, "ECD35195");
    for (const char* line : {"\nFlashType=0\n", "\nDualDie=0\n", "\nBusWidth=0\n", "\nPhysicalCopyBack=3\n"}) {
        EXPECT_NE(std::string::npos, changed.find(line)) << line << changed;
    }
}

// A chip's section as people leave it (numbers in other forms, keys in
// other letter cases, a comment behind a number, keys left out, CRLF):
// Modify writes what the operator changed alone, its line keeping all but
// the value.
TEST_F(FlashConfigPage, ModifyWritesTheChangedValuesAlone)
{
    const std::string table =
        "[ECD35195]\r\n  partnumber = \"OLD-MODEL\" \r\nSpeed=0X2222\r\ncolumncycle=02\r\n"
        "PagePerBlock=64 ; pages\r\nEraseTimes=-1\r\nBlockPerChip=+1024\r\nSectorPerPage=04\r\nBusWidth=0x10\r\n"
        "\r\n[AAAA]\r\nPartNumber=another\r\n";
    std::ofstream(m_file, std::ios::binary) << table;
    m_page = std::make_unique<CFlashConfigPage>();
    m_page->show();
    selectRow("ECD35195");
    test_support::FileWrites writes(m_file);
    typeInto(CFlashConfigPage::IDC_MODEL, "NEW-MODEL");
    m_page->OnClickedModify();
    EXPECT_EQ("Message:FLASH Information Update Success!", m_boxes->texts().last());
    std::string expected = table;
    expected.replace(expected.find("OLD-MODEL"), 9, "NEW-MODEL");
    EXPECT_EQ(expected, readFile(m_file));

    typeInto(1223, "128");
    typeInto(1227, "0x10");
    m_page->OnClickedModify();
    expected.replace(expected.find("=64 ;"), 3, "=128");
    expected.replace(expected.find("0X2222"), 6, "0x10");
    EXPECT_EQ(expected, readFile(m_file));

    // A chip of its part number alone: the bus width it lacks (0, which its
    // switch cannot show) is not added either.
    selectRow("AAAA");
    m_page->OnClickedModify();
    EXPECT_EQ(expected, readFile(m_file));
    EXPECT_EQ(2, writes.take());
}

TEST_F(FlashConfigPage, AnAddedChipIdentifiesADeviceWithItsId)
{
    typeFreshChip();
    m_page->OnClickedAdd();
    bridge_test::Station station(1, schema::FUNCTION_FACTORY);
    station.showPage();
    station.plug(0, "added-chip", {{"Device.FlashId", "ECDA1095"}});
    // The port shows the device ready before it records the identity, capacity last.
    ASSERT_TRUE(test_support::waitOnGui([&] {
        return station.record(0).getState() == usb::UI_READY && station.record(0).getCapacityMb() != 0;
    })) << station.progressText(0).toStdString();
    EXPECT_EQ("TEST-CHIP", station.record(0).getPartNumber());
    EXPECT_EQ(2, station.record(0).getCapacityMb());
}

}  // namespace
