/*
 * Runs the partition part of a settings page: the disk's capacity, the partition count, capacity
 * policy, boot type, password and up to PARTITIONS partitions. Values move from the run settings
 * into controls found by id, respond to the operator's clicks and choices, are checked, and are
 * written back as fresh PartInfo entries. m_values and m_texts remember what each control showed
 * when filled, so an untouched field can be told from a changed one and a read value kept exactly.
 * m_places maps each shown partition to its profile index. createPartitionControls must run before
 * loadPartitions, since every lookup goes through the ids it registers, and commitPartInfo writes
 * under the holder's lock.
 */
#include "page/base/PageSetting.h"

#include <unistd.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <limits>
#include <optional>
#include <vector>

#include "page/base/CDlgGetPath.h"
#include "page/base/MavikChan.h"
#include "page/base/NumberEdit.h"
#include "page/base/PageHost.h"
#include "page/base/PortRecord.h"
#include "page/base/TextEdit.h"
#include "page/base/TextFields.h"
#include "platform/mfc/FileDialog.h"
#include "platform/mfc/MessageBox.h"
#include "core/CeilDivide.h"
#include "core/Sector.h"
#include "schema/base/Log.h"
#include "schema/base/UsbConfiguration.h"
#include "schema/data/BaseCmdData.h"
#include "schema/device/VolumeLabel.h"
#include "utils/AnsiText.h"
#include "utils/FileSizes.h"
#include "core/HostPath.h"
#include "utils/MavikLang.h"

namespace Tessor::page {

using schema::DISK_CDROM;
using schema::DISK_LOCAL;
using schema::DISK_REMOVABLE;
using utils::MavikLang;

namespace {

// Typed volume labels are cut at eleven bytes of a double-byte code page.
constexpr TypingRule VOLUME_RULE{11, nullptr, [](QChar c) { return c.unicode() > 0x100 ? 2 : 1; }};
// Login content is looked for under the work directory: this image for a CD-ROM first partition,
// otherwise one of the two folders picked by configuration version 300 or 310.
constexpr char LOGIN_ISO[] = "\\releases\\fileSystems\\iso\\Login.iso";
constexpr char LOGIN_FOLDER_V30[] = "\\releases\\fileSystems\\kelvo_v30";
constexpr char LOGIN_FOLDER_V31[] = "\\releases\\fileSystems\\kelvo_v31";

// Whole sectors holding `bytes`; none when they do not fit a signed 32-bit count.
std::optional<int> sectorsOf(uint64_t bytes)
{
    // ceilDivide rounds up, so SECTOR_BYTES + 1 bytes take two sectors and zero bytes take none.
    constexpr uint64_t SECTOR = SECTOR_BYTES;
    const uint64_t sectors = ceilDivide(bytes, SECTOR);
    // A count past INT_MAX gives no value rather than a wrapped negative size.
    if (sectors > static_cast<uint64_t>(std::numeric_limits<int>::max())) {
        return std::nullopt;
    }
    return static_cast<int>(sectors);
}

}  // namespace

PageSetting::PageSetting(const std::string& name, QWidget* parent) : PageConfig(name, parent) {}

// These accessors return null when the id names no control or a control of another type, since
// qobject_cast yields null in both cases; callers check before use.
QLineEdit* PageSetting::edit(int id) const { return qobject_cast<QLineEdit*>(GetDlgItem(id)); }

QComboBox* PageSetting::combo(int id) const { return qobject_cast<QComboBox*>(GetDlgItem(id)); }

QAbstractButton* PageSetting::button(int id) const { return qobject_cast<QAbstractButton*>(GetDlgItem(id)); }

bool PageSetting::isChecked(int id) const
{
    // A missing control reads as unchecked, and setChecked below does nothing for one.
    QAbstractButton* box = button(id);
    return box != nullptr && box->isChecked();
}

void PageSetting::setChecked(int id, bool checked)
{
    if (QAbstractButton* box = button(id)) {
        box->setChecked(checked);
    }
}

namespace {

// The sizes in MB a partition or a disk can have: their sectors fit a signed 32-bit count.
const NumberRange MEGABYTES{0, std::numeric_limits<int>::max() / SECTORS_PER_MB};

}  // namespace

int PageSetting::editSectors(int id) const
{
    const std::optional<int64_t> megabytes = parseNumber(GetDlgItemText(id));
    const bool size = megabytes && *megabytes >= MEGABYTES.minimum && *megabytes <= MEGABYTES.maximum;
    // MEGABYTES.maximum is INT_MAX / SECTORS_PER_MB, so the product always fits an int. Text that
    // does not parse, or a value out of range, gives 0, so 0 means both "zero typed" and
    // "unusable".
    return size ? static_cast<int>(*megabytes) * SECTORS_PER_MB : 0;
}

// Precedence: an untouched filled value, then the blank default when one is given and the text is
// blank, then a validated typed number in MB. On refusal the edit is reset to keptSectors and no
// value is returned.
std::optional<int> PageSetting::takeSectors(int id, int keptSectors, const QString& label, std::optional<int> blank)
{
    // A size shown as it was read is the size read, in sectors.
    if (QLineEdit* shown = edit(id); shown != nullptr && m_values.showsFilled(shown)) {
        // Returning the stored count keeps sizes that are not whole MB, which the MB text would
        // have truncated.
        return static_cast<int>(m_values.valueOr(shown, 0));
    }
    if (blank && GetDlgItemText(id).trimmed().isEmpty()) {
        return blank;
    }
    if (const std::optional<int64_t> megabytes = takeNumber(*this, id, MEGABYTES, label)) {
        return static_cast<int>(*megabytes) * SECTORS_PER_MB;
    }
    // The edit goes back to the last good size, so a refused entry does not stay on screen.
    setMb(id, keptSectors);
    return std::nullopt;
}

// Only the selected partitions are read; the others stay 0 in the result. Any refusal returns
// false before m_totalSectors or *partitions change, so both are updated only when the disk and
// every selected partition are taken.
bool PageSetting::takeCapacities(std::array<int, PARTITIONS>* partitions)
{
    const std::optional<int> total = takeSectors(m_ids.capacity, m_totalSectors, MavikLang::text("Capacity:"));
    if (!total) {
        return false;
    }
    std::array<int, PARTITIONS> taken{};
    const int count = selectedCount();
    for (int i = 0; i < count; ++i) {
        const auto at = static_cast<size_t>(i);
        // An empty size is the page's own for a partition it sizes: one not
        // loaded, or a CD-ROM's, which its image sizes.
        const std::optional<int> sectors =
            takeSectors(m_ids.partCapacity[at], m_partSectors[at], partitionCapacityLabel(i), 0);
        if (!sectors) {
            return false;
        }
        taken[at] = *sectors;
    }
    m_totalSectors = *total;
    if (partitions != nullptr) {
        *partitions = taken;
    }
    return true;
}

QString PageSetting::partitionFieldLabel(int index, const char* field)
{
    // Index 0 with "Volume:" gives the translation of "Partition1", a space, and the translation
    // of "Volume:".
    return MavikLang::text(QString("Partition%1").arg(index + 1)) + " " + MavikLang::text(field);
}

QString PageSetting::partitionCapacityLabel(int index) { return partitionFieldLabel(index, "Capacity:"); }

// Integer division drops a partial MB: 3 * SECTORS_PER_MB - 1 sectors show as 2.
void PageSetting::setMb(int id, int sectors) { SetDlgItemText(id, QString::number(sectors / SECTORS_PER_MB)); }

void PageSetting::showDiskSectors(int sectors)
{
    setMb(m_ids.capacity, sectors);
    m_values.shownByPage(edit(m_ids.capacity));
}

int PageSetting::selectedCount() const
{
    QComboBox* box = combo(m_ids.count);
    // A missing combo counts as 1; non-numeric text gives toInt's 0, which the range check below
    // also turns into 1.
    const int count = box != nullptr ? box->currentText().toInt() : 1;
    CPLOG(7, "index = %d", count);
    return count >= 1 && count <= PARTITIONS ? count : 1;
}

void PageSetting::selectCount(int count)
{
    if (QComboBox* box = combo(m_ids.count)) {
        // The items are "1", "2", "3" in that order, so count n sits at index n - 1.
        box->setCurrentIndex(count - 1);
    }
}

void PageSetting::message(const char* key)
{
    // m_error is set before the box is shown, so a caller can see that a failure was reported.
    m_error = 1;
    mfc::AfxMessageBox(MavikLang::text(key));
}

void PageSetting::sizeMessage(const char* english)
{
    // A locale file's key cannot hold the "=" of these texts: the other
    // languages say what they mean.
    message(MavikLang::language() == utils::LANG_ENGLISH ? english
                                                          : "Message: Capacity Is Invalid ,Please Setting Over Again!");
}

// Without a holder the work directory is empty, so paths built from it are relative.
QString PageSetting::workDir() const { return holder != nullptr ? QString::fromStdString(holder->getWorkDir()) : QString(); }

// Needs holder and m_runSettings set, as reloadScanConfig does. placePartitions must run before
// any shownPartition call, and the boot type before the per-partition loads, which may override
// the first partition's controls.
void PageSetting::loadPartitions()
{
    m_totalSectors = m_runSettings->getRealCapacity();
    m_values.fill(edit(m_ids.capacity), m_totalSectors, "realCapacity", Digits::DECIMAL, SECTORS_PER_MB);
    fillPassword();
    applyPasswordRule();

    if (QComboBox* box = combo(m_ids.count)) {
        box->clear();
        box->addItems({"1", "2", "3"});
        // m_partitionsRead records whether the settings held any partition, which
        // confirmPartitions uses to keep read sizes. The clamp turns 0 active partitions into a
        // count of 1 and 5 into 3.
        m_partitionsRead = holder->getActivePartitions() > 0;
        m_partCount = std::clamp(holder->getActivePartitions(), 1, PARTITIONS);
        m_values.fill(box, m_partCount - 1, "Partition Count");
    }

    m_capacityPolicy = m_runSettings->getCapacityPolicy();
    SetDlgItemText(POLICY_RATIONAL_RADIO, MavikLang::text("Rational"));
    SetDlgItemText(POLICY_RATIONAL_RADIO + 1, MavikLang::text("First Priority"));
    // The two policy radios have consecutive ids, so policy 0 checks POLICY_RATIONAL_RADIO and
    // policy 1 the one after it.
    setChecked(POLICY_RATIONAL_RADIO + m_capacityPolicy, true);
    if (QComboBox* box = combo(m_ids.policy)) {
        m_values.fill(box, m_capacityPolicy, "capacityPolicy");
    }

    placePartitions();
    if (QComboBox* box = combo(m_ids.bootDisk)) {
        box->clear();
        box->addItems({MavikLang::text("Not Support"), MavikLang::text("ZIP32")});
        m_values.fill(box, shownPartition(0)->getBootType(), "BootType");
    }
    // Run once here so the first partition's kind and encrypt controls match the boot type just
    // filled.
    OnSelChangeBootDisk();

    // Count 1 disables partition 1, and through enablePartition partition 2 as well; count 2
    // enables 1 and disables 2; count 3 enables both.
    enablePartition(1, m_partCount >= 2);
    if (m_partCount >= 2) {
        enablePartition(2, m_partCount == 3);
    }

    applyPasswordRule();
    // Cleared first because every loadPartition appends to it; lines from settings loaded earlier
    // must not remain.
    m_idleLines.clear();
    for (int i = 0; i < PARTITIONS; ++i) {
        loadPartition(i);
    }
}

// Example: two active partitions with profile indexes 2 and 0 give places {2, 0, 1}. An
// out-of-range or repeated index throws the list away, which gives {0, 1, 2}. The result always
// has exactly PARTITIONS distinct entries, filling m_places.
void PageSetting::placePartitions()
{
    // The partitions set where their profile holds them, then the others in
    // the profile's order.
    std::vector<int> places;
    for (int i = 0; i < holder->getActivePartitions() && i < PARTITIONS; ++i) {
        const int place = m_runSettings->getPartInfo(i)->getProfileIndex();
        if (place < 0 || place >= PARTITIONS || std::find(places.begin(), places.end(), place) != places.end()) {
            places.clear();
            break;
        }
        places.push_back(place);
    }
    for (int place = 0; place < PARTITIONS; ++place) {
        if (std::find(places.begin(), places.end(), place) == places.end()) {
            places.push_back(place);
        }
    }
    std::copy(places.begin(), places.end(), m_places.begin());
}

Sptr<schema::PartInfo> PageSetting::shownPartition(int index) const
{
    Sptr<schema::PartInfo> part;
    // Active partitions come from the run settings by shown index. The rest come from the holder's
    // idle partition at the mapped profile place. A missing entry becomes an empty PartInfo of
    // size 0, so this never returns null.
    if (index < holder->getActivePartitions()) {
        part = m_runSettings->getPartInfo(index);
    } else {
        part = holder->idlePartition(m_places[static_cast<size_t>(index)]);
    }
    return part ? part : Sptr<schema::PartInfo>(new schema::PartInfo(0));
}

void PageSetting::loadPartition(int index)
{
    const auto at = static_cast<size_t>(index);
    const int place = m_places[at];
    const std::string n = std::to_string(place);
    // A partition past the count keeps what its profile holds, shown greyed.
    const bool set = index < m_partCount;
    const Sptr<schema::PartInfo> part = shownPartition(index);
    if (index == 0) {
        // Quiet first: a box left checked by the settings loaded before
        // must not ask for login content.
        m_values.fill(button(m_ids.encrypt), 0, "PtnEncrypt" + n);
        m_encrypt = 0;
    }
    // m_kinds tracks each shown partition's kind; the click handlers and confirmPartitions read it
    // instead of the radios.
    m_kinds[at] = part->getDiskType();
    if (m_kinds[at] == DISK_CDROM) {
        // m_isoPath keeps the image path of the last CD-ROM partition loaded; the CD-ROM and
        // encrypt handlers show it again later.
        m_isoPath = utils::fromAnsi(part->getCopyPath());
        if (index == 0) {
            // OnClickedCdrom(0) sets up the first partition's CD-ROM controls and blanks its
            // capacity edit. The capacity fill below comes after it, so the read size is still
            // shown.
            OnClickedCdrom(0);
        }
    }
    m_values.fill(m_kindGroups[at], m_kinds[at], "PtnType" + n);
    SetDlgItemText(m_ids.contentLabel[at], MavikLang::text(m_kinds[at] == DISK_CDROM ? "ISO File:" : "Directory:"));
    // Partitions past the count get 0 sectors, though their controls still show the profile's
    // values.
    m_partSectors[at] = set ? static_cast<int>(part->getCapacity()) : 0;
    m_values.fill(edit(m_ids.partCapacity[at]), m_partSectors[at], "PtnCapacity" + n, Digits::DECIMAL,
                  SECTORS_PER_MB);
    // The label text is filled within VolumeLabel::BYTES.
    m_texts.fill(edit(m_ids.volume[at]), part->getVolumeLabel(), "VolumeLabel" + n, schema::VolumeLabel::BYTES);
    m_texts.fill(edit(m_ids.content[at]), part->getCopyPath(), "CopyPath" + n);
    m_values.fill(button(m_ids.writeProtect[at]), part->getWriteProtected(), "PtnWrProtect" + n);
    m_partEncrypted[at] = part->getIsEncrypted();
    if (index == 0) {
        m_values.fill(button(m_ids.encrypt), part->getIsEncrypted(), "PtnEncrypt" + n);
        m_encrypt = part->getIsEncrypted() ? 1 : 0;
        if (QAbstractButton* hidden = button(HIDDEN_BOX)) {
            m_values.fill(hidden, part->getHide(), "PtnHid0");
        }
    } else if (set && part->getIsEncrypted() != m_partEncrypted[0]) {
        // One box stands for every partition's encryption.
        m_idleLines << fieldMessage(QString("PtnEncrypt%1=%2").arg(place).arg(part->getIsEncrypted()),
                                    MavikLang::text("The value differs from what Encrypt shows!"));
    }
    // A shown index differing from its profile place means placePartitions moved this entry; the
    // capacity line records that.
    if (set && place != index) {
        m_idleLines << fieldMessage(QString("PtnCapacity%1=%2").arg(place).arg(part->getCapacity()),
                                    MavikLang::text("The partition is used in the place of an unset partition before it!"));
    }
    // For an unset partition, only values that differ from the defaults (removable kind, empty
    // texts, flags off, boot type 0) are listed. This keeps in m_idleLines what no enabled control
    // shows.
    if (!set) {
        const std::pair<QString, bool> held[] = {
            {QString("PtnType%1=%2").arg(place).arg(part->getDiskType()), part->getDiskType() != DISK_REMOVABLE},
            {QString("VolumeLabel%1=%2").arg(place).arg(utils::fromAnsi(part->getVolumeLabel())),
             !part->getVolumeLabel().empty()},
            {QString("CopyPath%1=%2").arg(place).arg(utils::fromAnsi(part->getCopyPath())), !part->getCopyPath().empty()},
            {QString("PtnWrProtect%1=1").arg(place), part->getWriteProtected()},
            {QString("PtnEncrypt%1=1").arg(place), part->getIsEncrypted()},
            {QString("BootType=%1").arg(part->getBootType()), part->getBootType() != 0},
            {QString("PtnHid0=1"), part->getHide()},
        };
        for (const auto& [line, holds] : held) {
            if (holds) {
                m_idleLines << fieldMessage(line, MavikLang::text("The partition is not set, its value is kept!"));
            }
        }
    }
}

// Lines come in this order: text fields, then value fields, then the idle-partition lines from
// loadPartition.
QStringList PageSetting::unshownLines() const { return m_texts.unshownLines() + m_values.unshownLines() + m_idleLines; }

void PageSetting::checkKind(int index, int kind)
{
    const auto at = static_cast<size_t>(index);
    // Any kind other than CD-ROM or local disk checks the removable radio.
    const int radio = kind == DISK_CDROM ? m_ids.cdrom[at] : kind == DISK_LOCAL ? m_ids.localDisk[at] : m_ids.removable[at];
    setChecked(radio, true);
}

void PageSetting::enablePartition(int index, bool enable)
{
    const auto at = static_cast<size_t>(index);
    for (int id : {m_ids.cdrom[at], m_ids.removable[at], m_ids.localDisk[at], m_ids.writeProtect[at],
                   m_ids.partCapacity[at], m_ids.volume[at], m_ids.content[at], m_ids.confirm[at],
                   m_ids.browse[at]}) {
        EnableDlgItem(id, enable);
    }
    // Enabling restores the edit from m_partSectors. Disabling partition 1 also disables partition
    // 2 and shows "0" for partition 1. Disabling partition 2 alone leaves its text.
    if (enable) {
        setMb(m_ids.partCapacity[at], m_partSectors[at]);
    } else if (index == 1) {
        enablePartition(2, false);
        SetDlgItemText(m_ids.partCapacity[at], "0");
    }
}

void PageSetting::OnSelChangePartitionCount()
{
    int count = selectedCount();
    // selectCount changes the box without the activated signal, so reading the count again is
    // needed.
    if (count == 3 && isChecked(m_ids.encrypt)) {
        // An encrypted disk has at most two partitions.
        selectCount(2);
        count = selectedCount();
    }
    // Partitions past the count keep what they show, greyed, for when the
    // count takes them again.
    m_partCount = count;
    if (count == 1) {
        enablePartition(1, false);
    } else {
        enablePartition(1, true);
        enablePartition(2, count == 3);
    }
    // Ends by confirming, so the sizes are recomputed for the new count at once.
    OnClickedConfirmPartition();
}

void PageSetting::OnSelChangeCapacityPolicy()
{
    if (QComboBox* box = combo(m_ids.policy)) {
        // currentIndex is -1 for an empty box; max keeps the policy at 0.
        m_capacityPolicy = std::max(0, box->currentIndex());
    }
}

void PageSetting::OnSelChangeBootDisk()
{
    // A missing boot combo reads as 0.
    m_bootType = static_cast<int>(m_values.valueOr(combo(m_ids.bootDisk), 0));
    // Type 0 frees the first partition's kind radios and encryption. Types 1 and 2 force a
    // removable, unencrypted, unprotected first partition with no content. Any other value forces
    // a local disk without touching encryption.
    if (m_bootType == 0) {
        for (int id : {m_ids.cdrom[0], m_ids.removable[0], m_ids.localDisk[0], m_ids.encrypt}) {
            EnableDlgItem(id, true);
        }
    } else if (m_bootType == 1 || m_bootType == 2) {
        m_kinds[0] = DISK_REMOVABLE;
        checkKind(0, DISK_REMOVABLE);
        for (int id : {m_ids.cdrom[0], m_ids.localDisk[0], m_ids.encrypt}) {
            EnableDlgItem(id, false);
        }
        setChecked(m_ids.encrypt, false);
        m_encrypt = 0;
        setChecked(m_ids.writeProtect[0], false);
        SetDlgItemText(m_ids.content[0], QString());
    } else {
        m_kinds[0] = DISK_LOCAL;
        checkKind(0, DISK_LOCAL);
        EnableDlgItem(m_ids.cdrom[0], false);
        EnableDlgItem(m_ids.removable[0], false);
    }
}

void PageSetting::OnClickedCdrom(int index)
{
    const auto at = static_cast<size_t>(index);
    // For later partitions a repeated click does nothing. The first switch turns write protection
    // on, saves the typed size in m_partSectors and blanks the edit.
    if (index != 0) {
        if (m_kinds[at] == DISK_CDROM) {
            return;
        }
        m_kinds[at] = DISK_CDROM;
        setChecked(m_ids.writeProtect[at], true);
        SetDlgItemText(m_ids.contentLabel[at], MavikLang::text("ISO File:"));
        SetDlgItemText(m_ids.content[at], m_isoPath);
        m_partSectors[at] = editSectors(m_ids.partCapacity[at]);
        EnableDlgItem(m_ids.browse[at], true);
        SetDlgItemText(m_ids.partCapacity[at], QString());
        return;
    }
    // Unlike the other partitions, the first one runs this again even when it is already a CD-ROM,
    // as loadPartition relies on.
    m_kinds[0] = DISK_CDROM;
    setChecked(m_ids.writeProtect[0], false);
    SetDlgItemText(m_ids.contentLabel[0], MavikLang::text("ISO File:"));
    if (!isChecked(m_ids.encrypt)) {
        SetDlgItemText(m_ids.content[0], m_isoPath);
        // The size is saved so that onClickedDisk can show it again when the partition becomes a
        // disk.
        m_partSectors[0] = editSectors(m_ids.partCapacity[0]);
    } else {
        // When encrypted, the login image takes the content field instead of m_isoPath.
        if (editSectors(m_ids.partCapacity[0]) == 0) {
            message("Message: Capacity Is Invalid ,Please Setting Over Again!");
        }
        (void)setupLoginPartition();  // missing login content was shown; Apply refuses it
    }
    // A CD-ROM first partition is left with no boot type, no encryption and no password;
    // onClickedDisk enables boot and encryption again.
    EnableDlgItem(m_ids.bootDisk, false);
    setChecked(m_ids.encrypt, false);
    m_encrypt = 0;
    EnableDlgItem(m_ids.encrypt, false);
    SetDlgItemText(m_ids.password, QString());
    EnableDlgItem(m_ids.password, false);
    EnableDlgItem(m_ids.browse[0], true);
    // A CD-ROM partition takes its size from the image when confirmed.
    SetDlgItemText(m_ids.partCapacity[0], QString());
}

void PageSetting::onClickedDisk(int index, int kind)
{
    const auto at = static_cast<size_t>(index);
    // Only the first partition returns early for a repeated kind; a later one still has its
    // content cleared.
    if (index == 0 && m_kinds[0] == kind) {
        return;
    }
    m_kinds[at] = kind;
    setChecked(m_ids.writeProtect[at], false);
    SetDlgItemText(m_ids.contentLabel[at], MavikLang::text("Directory:"));
    SetDlgItemText(m_ids.content[at], QString());
    if (index != 0) {
        return;
    }
    // With encryption on, the login content for the new kind replaces the cleared content field.
    if (isChecked(m_ids.encrypt)) {
        if (editSectors(m_ids.partCapacity[0]) == 0) {
            message("Message: Capacity Is Invalid ,Please Setting Over Again!");
        }
        (void)setupLoginPartition();  // missing login content was shown; Apply refuses it
    }
    // Restores the size saved by OnClickedCdrom, and undoes its disabling of boot type and
    // encryption.
    setMb(m_ids.partCapacity[0], m_partSectors[0]);
    EnableDlgItem(m_ids.bootDisk, true);
    EnableDlgItem(m_ids.encrypt, true);
}

void PageSetting::OnClickedEncrypt()
{
    m_encrypt = isChecked(m_ids.encrypt) ? 1 : 0;
    // While encrypted the first partition's content is the login content, so browsing is off.
    EnableDlgItem(m_ids.browse[0], m_encrypt == 0);
    if (m_encrypt != 0) {
        EnableDlgItem(m_ids.password, true);
        // Encryption allows at most two partitions, so a count of 3 drops to 2 and the dependent
        // controls follow.
        if (selectedCount() == 3) {
            selectCount(2);
            OnSelChangePartitionCount();
        }
    } else {
        setChecked(m_ids.writeProtect[0], false);
        // Unchecking restores the operator's content: the ISO path and, when one was browsed, the
        // image's size; or the first partition's copy path from the run settings.
        if (m_kinds[0] == DISK_CDROM) {
            SetDlgItemText(m_ids.content[0], m_isoPath);
            setMb(m_ids.partCapacity[0], m_cdImageSectors > 0 ? m_cdImageSectors : m_partSectors[0]);
        } else {
            Sptr<schema::PartInfo> first = m_runSettings->getPartInfo(0);
            if (first) {
                m_texts.fill(edit(m_ids.content[0]), first->getCopyPath(), "CopyPath" + std::to_string(m_places[0]));
            } else {
                SetDlgItemText(m_ids.content[0], QString());
            }
            setMb(m_ids.partCapacity[0], m_partSectors[0]);
        }
        SetDlgItemText(m_ids.password, QString());
        EnableDlgItem(m_ids.password, false);
    }
    // Without login content the box is unchecked again and browsing restored, so the page never
    // stays encrypted without it.
    if (m_encrypt != 0 && !setupLoginPartition()) {
        setChecked(m_ids.encrypt, false);
        m_encrypt = 0;
        EnableDlgItem(m_ids.browse[0], true);
    }
    applyPasswordRule();
}

bool PageSetting::setupLoginPartition()
{
    const QString work = workDir();
    QString content;
    std::optional<int> sectors;
    // file_size and is_directory with an error_code report failure through ec and do not throw. A
    // missing file, a missing folder, or a version other than 300 or 310 leaves sectors empty.
    if (m_kinds[0] == DISK_CDROM) {
        content = work + LOGIN_ISO;
        std::error_code ec;
        const uintmax_t bytes = std::filesystem::file_size(HostPath::toHost(utils::toAnsi(content)), ec);
        if (!ec) {
            sectors = sectorsOf(bytes);
        }
    } else {
        const int version = schema::UsbConfiguration::instance()->getVersion().getVersion();
        const char* folder = version == 300 ? LOGIN_FOLDER_V30 : version == 310 ? LOGIN_FOLDER_V31 : nullptr;
        if (folder != nullptr) {
            content = work + folder;
            std::error_code ec;
            if (std::filesystem::is_directory(HostPath::toHost(utils::toAnsi(content)), ec)) {
                sectors = sectorsOf(utils::getFolderSize(utils::toAnsi(content)));
            }
        }
    }
    // Also refuses a size where adding LOGIN_RESERVE would pass INT_MAX.
    if (!sectors || *sectors > std::numeric_limits<int>::max() - LOGIN_RESERVE) {
        CPLOG(3, "No login content for version %d at %s", schema::UsbConfiguration::instance()->getVersion().getVersion(),
              utils::toAnsi(content).c_str());
        message("Message: Login Content Is Missing!");
        return false;
    }
    // m_loginCapacity includes LOGIN_RESERVE; neededSectors returns it while encrypted.
    m_loginCapacity = *sectors + LOGIN_RESERVE;
    m_loginContent = content;
    SetDlgItemText(m_ids.content[0], m_loginContent);
    return true;
}

void PageSetting::applyPasswordRule()
{
    const bool encrypted = isChecked(m_ids.encrypt);
    // The password edit is enabled only while the encrypt box is checked.
    EnableDlgItem(m_ids.password, encrypted);
    if (!encrypted) {
        return;
    }
    // An empty password is refilled from the run settings, when they exist.
    if (GetDlgItemText(m_ids.password).isEmpty() && m_runSettings) {
        fillPassword();
    }
}

void PageSetting::fillPassword()
{
    if (QLineEdit* password = edit(m_ids.password)) {
        m_texts.fill(password, m_runSettings->getPassword(), "Password");
    }
}

bool PageSetting::acceptVolumeLabels()
{
    using Fault = schema::VolumeLabel::Fault;
    // Only the selected partitions are checked.
    for (int i = 0; i < selectedCount(); ++i) {
        const int id = m_ids.volume[static_cast<size_t>(i)];
        // A label shown as it was read is kept as it was read.
        if (!m_texts.changed(edit(id))) {
            continue;
        }
        // acceptText checks the typed text, with VolumeLabel::BYTES as its limit, before any fault
        // is looked at.
        if (!acceptText(*this, id, partitionFieldLabel(i, "Volume:"), schema::VolumeLabel::BYTES)) {
            m_error = 1;
            return false;
        }
        const schema::VolumeLabel label(utils::toAnsi(GetDlgItemText(id)));
        QString why;
        switch (label.fault()) {
        // A text the code page writes whole without a control character was taken above.
        case Fault::NONE:
        case Fault::NOT_CODE_PAGE:
        case Fault::CONTROL_CHARACTER: continue;
        case Fault::LEADING_BLANK: why = MavikLang::text("Volume label can not start with a blank!"); break;
        case Fault::FORBIDDEN_CHARACTER:
            why = QString("%1 %2").arg(MavikLang::text("Volume label can not hold the character"),
                                       QChar::fromLatin1(label.forbidden()));
            break;
        }
        m_error = 1;
        // Example: a leading blank on the second partition shows the translated "Partition", then
        // "2: " and the reason.
        mfc::AfxMessageBox(QString("%1%2: %3").arg(MavikLang::text("Partition")).arg(i + 1).arg(why));
        return false;
    }
    return true;
}

bool PageSetting::acceptContents()
{
    for (int i = 0; i < selectedCount(); ++i) {
        const auto at = static_cast<size_t>(i);
        const QString content = GetDlgItemText(m_ids.content[at]);
        // An empty content means nothing is copied to that partition, so it is not checked.
        if (content.isEmpty()) {
            continue;
        }
        const bool image = m_kinds[at] == DISK_CDROM;
        QLineEdit* shown = edit(m_ids.content[at]);
        // Only changed text goes through acceptText, but every non-empty content must still exist
        // below, even one read unchanged.
        if (m_texts.changed(shown) &&
            !acceptText(*this, m_ids.content[at], partitionFieldLabel(i, image ? "ISO File:" : "Directory:"))) {
            m_error = 1;
            return false;
        }
        // Typed by hand or gone since it was chosen: every device would
        // fail copying it.
        std::error_code ec;
        const std::filesystem::path path = HostPath::toHost(m_texts.bytes(shown));
        // A CD-ROM partition needs a regular file and any other kind a directory. An error in ec
        // counts as not found.
        if (image ? std::filesystem::is_regular_file(path, ec) : std::filesystem::is_directory(path, ec)) {
            continue;
        }
        m_error = 1;
        mfc::AfxMessageBox(QString("%1%2: %3 %4")
                               .arg(MavikLang::text("Partition"))
                               .arg(i + 1)
                               .arg(MavikLang::text(image ? "Can not find cdrom iso file!"
                                                          : "Message: Directory Does Not Exist!"),
                                    content));
        return false;
    }
    return true;
}

bool PageSetting::anyDeviceBusy()
{
    // Without a UI manager no port is checked, so nothing counts as busy.
    const int count = uiMgr != nullptr ? uiMgr->getCount() : 0;
    for (int i = 0; i < count; ++i) {
        MavikChan* channel = getChannel(i);
        // A channel or device that is missing counts as idle.
        if (channel != nullptr && channel->device != nullptr && channel->device->isBusy()) {
            return true;
        }
    }
    return false;
}

bool PageSetting::chooseFolder(const QString& start, QString* path)
{
    CDlgGetPath dialog(this);
    dialog.setPath(start);
    // On cancel *path is left as it was.
    if (dialog.DoModal() != mfc::IDOK) {
        return false;
    }
    *path = dialog.getPath();
    return true;
}

void PageSetting::OnClickedBrowse(int index)
{
    const auto at = static_cast<size_t>(index);
    // Refused while any port is busy.
    if (anyDeviceBusy()) {
        message("Dangerous!This action will change the work directory!");
        return;
    }
    // The disk capacity is validated first: its MB value caps what may be chosen, and 0 means no
    // known size.
    const std::optional<int> capacity = takeSectors(m_ids.capacity, m_totalSectors, MavikLang::text("Capacity:"));
    if (!capacity) {
        return;
    }
    int limit = *capacity / SECTORS_PER_MB;
    QString path;
    if (m_kinds[at] == DISK_CDROM) {
        path = mfc::fileDialogService()->openFile(MavikLang::text("CDROM Image File(*.iso)|*.iso||"), ".iso");
        if (!path.isEmpty()) {
            // The limit in MB goes to getFileSectorCount; a result of 0 or less, or one past
            // INT_MAX, is refused.
            const int64_t sectors = utils::getFileSectorCount(utils::toAnsi(path), static_cast<uint32_t>(std::max(0, limit)));
            // Refused alike: an image that cannot be read, one over the
            // disk, one whose count passes a signed 32-bit size.
            if (sectors <= 0 || sectors > std::numeric_limits<int>::max()) {
                message("Message: CDROM Image File Is Too Big!");
            } else {
                m_cdImageSectors = static_cast<int>(sectors);
                m_isoPath = path;
                setMb(m_ids.partCapacity[at], m_cdImageSectors);
                SetDlgItemText(m_ids.content[at], path);
            }
        }
    } else if (chooseFolder(workDir(), &path)) {
        const std::optional<int> sectors = sectorsOf(utils::getFolderSize(utils::toAnsi(path)));
        // With no disk size known, the folder's own size becomes the limit, so it always fits.
        // Example: a 4096 MB disk refuses a 5000 MB folder.
        if (sectors && limit == 0) {
            limit = *sectors / SECTORS_PER_MB;
        }
        if (!sectors || *sectors / SECTORS_PER_MB > limit) {
            message("Message: Directory Is Oversize!");
        } else {
            m_folderSectors[at] = *sectors;
            // The chosen path is shown with its last character dropped.
            SetDlgItemText(m_ids.content[at], path.chopped(1));
        }
    }
    // After either dialog the holder's work folder is made current again; a failure is only
    // logged.
    if (holder != nullptr && !holder->getWorkDir().empty() && ::chdir(holder->getWorkDir().c_str()) != 0) {
        CPLOG(3, "The work folder %s cannot be made current again", holder->getWorkDir().c_str());
    }
}

void PageSetting::resetEmptyContentSizes()
{
    for (size_t i = 0; i < PARTITIONS; ++i) {
        // An empty content field forgets its folder size, so neededSectors never counts a folder
        // no longer chosen.
        if (GetDlgItemText(m_ids.content[i]).isEmpty()) {
            m_folderSectors[i] = 0;
        }
    }
}

// While encrypted the first partition must hold the login content; otherwise it must hold the
// first chosen folder.
int PageSetting::neededSectors() const { return m_encrypt != 0 ? m_loginCapacity : m_folderSectors[0]; }

bool PageSetting::sizesChanged() const
{
    // A change in any of these controls forces confirmPartitions to recompute the layout instead
    // of keeping the read sizes.
    std::vector<const QObject*> controls = {edit(m_ids.capacity), combo(m_ids.count), button(m_ids.encrypt)};
    for (size_t i = 0; i < PARTITIONS; ++i) {
        controls.push_back(edit(m_ids.partCapacity[i]));
        controls.push_back(m_kindGroups[i]);
    }
    return std::any_of(controls.begin(), controls.end(), [this](const QObject* control) { return m_values.changed(control); });
}

bool PageSetting::confirmPartitions()
{
    // Settings without partitions have none to keep: the page lays them out
    // within the disk's size, when it knows one.
    if ((m_partitionsRead || editSectors(m_ids.capacity) <= 0) && !sizesChanged()) {
        // The sizes as read, however the edits show them.
        m_totalSectors = static_cast<int>(m_values.valueOr(edit(m_ids.capacity), 0));
        for (size_t i = 0; i < PARTITIONS; ++i) {
            const bool set = static_cast<int>(i) < m_partCount;
            m_partSectors[i] = set ? static_cast<int>(m_values.valueOr(edit(m_ids.partCapacity[i]), 0)) : 0;
        }
        return true;
    }
    std::array<int, PARTITIONS> typed{};
    if (!takeCapacities(&typed)) {
        return false;
    }
    const int total = m_totalSectors;
    int count = selectedCount();
    // Refused only for one non-CD-ROM partition with neither a disk size nor a typed size.
    if (count == 1 && total <= 0 && m_kinds[0] != DISK_CDROM && typed[0] <= 0) {
        // With the disk's size unknown the typed size is the partition's
        // only one: none would save a profile without its first partition.
        mfc::AfxMessageBox(rangeMessage({1, MEGABYTES.maximum}, partitionCapacityLabel(0)));
        setMb(m_ids.partCapacity[0], m_partSectors[0]);
        return false;
    }
    auto& part = m_partSectors;
    part = typed;
    m_encrypt = isChecked(m_ids.encrypt) ? 1 : 0;
    const bool firstCdrom = m_kinds[0] == DISK_CDROM;

    if (firstCdrom && m_encrypt == 0) {
        // An unencrypted CD-ROM first partition without an image or size is reported and its
        // content cleared. A browsed image's size then replaces whatever was typed.
        if (GetDlgItemText(m_ids.content[0]).isEmpty() || part[0] == 0) {
            m_error = 1;
            mfc::AfxMessageBox(QString("%1 %2%3")
                                   .arg(MavikLang::text("Load the ISO file in"), MavikLang::text("Partition"))
                                   .arg(1));
            SetDlgItemText(m_ids.content[0], QString());
        }
        if (m_cdImageSectors > 0) {
            part[0] = m_cdImageSectors;
        }
        setMb(m_ids.partCapacity[0], part[0]);
    }

    if (count == 1) {
        // A disk of no known size (none plugged, none typed) leaves the
        // partition as it was set: saving then keeps the stored layout.
        if (!firstCdrom && total > 0) {
            part[0] = total;
            if (total < neededSectors()) {
                message("Partition Capacity Is Too Small!");
                return true;
            }
        }
        part[1] = part[2] = 0;
        enablePartition(1, false);
    } else if (count == 2) {
        // Example: total 1000 with 300 typed first gives 300 and 700. Without a usable first size
        // the disk is halved: 1001 gives 500 and 500.
        if (part[0] > 0 && part[0] < total && (part[1] != 0 || firstCdrom)) {
            part[1] = total - part[0];
        } else {
            part[0] = part[1] = total / 2;
        }
        part[2] = 0;
        enablePartition(1, true);
        enablePartition(2, false);
        if (part[0] <= 0 || part[1] <= 0) {
            sizeMessage("(partSectors[0] <= 0) || (partSectors[1] <= 0)");
        }
    } else {
        // Examples with total 900 and 300 first: a second of 600 gives 300, 300, 300; 700
        // overflows and drops to two partitions, 300 and 600; 200 gives 300, 200, 400. Otherwise
        // thirds: 1000 gives 333, 333, 334.
        if (part[0] > 0 && part[0] < total && part[1] != 0 && (part[2] != 0 || firstCdrom)) {
            if (part[0] + part[1] == total) {
                part[1] = part[2] = (total - part[0]) / 2;
            } else if (part[0] + part[1] > total) {
                count = 2;
                selectCount(2);
                part[1] = total - part[0];
                part[2] = 0;
            } else {
                part[2] = total - part[0] - part[1];
            }
        } else {
            part[0] = part[1] = total / 3;
            part[2] = total - 2 * (total / 3);
        }
        // This size check is made only in the three-partition branch.
        if (part[0] < neededSectors()) {
            message("Partition Capacity Is Too Small!");
            return true;
        }
        // Partition 2 stays enabled only if the count was not cut to 2 above.
        enablePartition(2, count == 3);
        if (part[0] <= 0 || part[1] <= 0 || (count == 3 && part[2] <= 0)) {
            sizeMessage("(partSectors[0] <= 0) || (partSectors[1] <= 0) || (partSectors[2] <= 0)");
        }
    }
    // The final count and every edit are rewritten from the final sizes, including zeros for
    // unused partitions.
    m_partCount = count;
    for (size_t i = 0; i < PARTITIONS; ++i) {
        setMb(m_ids.partCapacity[i], part[i]);
    }
    applyPasswordRule();
    return true;
}

void PageSetting::commitPartInfo()
{
    // holder must be set; the run settings are changed only while its lock is held.
    Threads::Lock guard(*holder);
    m_runSettings->setCapacityPolicy(m_capacityPolicy);
    m_runSettings->setRealCapacity(m_totalSectors);
    // Taken by the page that has it; none on the others.
    QLineEdit* fixed = edit(FIXED_CAPACITY_EDIT);
    m_runSettings->setConfigCapacity(fixed != nullptr ? static_cast<int>(m_values.valueOr(fixed, 0)) : 0);
    // One box stands for every partition's encryption once changed.
    const bool encryptChanged = m_values.changed(button(m_ids.encrypt));
    // Old partitions are removed first, then one is added for each selected partition in order.
    // The first non-positive size ends the list, so later partitions are dropped.
    m_runSettings->clearData();
    const int count = selectedCount();
    for (int i = 0; i < count; ++i) {
        const auto at = static_cast<size_t>(i);
        if (m_partSectors[at] <= 0) {
            break;
        }
        Sptr<schema::PartInfo> part(new schema::PartInfo(m_partSectors[at]));
        part->setPartitionIndex(i);
        part->setProfileIndex(m_places[at]);
        part->setVolumeLabel(m_texts.bytes(edit(m_ids.volume[at])));
        part->setCopyPath(m_texts.bytes(edit(m_ids.content[at])));
        // Once the encrypt box has changed, every partition takes its state; otherwise each keeps
        // the encryption it was read with.
        part->setIsEncrypted(encryptChanged ? m_encrypt != 0 : m_partEncrypted[at]);
        part->setWriteProtected(m_values.valueOr(button(m_ids.writeProtect[at]), 0) != 0);
        part->setDiskType(m_kinds[at]);
        // Hiding and the boot type apply to the first partition only.
        part->setHide(i == 0 && button(HIDDEN_BOX) != nullptr && m_values.valueOr(button(HIDDEN_BOX), 0) != 0);
        part->setBootType(i == 0 ? m_bootType : 0);
        m_runSettings->addPartInfo(part);
    }
}

QGroupBox* PageSetting::createPartitionGroup(int index, bool volumeRules)
{
    const auto at = static_cast<size_t>(index);
    auto* group = new QGroupBox(MavikLang::text(QString("Partition%1").arg(index + 1)));
    auto* grid = new QGridLayout(group);
    auto* kinds = new QButtonGroup(group);
    auto* cdrom = new QRadioButton(MavikLang::text("CD-ROM"));
    auto* removable = new QRadioButton(MavikLang::text("Removable Disk"));
    auto* local = new QRadioButton(MavikLang::text("Local Disk"));
    // The button ids are the disk kinds, the same numbers loadPartition fills m_kindGroups with,
    // so filling a kind selects its radio.
    kinds->addButton(cdrom, DISK_CDROM);
    kinds->addButton(removable, DISK_REMOVABLE);
    kinds->addButton(local, DISK_LOCAL);
    m_kindGroups[at] = kinds;
    removable->setChecked(true);
    auto* protect = new QCheckBox(MavikLang::text("Write Protect"));
    auto* capacity = new QLineEdit;
    auto* volume = new QLineEdit;
    auto* content = new QLineEdit;
    auto* contentLabel = new QLabel(MavikLang::text("Directory:"));
    auto* browse = new QPushButton("...");
    auto* confirm = new QPushButton(MavikLang::text("Confirm"));
    grid->addWidget(new QLabel(MavikLang::text("Partition Type:")), 0, 0);
    grid->addWidget(cdrom, 0, 1);
    grid->addWidget(removable, 0, 2);
    grid->addWidget(local, 0, 3);
    grid->addWidget(protect, 0, 4);
    grid->addWidget(new QLabel(MavikLang::text("Capacity:")), 1, 0);
    grid->addWidget(capacity, 1, 1);
    grid->addWidget(new QLabel("MB"), 1, 2);
    grid->addWidget(new QLabel(MavikLang::text("Volume:")), 1, 3);
    grid->addWidget(volume, 1, 4);
    grid->addWidget(contentLabel, 2, 0);
    grid->addWidget(content, 2, 1, 1, 3);
    grid->addWidget(browse, 2, 4);
    grid->addWidget(confirm, 2, 5);
    addControl(m_ids.cdrom[at], cdrom);
    addControl(m_ids.removable[at], removable);
    addControl(m_ids.localDisk[at], local);
    addControl(m_ids.writeProtect[at], protect);
    addControl(m_ids.partCapacity[at], capacity);
    addControl(m_ids.volume[at], volume);
    addControl(m_ids.content[at], content);
    addControl(m_ids.contentLabel[at], contentLabel);
    addControl(m_ids.browse[at], browse);
    addControl(m_ids.confirm[at], confirm);
    // Each lambda captures its index, so one handler serves every partition's radios and browse
    // button.
    QObject::connect(cdrom, &QRadioButton::clicked, this, [this, index] { OnClickedCdrom(index); });
    QObject::connect(removable, &QRadioButton::clicked, this, [this, index] { OnClickedRemovable(index); });
    QObject::connect(local, &QRadioButton::clicked, this, [this, index] { OnClickedLocalDisk(index); });
    QObject::connect(browse, &QPushButton::clicked, this, [this, index] { OnClickedBrowse(index); });
    QObject::connect(confirm, &QPushButton::clicked, this, [this] { OnClickedConfirmPartition(); });
    // Only pages that ask for volume rules get the typing rule on the volume edit and the
    // write-protect handler.
    if (volumeRules) {
        m_texts.watch(volume, VOLUME_RULE);
        QObject::connect(protect, &QCheckBox::clicked, this, [this] { OnClickedWriteProtect(); });
    }
    // One encrypt box, in the first group, stands for every partition.
    if (index == 0) {
        auto* encrypt = new QCheckBox(MavikLang::text("Encrypt"));
        grid->addWidget(encrypt, 0, 5);
        addControl(m_ids.encrypt, encrypt);
        QObject::connect(encrypt, &QCheckBox::clicked, this, [this] { OnClickedEncrypt(); });
    }
    return group;
}

QWidget* PageSetting::createPartitionControls(bool volumeRules)
{
    auto* panel = new QWidget(this);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    auto* setting = new QGroupBox(MavikLang::text("Partition Setting"));
    auto* grid = new QGridLayout(setting);
    auto* capacity = new QLineEdit;
    auto* count = new QComboBox;
    auto* policy = new QComboBox;
    // The policy items are added here; the count and boot items are added by loadPartitions.
    policy->addItems({MavikLang::text("Rational"), MavikLang::text("First Priority")});
    auto* boot = new QComboBox;
    auto* password = new QLineEdit;
    grid->addWidget(new QLabel(MavikLang::text("Capacity:")), 0, 0);
    grid->addWidget(capacity, 0, 1);
    grid->addWidget(new QLabel("MB"), 0, 2);
    grid->addWidget(new QLabel(MavikLang::text("Partition Count:")), 0, 3);
    grid->addWidget(count, 0, 4);
    grid->addWidget(policy, 0, 5);
    grid->addWidget(new QLabel(MavikLang::text("Boot Disk:")), 1, 0);
    grid->addWidget(boot, 1, 1);
    auto* passwordLabel = new QLabel(MavikLang::text("Default Password:"));
    grid->addWidget(passwordLabel, 1, 3);
    grid->addWidget(password, 1, 4);
    addControl(PASSWORD_LABEL, passwordLabel);
    addControl(m_ids.capacity, capacity);
    addControl(m_ids.count, count);
    addControl(m_ids.policy, policy);
    addControl(m_ids.bootDisk, boot);
    addControl(m_ids.password, password);
    // activated fires only on the operator's choice, so the programmatic changes in selectCount
    // and loadPartitions do not re-enter these handlers.
    QObject::connect(count, &QComboBox::activated, this, [this] { OnSelChangePartitionCount(); });
    QObject::connect(policy, &QComboBox::activated, this, [this] { OnSelChangeCapacityPolicy(); });
    QObject::connect(boot, &QComboBox::activated, this, [this] { OnSelChangeBootDisk(); });
    column->addWidget(setting);
    for (int i = 0; i < PARTITIONS; ++i) {
        column->addWidget(createPartitionGroup(i, volumeRules));
    }
    return panel;
}

}  // namespace Tessor::page
