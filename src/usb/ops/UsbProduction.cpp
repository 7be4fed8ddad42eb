/*
 * Wires the USB production station together: installUsbProduction registers the device records,
 * the table of operators for each device state, the settings-store factory and the device
 * manager's start steps. The operator table maps each state to a list of functions, each building
 * a fresh operator. The scan and error states get an ENTRY list as well as a PASS list. The three
 * start steps each return a DeviceResult. Photo-frame data is read only when photo-frame support
 * is configured, and the code factory's instance is deleted again when it fails to load.
 */
#include "usb/ops/UsbProduction.h"

#include <string>

#include "schema/base/Log.h"
#include "schema/base/UsbConfiguration.h"
#include "schema/device/UsbDeviceMgr.h"
#include "schema/dpf/DpfDataFactory.h"
#include "schema/state/DeviceStateType.h"
#include "schema/state/StateOperators.h"
#include "usb/cfg/CodeFactory.h"
#include "usb/cfg/UsbDeviceRecords.h"
#include "usb/ops/hFormat/UsbOpHfFormatAllPartitions.h"
#include "usb/ops/hFormat/UsbOpHfTestUDisk.h"
#include "usb/ops/hw/UsbOpHwEject.h"
#include "usb/ops/hw/UsbOpHwPlugin.h"
#include "usb/ops/hw/UsbOpHwRemove.h"
#include "usb/ops/init/UsbOpReadFlashId.h"
#include "usb/ops/init/UsbOpReadVersion.h"
#include "usb/ops/lFormat/UsbOpLfCreateBlockSet.h"
#include "usb/ops/lFormat/UsbOpLfCreateIndexMap.h"
#include "usb/ops/lFormat/UsbOpLfVerifyData.h"
#include "usb/ops/lFormat/UsbOpLfWriteData.h"
#include "usb/ops/scan/UsbOpScanAfterProcess.h"
#include "usb/ops/scan/UsbOpScanDetectSpeed.h"
#include "usb/ops/scan/UsbOpScanDetermineMode.h"
#include "usb/ops/scan/UsbOpScanDummyBitmap.h"
#include "usb/ops/scan/UsbOpScanPrepare.h"
#include "usb/ops/scan/UsbOpScanProcess.h"
#include "usb/ops/scan/UsbOpScanSaveBitmap.h"
#include "usb/ops/ui/UsbOpReportError.h"
#include "usb/ops/ui/UsbOpUiCancelProduct.h"
#include "usb/ops/ui/UsbOpUiEjectDisk.h"
#include "usb/ops/ui/UsbOpUiReleased.h"
#include "usb/ops/ui/UsbOpUiStartProduct.h"
#include "usb/profile/ProfileSettingsStore.h"
#include "usb/scan/SampleFactory.h"

namespace Tessor::usb {

namespace {

using schema::StateOperators;

// Builds a new operator of type Op on the heap and wraps it in Sptr; &make<Op> gives the function
// pointers the operator lists are made of.
template <typename Op>
Sptr<schema::StateStep> make()
{
    return Sptr<schema::StateStep>(new Op());
}

void installStateOperators()
{
    const auto entry = StateOperators::ENTRY;
    const auto pass = StateOperators::PASS;
    // UsbOpHwRemove and UsbOpUiReleased appear in every state's PASS list except the unplugged
    // one, which holds only the plug-in operator.
    StateOperators::set(schema::STATE_UNPLUG, pass, {&make<UsbOpHwPlugin>});
    // UsbOpReadVersion retypes its event as DEV_SIG_READ_FLASH_ID, the one type UsbOpReadFlashId
    // in this same list accepts.
    StateOperators::set(schema::STATE_INIT, pass,
                        {&make<UsbOpReadVersion>, &make<UsbOpReadFlashId>, &make<UsbOpHwRemove>,
                         &make<UsbOpUiReleased>, &make<UsbOpUiEjectDisk>});
    StateOperators::set(schema::STATE_WAIT, pass,
                        {&make<UsbOpHwPlugin>, &make<UsbOpHwRemove>, &make<UsbOpUiStartProduct>,
                         &make<UsbOpUiReleased>, &make<UsbOpUiEjectDisk>});
    StateOperators::set(schema::STATE_SCAN, entry, {&make<UsbOpScanPrepare>});
    StateOperators::set(schema::STATE_SCAN, pass,
                        {&make<UsbOpScanDetectSpeed>, &make<UsbOpScanDetermineMode>, &make<UsbOpScanProcess>,
                         &make<UsbOpScanAfterProcess>, &make<UsbOpScanDummyBitmap>, &make<UsbOpScanSaveBitmap>,
                         &make<UsbOpHwRemove>, &make<UsbOpUiCancelProduct>, &make<UsbOpUiReleased>});
    StateOperators::set(schema::STATE_LOW_FORMAT, pass,
                        {&make<UsbOpLfCreateBlockSet>, &make<UsbOpLfCreateIndexMap>, &make<UsbOpLfWriteData>,
                         &make<UsbOpLfVerifyData>, &make<UsbOpHwRemove>, &make<UsbOpUiCancelProduct>,
                         &make<UsbOpUiReleased>});
    // UsbOpHfTestUDisk retypes its event as DEV_SIG_FORMAT_ALL, the one type
    // UsbOpHfFormatAllPartitions in this same list accepts.
    StateOperators::set(schema::STATE_HIGH_FORMAT, pass,
                        {&make<UsbOpUiCancelProduct>, &make<UsbOpHwRemove>, &make<UsbOpUiReleased>,
                         &make<UsbOpHfTestUDisk>, &make<UsbOpHfFormatAllPartitions>});
    StateOperators::set(schema::STATE_BUILD_DPF, pass,
                        {&make<UsbOpHwRemove>, &make<UsbOpUiCancelProduct>, &make<UsbOpUiReleased>});
    StateOperators::set(schema::STATE_BUILD_OK, pass,
                        {&make<UsbOpHwRemove>, &make<UsbOpUiStartProduct>, &make<UsbOpUiReleased>,
                         &make<UsbOpUiEjectDisk>});
    StateOperators::set(schema::STATE_EJECT, pass,
                        {&make<UsbOpHwEject>, &make<UsbOpHwRemove>, &make<UsbOpUiReleased>, &make<UsbOpHwPlugin>});
    StateOperators::set(schema::STATE_ERROR, entry, {&make<UsbOpReportError>});
    StateOperators::set(schema::STATE_ERROR, pass,
                        {&make<UsbOpUiStartProduct>, &make<UsbOpHwRemove>, &make<UsbOpUiReleased>,
                         &make<UsbOpUiEjectDisk>});
}

// Only photo frames read the photo-frame pictures and fonts.
schema::DeviceResult startPhotoFrameData()
{
    // Without photo-frame support this step reads nothing and still succeeds.
    if (schema::UsbConfiguration::instance()->isDpfSupport()) {
        (void)schema::DpfDataFactory::instance()->init();  // always 0: it reads what the files hold
    }
    return schema::DeviceResult::success();
}

// A station needs its firmware images and its scan sample.
schema::DeviceResult startCodeFactory()
{
    // A failed load is logged with its code in hex, the factory instance is deleted, and the
    // failure is the step's result.
    schema::DeviceResult loaded = CodeFactory::init();
    if (!loaded.ok()) {
        CPLOG(3, "CodeFactory initialized fail : %#x", loaded.code());
        delete CodeFactory::instance();
    }
    return loaded;
}

// SampleFactory's own result is passed through unchanged.
schema::DeviceResult startSampleFactory() { return SampleFactory::init(); }

}  // namespace

void installUsbProduction()
{
    // A function-local static, so it is built once and the pointer given to install stays valid
    // until the program ends.
    static const UsbDeviceRecords records;
    schema::DeviceRecords::install(&records);
    installStateOperators();
    schema::SettingsStore::install(&ProfileSettingsStore::make);
    schema::UsbDeviceMgr::setStartSteps({&startPhotoFrameData, &startCodeFactory, &startSampleFactory});
}

}  // namespace Tessor::usb
