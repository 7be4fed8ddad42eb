#include "schema/device/ConfigInfo.h"

#include <cmath>
#include <vector>

#include "core/Sector.h"
#include "schema/base/Assert.h"
#include "schema/base/DeviceCode.h"
#include "schema/base/Log.h"
#include "schema/base/Mutex.h"
#include "schema/base/SystemInfo.h"
#include "schema/base/UsbConfiguration.h"
#include "schema/device/DeviceRecords.h"
#include "schema/device/Mp3Config.h"

namespace Tessor::schema {

namespace {

// A partition scaled down to this or less is not worth laying out.
const uint32_t MIN_PARTITION = 12288;

// The forced flash model is applied on the window's thread and read by the
// device threads during identification.
struct FlashModelStatics {
    Threads::Mutex lock;
    std::string model;
    int chipsPerDisk = 1;
    bool dualChannel = false;
};

// Never destroyed: a device thread may still read it while the process exits.
FlashModelStatics& statics()
{
    static FlashModelStatics* const s = new FlashModelStatics();
    return *s;
}

// capacity x ratio as a sector count, whatever the ratio holds.
uint32_t scaled(uint32_t capacity, double ratio, double& product)
{
    product = static_cast<double>(capacity) * ratio;
    if (!(product > 0.0)) {
        return 0;
    }
    if (product >= 4294967295.0) {
        return 0xFFFFFFFFu;
    }
    return static_cast<uint32_t>(product);
}

using Parts = std::vector<Sptr<PartInfo>>;

// "Rational" partitions on a device: a CD-ROM partition keeps its size, the
// others share the device's sectors (a first CD-ROM partition is taken off
// first); none asked is one of them all. False when a CD-ROM partition does
// not fit.
bool shareOut(Parts& parts, int deviceSectors)
{
    if (parts.empty()) {
        parts.push_back(Sptr<PartInfo>(new PartInfo(deviceSectors)));
        return true;
    }
    for (const Sptr<PartInfo>& part : parts) {
        if (part->getDiskType() == DISK_CDROM && part->getCapacity() >= static_cast<unsigned long>(deviceSectors)) {
            return false;
        }
    }
    const int count = static_cast<int>(parts.size());
    const bool firstIsCdrom = parts[0]->getDiskType() == DISK_CDROM;
    const int share = firstIsCdrom
                          ? (count > 1 ? (deviceSectors - static_cast<int>(parts[0]->getCapacity())) / (count - 1) : 0)
                          : deviceSectors / count;
    for (const Sptr<PartInfo>& part : parts) {
        if (part->getDiskType() != DISK_CDROM) {
            part->setCapacity(static_cast<unsigned long>(share));
        }
    }
    return true;
}

// What the sizes asked are scaled by and laid within.
struct FitFrame {
    int policy = CAPACITY_RATIONAL;
    // Sectors the partitions are laid within.
    int sectors = 0;
    // Sectors the sizes asked refer to; none keeps the sizes.
    int realCapacity = 0;
    // Sectors the partitions are laid within from the first on.
    int available = 0;
    bool proportional = false;
    double ratio = 1.0;
};

FitFrame frameOf(int policy, int realCapacity, int configCapacity, int sectors)
{
    FitFrame frame;
    frame.policy = policy;
    frame.sectors = sectors;
    frame.realCapacity = realCapacity;
    if (policy == CAPACITY_RATIONAL && configCapacity > 0) {
        if (configCapacity < sectors) {
            frame.sectors = configCapacity;
        } else if (configCapacity > sectors) {
            frame.realCapacity = sectors;
        }
    }
    if (frame.realCapacity > 0) {
        frame.ratio = static_cast<double>(frame.sectors) / frame.realCapacity;
    } else {
        CPLOG(3, "Real capacity of the settings is %d, partitions keep their sizes", frame.realCapacity);
    }
    frame.available = configCapacity != 0 ? configCapacity : frame.sectors;
    frame.proportional = policy == CAPACITY_RATIONAL &&
                         (UsbConfiguration::instance()->getChipSet() == CHIPSET_6706 ||
                          configCapacity <= frame.realCapacity);
    CPLOG(7, "update ConfigInfo with real capacity of %d(%dMB) : ration = %f", frame.sectors,
          frame.sectors / SECTORS_PER_MB, frame.ratio);
    return frame;
}

bool keepsSizes(const FitFrame& frame)
{
    return frame.realCapacity <= 0;
}

// After a CD-ROM partition, which keeps its size, the others share what the
// sizes asked leave beside it.
void scaleAfterCdrom(FitFrame& frame, uint32_t cdrom)
{
    if (keepsSizes(frame)) {
        return;
    }
    const double rest = static_cast<double>(frame.realCapacity) - cdrom;
    if (rest > 0.0) {
        frame.ratio = (static_cast<double>(frame.sectors) - cdrom) / rest;
    } else {
        CPLOG(3, "CD-ROM partition of %u sectors fills the real capacity of %d", cdrom, frame.realCapacity);
        frame.ratio = 0.0;
    }
}

// A partition scaled by the frame's ratio; false when it is too small to lay out.
bool scaleInto(PartInfo& part, const FitFrame& frame, int index)
{
    double product = 0.0;
    const uint32_t capacity = scaled(static_cast<uint32_t>(part.getCapacity()), frame.ratio, product);
    part.setCapacity(capacity);
    CPLOG(7, "Propotional Capacity %dMB of Partition %d(%f)", static_cast<int>(capacity / SECTORS_PER_MB), index,
          product);
    return keepsSizes(frame) || capacity > MIN_PARTITION;
}

// Partitions laid one after the other from the first: each keeps its size
// while it fits, the last takes the rest (the encrypted first one does when
// there is one), and the first that does not fit takes what is left, when
// that is worth laying out, and ends the layout.
class FromTheFirst {
public:
    FromTheFirst(const FitFrame& frame, bool firstEncrypted, int count)
        : m_available(frame.available), m_firstEncrypted(firstEncrypted), m_count(count)
    {
    }

    // False once the layout ends.
    bool lay(const Sptr<PartInfo>& part, int index, Parts& laid)
    {
        const uint32_t capacity = static_cast<uint32_t>(part->getCapacity());
        const long long left = this->left();
        CPLOG(7, "Left Capacity %lldMB of Partition %d", left / SECTORS_PER_MB, index);
        // An exact fit is a fit; where nothing is left, nothing fits.
        if (left > 0 && left >= static_cast<long long>(static_cast<int>(capacity))) {
            if (index == m_count - 1) {
                takeTheRest(part, left - capacity, laid);
            }
            laid.push_back(part);
            m_used += part->getCapacity();
            return true;
        }
        if (left > static_cast<long long>(MIN_PARTITION)) {
            part->setCapacity(static_cast<uint32_t>(left));
            laid.push_back(part);
        } else {
            CPLOG(4, "Left Capacity %lldMB of Partition %d is too small, so ignore this partition",
                  left / SECTORS_PER_MB, index);
        }
        return false;
    }

    void add(uint32_t capacity) { m_used += capacity; }
    long long left() const { return m_available - m_used; }

private:
    void takeTheRest(const Sptr<PartInfo>& last, long long rest, Parts& laid) const
    {
        if (m_firstEncrypted && m_count >= 2) {
            laid.front()->setCapacity(laid.front()->getCapacity() + static_cast<uint32_t>(rest));
        } else {
            last->setCapacity(last->getCapacity() + static_cast<uint32_t>(rest));
        }
    }

    long long m_available;
    bool m_firstEncrypted;
    int m_count;
    // Partition sizes come from the settings: their sum may pass 32 bits.
    long long m_used = 0;
};

// Why partition `index` is left out, kept for the first one only.
void noteLeftOut(std::string& leftOut, int index, const std::string& why)
{
    if (leftOut.empty()) {
        leftOut = "partition " + std::to_string(index) + " " + why;
        CPLOG(4, "%s", leftOut.c_str());
    }
}

std::string tooSmall(long long sectors, int of)
{
    return "would get " + std::to_string(sectors) + " of the " + std::to_string(of) +
           " sectors it is laid within, not more than the " + std::to_string(MIN_PARTITION) + " a partition needs";
}

Parts layPartitions(const Parts& asked, FitFrame frame, std::string& leftOut)
{
    Parts laid;
    const int count = static_cast<int>(asked.size());
    FromTheFirst fromTheFirst(frame, count > 0 && asked[0]->getIsEncrypted(), count);
    for (int i = 0; i < count; ++i) {
        Sptr<PartInfo> part(new PartInfo(asked[static_cast<size_t>(i)]));
        if (part->getDiskType() == DISK_CDROM) {
            scaleAfterCdrom(frame, static_cast<uint32_t>(part->getCapacity()));
            laid.push_back(part);
            fromTheFirst.add(static_cast<uint32_t>(part->getCapacity()));
        } else if (frame.proportional) {
            if (scaleInto(*part, frame, i)) {
                laid.push_back(part);
            } else {
                noteLeftOut(leftOut, i, tooSmall(static_cast<long long>(part->getCapacity()), frame.sectors));
            }
        } else {
            const size_t before = laid.size();
            const long long left = fromTheFirst.left();
            if (fromTheFirst.lay(part, i, laid)) {
                continue;
            }
            if (laid.size() == before) {
                noteLeftOut(leftOut, i, tooSmall(left, frame.available));
            } else if (i + 1 < count) {
                noteLeftOut(leftOut, i + 1, "would get none of the " + std::to_string(frame.available) +
                                                " sectors it is laid within: the partitions before it take them all");
            }
            break;
        }
    }
    return laid;
}

// Sectors beyond the device would silently lose what is written there.
bool liesWithin(const Parts& laid, int sectors)
{
    unsigned long long sum = 0;
    for (const Sptr<PartInfo>& part : laid) {
        sum += part->getCapacity();
    }
    if (sum > static_cast<unsigned long long>(sectors > 0 ? sectors : 0)) {
        CPLOG(3, "Partitions of %llu sectors are too large for the device's real capacity of %d sectors", sum,
              sectors);
        return false;
    }
    return true;
}

}  // namespace

ConfigInfo::ConfigInfo() : OwnedChildren("ConfigInfo")
{
    init();
}

ConfigInfo::ConfigInfo(const ConfigInfo* other) : ConfigInfo(*other) {}

ConfigInfo::ConfigInfo(const Sptr<ConfigInfo>& other) : ConfigInfo(*other) {}

ConfigInfo::~ConfigInfo() = default;

int ConfigInfo::init()
{
    setScanConfig(Sptr<ScanConfig>(new ScanConfig(nullptr, "DefaultScanConfig")));
    m_loginOp = 0;
    m_blockMode = false;
    m_newPassword.clear();
    m_password.clear();
    m_voltage = 2;
    m_dpfConfig = DeviceRecords::installed().newDpfConfig();
    m_mp3Config = Sptr<Mp3Config>(new Mp3Config("DefaultMp3Config"));
    return 0;
}

Sptr<DpfConfig> ConfigInfo::getDpfConfig() const
{
    return m_dpfConfig;
}

void ConfigInfo::setDpfConfig(const Sptr<DpfConfig>& v)
{
    m_dpfConfig = v;
}

Sptr<Mp3Config> ConfigInfo::getMp3Config() const
{
    return m_mp3Config;
}

void ConfigInfo::setMp3Config(const Sptr<Mp3Config>& v)
{
    m_mp3Config = v;
}

void ConfigInfo::refuse(const std::string& value, int code)
{
    CPLOG(3, "Run settings refused: %s", value.c_str());
    if (m_refusal.empty()) {
        m_refusal = value;
        m_refusalCode = code;
    }
}

void ConfigInfo::setCapacityPolicy(int policy)
{
    m_capacityPolicy = policy ? CAPACITY_BEGIN_IS_FIRST : CAPACITY_RATIONAL;
    CPLOG(7, "Capacity Polity : %d", m_capacityPolicy);
}

Sptr<PartInfo> ConfigInfo::getPartInfo(int index)
{
    Sptr<BaseData> child = getData(index);
    if (!child) {
        return Sptr<PartInfo>();
    }
    Sptr<PartInfo> part = child;
    TESSOR_ASSERT(part);
    return part;
}

void ConfigInfo::addPartInfo(const Sptr<PartInfo>& part)
{
    addData(part);
}

Sptr<ConfigInfo> ConfigInfo::fitToDevice(int deviceSectors) const
{
    return fitted(true, deviceSectors);
}

Sptr<ConfigInfo> ConfigInfo::update(int sectors) const
{
    return fitted(m_onDevice, sectors);
}

UnitLayout ConfigInfo::units(bool dummyAllowed, const std::string& loginIsoFile) const
{
    const auto refused = [](const std::string& why) {
        return UnitLayout::refused(DeviceResult::failure(DeviceCode::CAPACITY_TOO_SMALL, why));
    };
    if (!m_leftOut.empty()) {
        return refused(m_leftOut);
    }
    const std::vector<Sptr<PartInfo>> parts = partitions();
    if (parts.empty()) {
        return refused("no partition is laid out");
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        if (parts[i]->getCapacity() == 0) {
            return refused("partition " + std::to_string(i) + " has no sectors");
        }
    }
    return UnitLayout::of(parts, m_realCapacity, m_configCapacity, dummyAllowed, loginIsoFile);
}

DeviceResult ConfigInfo::laidOut() const
{
    const UsbConfiguration* station = UsbConfiguration::instance();
    return units(station->getChipSet() != CHIPSET_6706, station->getLoginIsoFile()).result();
}

Sptr<ConfigInfo> ConfigInfo::asked() const
{
    Sptr<ConfigInfo> asked(new ConfigInfo(*this));
    if (m_asked) {
        asked->takeChildrenOf(*m_asked);
        asked->m_realCapacity = m_asked->m_realCapacity;
    }
    asked->m_asked = Sptr<ConfigInfo>();
    asked->m_onDevice = false;
    asked->m_leftOut.clear();
    return asked;
}

std::vector<Sptr<PartInfo>> ConfigInfo::partitions() const
{
    std::vector<Sptr<PartInfo>> parts;
    for (const Sptr<BaseData>& child : m_children) {
        Sptr<PartInfo> part = child;
        TESSOR_ASSERT(part);
        parts.push_back(part);
    }
    return parts;
}

Sptr<ConfigInfo> ConfigInfo::fitted(bool onDevice, int sectors) const
{
    // Always from the sizes asked: a fit of fitted sizes to fewer sectors
    // would take from the later partitions what the one that took the rest
    // gained, and shares of more sectors than the device has, scaled down,
    // would fall below what a partition needs where shares of its own would not.
    const Sptr<ConfigInfo> asked = this->asked();
    std::vector<Sptr<PartInfo>> parts = asked->partitions();
    int realCapacity = asked->m_realCapacity;
    if (onDevice) {
        realCapacity = sectors;
        if (m_capacityPolicy == CAPACITY_RATIONAL && !shareOut(parts, sectors)) {
            CPLOG(3, "A CD-ROM partition does not fit the device's %d sectors", sectors);
            return Sptr<ConfigInfo>();
        }
    }
    const FitFrame frame = frameOf(m_capacityPolicy, realCapacity, m_configCapacity, sectors);
    Sptr<ConfigInfo> result(new ConfigInfo(*asked));
    result->clearData();
    for (const Sptr<PartInfo>& part : layPartitions(parts, frame, result->m_leftOut)) {
        result->addPartInfo(part);
    }
    result->m_realCapacity = frame.sectors;
    result->m_asked = asked;
    result->m_onDevice = onDevice;
    if (!liesWithin(result->partitions(), sectors)) {
        return Sptr<ConfigInfo>();
    }
    return result;
}

void ConfigInfo::debug()
{
    if (m_scanConfig.get()) {
        m_scanConfig.get()->debug();
    }
    for (int i = 0; i < getCount(); ++i) {
        getPartInfo(i)->debug();
    }
    SystemInfo::debug("\tSnMode \t: %d, \tSnLabel \t: %s\n", m_snMode, m_snLabel.c_str());
    SystemInfo::debug("\tVendorString \t: %s, \tVendorCode \t: %d\n", m_vendorString.c_str(), m_vendorCode);
    SystemInfo::debug("\tProductString \t: %s, \tProductCode \t: %d\n", m_productString.c_str(), m_productCode);
    SystemInfo::debug("\tPassword \t: %s; \tNew Password \t: %s; =t\n", m_password.empty() ? "" : "******",
                      m_newPassword.empty() ? "" : "******");
    SystemInfo::debug("\tRealCapacity \t: %d, \tConfigCapacity \t: %d\tCapacityPolicy : %s\n", m_realCapacity,
                      m_configCapacity, m_capacityPolicy == CAPACITY_BEGIN_IS_FIRST ? "BeginIsFirst" : "Rational");
    SystemInfo::debug("\tAutoStart \t: %s, \tLogin Op \t: %d\n", m_autoStart ? "YES" : "NO", m_loginOp);
    SystemInfo::debug("\tBlockMode \t: %s\n", m_blockMode ? "YES" : "NO");
    SystemInfo::debugOut("ConfigInfo Debug Info :");
}

void ConfigInfo::setFlashModel(const std::string& model)
{
    Threads::Lock guard(statics().lock);
    statics().model = model;
}

std::string ConfigInfo::getFlashModel()
{
    Threads::Lock guard(statics().lock);
    return statics().model;
}

void ConfigInfo::setChipsPerDisk(int chips)
{
    Threads::Lock guard(statics().lock);
    statics().chipsPerDisk = chips;
}

int ConfigInfo::getChipsPerDisk()
{
    Threads::Lock guard(statics().lock);
    return statics().chipsPerDisk;
}

void ConfigInfo::setDualChannel(bool dual)
{
    Threads::Lock guard(statics().lock);
    statics().dualChannel = dual;
}

bool ConfigInfo::checkDualChannel()
{
    Threads::Lock guard(statics().lock);
    return statics().dualChannel;
}

}  // namespace Tessor::schema
