// The production-settings page of factory mode: flash selection, scan and
// format options, product strings, the serial-number scheme and the
// partitions of the next run. Apply gives every port a copy of the edited
// settings, Save also stores them as the defaults. It stands for the
// production page towards the UI manager, and its hot keys add and remove
// the flash-chip table page and the MP3 page.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "page/base/PageSetting.h"

class QBoxLayout;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLayout;
class QLineEdit;
class QRadioButton;

namespace Tessor::page {

class CFlashConfigPage;
class PageMp3Setting;
class PageProgress;

class PageUdisk : public PageSetting {
public:
    enum : int {
        IDD = 142,
        HOTKEY_FLASH_PAGE = 1001,
        HOTKEY_MP3_PAGE = 1002,
        IDC_MANUAL = 1094,
        IDC_FLASH_MODEL = 1040,
        IDC_CHIPS = 1076,
        IDC_SINGLE = 1006,
        IDC_DUAL = 1007,
        IDC_SCAN_LEVEL = 1036,
        IDC_ECC = 1038,
        IDC_SPEED = 1037,
        IDC_PRIORITY = 1092,
        IDC_JUMP_BLOCK = 1093,
        IDC_VOLTAGE = 2303,
        IDC_HALF_VOLUME = 1089,
        IDC_SCAN_TWICE = 1090,
        IDC_OPTIMIZE = 1091,
        IDC_VENDOR_CODE = 1039,
        IDC_PRODUCT_CODE = 1041,
        IDC_VENDOR_TEXT = 1042,
        IDC_PRODUCT_TEXT = 1043,
        IDC_LED_STATUS = 1044,
        IDC_LED_FREQUENCY = 1045,
        IDC_SN_AUTO = 1003,
        IDC_SN_FIX = 1004,
        IDC_SN_INC = 1005,
        IDC_SN_LABEL = 1046,
        IDC_SN_START = 1205,
        IDC_PASSWORD = 1182,
        IDC_BLOCK_MODE = 2010,
        IDC_AUTO_START = 1210,
        IDC_EXT_CODE = 1305,
        IDC_EXT_CODE_BROWSE = 1306,
        IDC_APPLY = 1088,
        IDC_SAVE = 1014,
        IDC_CANCEL = 1025,
    };
    // The external code image the MP3 players take, at most this many bytes.
    static constexpr qint64 EXT_CODE_LIMIT = 0x14000;

    // `production` is the production page, whose channels the ports show on.
    explicit PageUdisk(PageProgress* production, QWidget* parent = nullptr);
    ~PageUdisk() override;

    bool isInitialised() const override;
    MavikChan* getChannel(int index) override;

    // False when the settings were refused and nothing was handed out.
    [[nodiscard]] bool OnClickedApply();
    void OnClickedSave();
    void OnClickedExtCode();
    void OnClickedManualSelect();
    void OnSelChangeFlashModel();
    void OnSelChangeChips();
    void OnSelChangePriority();
    void OnHotKey(int id);
    // The plugged devices' flash and capacity shown again.
    bool OnSetActive() override;
    // Renders the photo-frame caption images in the language given (1
    // Chinese, 0 English) from the run's photo-frame settings.
    void buildMenuImages(int chinese);

    CFlashConfigPage* flashPage() const { return m_flashPage.get(); }
    PageMp3Setting* mp3Page() const { return m_mp3Page.get(); }

protected:
    bool OnInitDialog() override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    // Controls owned by the page, hidden ones too, until a layout places them.
    QComboBox* addCombo(int id, const QStringList& items);
    QLineEdit* addEdit(int id);
    QCheckBox* addCheck(int id, const QString& caption);
    QRadioButton* addRadio(int id, const QString& caption, QButtonGroup* group);
    QGroupBox* buildFlashGroup();
    QGroupBox* buildFormatGroup();
    // The product codes and texts, the serial scheme, the fixed capacity and
    // the external code image, with the hidden LED, block-mode, auto-start
    // and capacity-policy controls the settings still read.
    QGroupBox* buildProductGroup();
    QGroupBox* buildSerialGroup();
    QLayout* buildExternalCodeRow();
    // The partitions with the hidden-unit box beside them; no password here.
    void addPartitionRow(QBoxLayout* column);
    QLayout* buildButtonRow();
    void connectButtons();
    void connectLists();
    void connectEdits();
    void fillFlashInformation();
    // The plugged devices' part number (unless chosen by hand) and capacity.
    void showPluggedDevices(bool followModel);
    // True when the serial label and the product texts can be kept as given;
    // false once the first the profile or the device cannot hold was refused.
    [[nodiscard]] bool acceptTexts();
    QLineEdit* textEdit(int id) const;
    QComboBox* list(int id) const;
    // The value the list of `id` stands for; 0 for none.
    int listValue(int id) const;
    // The half-volume box follows the scan priority.
    void enableHalfVolume();
    // The code in edit `id`; none once refused with its range, `kept` shown again.
    [[nodiscard]] std::optional<int> takeCode(int id, int kept, const char* label);
    // The start number the operator typed since the page last showed one,
    // into `start`; false once refused with its range, the kept start shown again.
    [[nodiscard]] bool takeSerialStart(std::optional<uint32_t>* start);
    // The start number in its edit; none: the counter is used up.
    void showSerialStart(std::optional<uint32_t> number);
    // The number the station's counter hands out next; none when used up.
    std::optional<uint32_t> nextSerial() const;
    void setSerialMode(int mode);
    // The profile's block mode, named when it is on while the station locks
    // it: the run goes without it and the profile keeps it.
    QStringList lockedBlockMode() const;

    PageProgress* m_production;
    // The capacity in MB of each entry of the flash-model list.
    std::vector<int> m_capacities;
    std::unique_ptr<CFlashConfigPage> m_flashPage;
    std::unique_ptr<PageMp3Setting> m_mp3Page;
    // The start number edit holds the operator's typing, not a number shown.
    bool m_startTyped = false;
    QButtonGroup* m_serialModes = nullptr;
};

}  // namespace Tessor::page
