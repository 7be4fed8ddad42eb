// A page that shows channels and edits the partitions of the run settings:
// up to three partitions, each a removable disk, a local disk or a CD-ROM
// with a size, a volume label, a folder or ISO image to copy and write
// protection; the first may be encrypted behind a login partition and be a
// boot disk. The derived page builds the controls under its own dialog ids
// and routes their notifications to the handlers here.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

#include "core/Sector.h"
#include "page/base/PageConfig.h"
#include "page/base/TextFields.h"
#include "page/base/ValueFields.h"

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QAbstractButton;

namespace Tessor::page {

class MavikChan;

// The dialog ids of one page's partition controls.
struct PartitionIds {
    int capacity;
    int count;
    int policy;
    int password;
    std::array<int, 3> partCapacity;
    std::array<int, 3> content;
    std::array<int, 3> volume;
    std::array<int, 3> contentLabel;
    int bootDisk;
    std::array<int, 3> writeProtect;
    std::array<int, 3> localDisk;
    std::array<int, 3> removable;
    std::array<int, 3> cdrom;
    int encrypt;
    std::array<int, 3> confirm;
    std::array<int, 3> browse;
};

class PageSetting : public PageConfig {
public:
    static constexpr int PARTITIONS = 3;
    // Sectors a login partition needs beyond its content.
    static constexpr int LOGIN_RESERVE = 0x1100;
    // Edits of the production-settings page that other pages lack.
    static constexpr int FIXED_CAPACITY_EDIT = 1074;
    static constexpr int POLICY_RATIONAL_RADIO = 1296;
    static constexpr int HIDDEN_BOX = 1307;
    static constexpr int PASSWORD_LABEL = 1145;

    PageSetting(const std::string& name, QWidget* parent = nullptr);

    // The values of the settings the page's controls cannot show as they
    // are, one line each with its key; the page names them as it opens.
    QStringList unshownLines() const;

    virtual MavikChan* getChannel(int index) = 0;
    // Writes the edited partitions into the run settings.
    virtual void commitPartInfo();

    void loadPartitions();
    void OnSelChangePartitionCount();
    void OnSelChangeCapacityPolicy();
    void OnSelChangeBootDisk();
    void OnClickedConfirmPartition() { (void)confirmPartitions(); }  // a refused size was shown
    // Splits the disk among the partitions as typed; false when a typed size
    // was refused (nothing changed then). What the checks of the split find
    // sets the error.
    [[nodiscard]] bool confirmPartitions();
    void OnClickedEncrypt();
    void OnClickedWriteProtect() { applyPasswordRule(); }
    // Partition `index` (0..2) becomes a CD-ROM, removable or local disk.
    void OnClickedCdrom(int index);
    void OnClickedRemovable(int index) { onClickedDisk(index, schema::DISK_REMOVABLE); }
    void OnClickedLocalDisk(int index) { onClickedDisk(index, schema::DISK_LOCAL); }
    void OnClickedBrowse(int index);
    // Says why the first volume label of the active partitions that the
    // code page or FAT cannot hold as given is refused, and sets the error;
    // true when all can be held.
    [[nodiscard]] bool acceptVolumeLabels();
    // The same for a content of the active partitions the code page cannot
    // write as given or that is not there: a folder, or a CD-ROM's image file.
    [[nodiscard]] bool acceptContents();

    // What a check found wrong since the last clearError.
    bool hasError() const { return m_error != 0; }
    void clearError() { m_error = 0; }
    int partitionSectors(int index) const { return m_partSectors[static_cast<size_t>(index)]; }
    int partitionKind(int index) const { return m_kinds[static_cast<size_t>(index)]; }
    int loginCapacity() const { return m_loginCapacity; }

protected:
    // The folder chooser of Browse; false when the operator cancels. The
    // path ends with "/".
    [[nodiscard]] virtual bool chooseFolder(const QString& start, QString* path);

    // Builds the partition controls under the page's ids and connects them
    // to the handlers; `volumeRules` adds the label limit and the password
    // rule of the write-protect boxes.
    QWidget* createPartitionControls(bool volumeRules);
    void setCapacityPolicy(int policy) { m_capacityPolicy = policy; }
    // Shows a plugged device's size as the disk's: a layout the operator
    // changes is laid within it, while the settings keep the real capacity
    // read until then.
    void showDiskSectors(int sectors);
    // Partitions without content need no room for it.
    void resetEmptyContentSizes();
    // The size in MB the operator typed into edit `id`, in sectors; none
    // once text that is no size a disk can have was refused with the range
    // (the kept size `keptSectors` shown again). `blank` is what an empty
    // edit stands for; none: refused too.
    [[nodiscard]] std::optional<int> takeSectors(int id, int keptSectors, const QString& label,
                                                 std::optional<int> blank = std::nullopt);

    // The disk's size and the active partitions' sizes typed, in sectors
    // (into `partitions` when given); false once one was refused with its
    // range. The disk's size is then the one committed.
    [[nodiscard]] bool takeCapacities(std::array<int, PARTITIONS>* partitions = nullptr);

    PartitionIds m_ids{};
    // The text edits showing the settings' texts.
    TextFields m_texts;
    // The controls showing the settings' numbers.
    ValueFields m_values;

private:
    QLineEdit* edit(int id) const;
    QComboBox* combo(int id) const;
    QAbstractButton* button(int id) const;
    bool isChecked(int id) const;
    void setChecked(int id, bool checked);
    // The size in edit `id`, MB typed, in sectors; 0 for text that is no size.
    int editSectors(int id) const;
    void setMb(int id, int sectors);
    // "PartitionN " and the locale text of `field` of partition `index`.
    static QString partitionFieldLabel(int index, const char* field);
    // "PartitionN Capacity:" of partition `index`, in the window's language.
    static QString partitionCapacityLabel(int index);
    int selectedCount() const;
    void selectCount(int count);
    void message(const char* key);
    // The partition checks' message of a size that is not positive.
    void sizeMessage(const char* english);
    QString workDir() const;

    // Which of the profile's partitions each group shows.
    void placePartitions();
    // What group `index` shows: the run's partition, or what the profile
    // holds for the unset one of its place (the first group's too, when no
    // partition is set).
    Sptr<schema::PartInfo> shownPartition(int index) const;
    void loadPartition(int index);
    // Whether a control the partitions' sizes follow was changed since the
    // page was filled.
    bool sizesChanged() const;
    void onClickedDisk(int index, int kind);
    void enablePartition(int index, bool enable);
    void checkKind(int index, int kind);
    void applyPasswordRule();
    void fillPassword();
    [[nodiscard]] bool setupLoginPartition();
    bool anyDeviceBusy();
    // Sectors still needed for partition 1's content.
    int neededSectors() const;

    QGroupBox* createPartitionGroup(int index, bool volumeRules);

    int m_cdImageSectors = 0;
    QString m_loginContent;
    QString m_isoPath;
    int m_loginCapacity = 0;
    std::array<int, 3> m_folderSectors{};
    int m_bootType = 0;
    std::array<int, 3> m_kinds{};
    std::array<QButtonGroup*, 3> m_kindGroups{};
    int m_encrypt = 0;
    // Each partition's encryption as read.
    std::array<bool, 3> m_partEncrypted{};
    // What partitions past the count and their encryption hold, named as
    // the page opens.
    QStringList m_idleLines;
    std::array<int, 3> m_partSectors{};
    // The profile's partition (the n of its keys) each group shows: those
    // set first, in their order, as the run uses them.
    std::array<int, 3> m_places{0, 1, 2};
    int m_capacityPolicy = 0;
    int m_totalSectors = 0;
    int m_partCount = 1;
    // The settings loaded hold partitions.
    bool m_partitionsRead = false;
    int m_error = 0;
};

}  // namespace Tessor::page
