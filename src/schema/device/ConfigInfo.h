// The settings of one production run: serial numbers, USB identity,
// partitions asked or fitted to a device, scan settings and the photo-frame and
// MP3 configurations.
#pragma once

#include <string>
#include <vector>

#include "schema/base/DeviceResult.h"
#include "schema/base/Sptr.h"
#include "schema/base/OwnedSptr.h"
#include "schema/data/OwnedChildren.h"
#include "schema/device/PartInfo.h"
#include "schema/device/ScanConfig.h"
#include "schema/device/UnitLayout.h"

namespace Tessor::schema {

class DpfConfig;
class Mp3Config;
class uniSerialNO;

enum SN_MODE_T { SN_MODE_AUTO = 0, SN_MODE_FIXED = 1, SN_MODE_INCREMENT = 2 };
enum CAPACITY_POLICY_T { CAPACITY_RATIONAL = 0, CAPACITY_BEGIN_IS_FIRST = 1 };
typedef int LOGIN_OP_T;

// A copy, for one device or one fitting, has partitions and scan settings of
// its own and shares the photo-frame and MP3 configurations and the serial
// counter.
class ConfigInfo : public OwnedChildren<PartInfo> {
public:
    ConfigInfo();
    explicit ConfigInfo(const ConfigInfo* other);
    explicit ConfigInfo(const Sptr<ConfigInfo>& other);
    ConfigInfo(const ConfigInfo& other) = default;
    ConfigInfo& operator=(const ConfigInfo& other) = default;
    ~ConfigInfo() override;

    void debug() override;
    int init() override;

    int getSnMode() const { return m_snMode; }
    void setSnMode(int v) { m_snMode = v; }
    const std::string& getSerialNoLabel() const { return m_snLabel; }
    void setSerialNoLabel(const std::string& v) { m_snLabel = v; }
    // The station's serial counter, the one home of the start number (the
    // fixed mode's number too); none for settings no station handed it to.
    Sptr<uniSerialNO> getSerialNumbers() const { return m_serialNumbers; }
    void setSerialNumbers(const Sptr<uniSerialNO>& v) { m_serialNumbers = v; }
    const std::string& getVendorString() const { return m_vendorString; }
    void setVendorString(const std::string& v) { m_vendorString = v; }
    const std::string& getProductString() const { return m_productString; }
    void setProductString(const std::string& v) { m_productString = v; }
    int getVendorCode() const { return m_vendorCode; }
    void setVendorCode(int v) { m_vendorCode = v; }
    int getProductCode() const { return m_productCode; }
    void setProductCode(int v) { m_productCode = v; }
    const std::string& getPassword() const { return m_password; }
    void setPassword(const std::string& v) { m_password = v; }
    const std::string& getNewPassword() const { return m_newPassword; }
    void setNewPassword(const std::string& v) { m_newPassword = v; }
    int getLedStatus() const { return m_ledStatus; }
    void setLedStatus(int v) { m_ledStatus = v; }
    int getLedFreq() const { return m_ledFreq; }
    void setLedFreq(int v) { m_ledFreq = v; }
    bool checkAutoStart() const { return m_autoStart; }
    void setAutopStart(bool v) { m_autoStart = v; }
    int getCapacityPolicy() const { return m_capacityPolicy; }
    void setCapacityPolicy(int policy);
    int getRealCapacity() const { return m_realCapacity; }
    void setRealCapacity(int v) { m_realCapacity = v; }
    int getConfigCapacity() const { return m_configCapacity; }
    void setConfigCapacity(int v) { m_configCapacity = v; }
    LOGIN_OP_T getLoginOp() const { return m_loginOp; }
    void setLoginOp(LOGIN_OP_T v) { m_loginOp = v; }
    bool checkBlockMode() const { return m_blockMode; }
    void setBlockMode(bool v) { m_blockMode = v; }
    int getUserIsBind() const { return m_userBound; }
    void setUserIsBind(int v) { m_userBound = v; }
    int getVoltage() const { return m_voltage; }
    void setVoltage(int v) { m_voltage = v; }
    // The first value of the settings no device can be built with, named as
    // its profile gave it, and the device error it gives; empty when there
    // is none.
    const std::string& getRefusal() const { return m_refusal; }
    int getRefusalCode() const { return m_refusalCode; }
    void refuse(const std::string& value, int code);

    Sptr<ScanConfig> getScanConfig() const { return m_scanConfig.get(); }
    void setScanConfig(const Sptr<ScanConfig>& v) { m_scanConfig = OwnedSptr<ScanConfig>(v); }
    Sptr<DpfConfig> getDpfConfig() const;
    void setDpfConfig(const Sptr<DpfConfig>& v);
    Sptr<Mp3Config> getMp3Config() const;
    void setMp3Config(const Sptr<Mp3Config>& v);

    Sptr<PartInfo> getPartInfo(int index);
    void addPartInfo(const Sptr<PartInfo>& part);
    int getPartCount() { return getCount(); }

    // The settings a device of `deviceSectors` sectors starts with: the
    // partitions asked, "Rational" ones shared out over its sectors, fitted
    // to them. Empty when they cannot be laid within them.
    [[nodiscard]] Sptr<ConfigInfo> fitToDevice(int deviceSectors) const;
    // The partitions asked laid within `sectors` sectors, with the other
    // settings as they are now: for settings fitted to a device these are
    // the sectors it really has, which "Rational" partitions are shared out
    // over again; otherwise the sizes asked refer to their real capacity.
    // Empty when they cannot be.
    [[nodiscard]] Sptr<ConfigInfo> update(int sectors) const;
    using BaseData::update;
    // The units a device presents for these partitions, laid within the
    // real capacity (past it in dummy mode, which `dummyAllowed` permits),
    // or CAPACITY_TOO_SMALL naming the first partition asked that gets no
    // unit of its own: none is laid out, one the fit left out or without
    // sectors, one that does not fit beside an encrypted first partition's
    // login unit.
    [[nodiscard]] UnitLayout units(bool dummyAllowed, const std::string& loginIsoFile) const;
    // Success when a device of this station's chip set can be built with
    // these partitions; otherwise why not, as units() gives it.
    [[nodiscard]] DeviceResult laidOut() const;

    // Forced flash model for identification; applied from the settings page.
    static void setFlashModel(const std::string& model);
    static std::string getFlashModel();
    static void setChipsPerDisk(int chips);
    static int getChipsPerDisk();
    static void setDualChannel(bool dual);
    static bool checkDualChannel();

private:
    // The one writer of fitted partition sizes.
    [[nodiscard]] Sptr<ConfigInfo> fitted(bool onDevice, int sectors) const;
    // These settings with the partitions and real capacity asked.
    [[nodiscard]] Sptr<ConfigInfo> asked() const;
    std::vector<Sptr<PartInfo>> partitions() const;

    int m_snMode = 0;
    std::string m_snLabel;
    Sptr<uniSerialNO> m_serialNumbers;
    std::string m_vendorString;
    std::string m_productString;
    int m_vendorCode = 0;
    int m_productCode = 0;
    std::string m_password;
    std::string m_newPassword;
    int m_ledStatus = 0;
    int m_ledFreq = 0;
    bool m_autoStart = false;
    int m_capacityPolicy = CAPACITY_RATIONAL;
    int m_realCapacity = 0;
    int m_configCapacity = 0;
    OwnedSptr<ScanConfig> m_scanConfig;
    Sptr<DpfConfig> m_dpfConfig;
    Sptr<Mp3Config> m_mp3Config;
    LOGIN_OP_T m_loginOp = 0;
    bool m_blockMode = false;
    int m_userBound = 0;
    int m_voltage = 2;
    std::string m_refusal;
    int m_refusalCode = 0;
    // The settings asked that these are a fit of, never changed, and
    // whether they were fitted to a device; empty when these are no fit.
    Sptr<ConfigInfo> m_asked;
    bool m_onDevice = false;
    // The first partition asked that the fit left out, and why; empty when
    // it laid every one.
    std::string m_leftOut;
};

}  // namespace Tessor::schema
