/*
 * Keeps a node's children in a shared vector and gives each child its position at insertion as its
 * index; getData and getNextData look children up by that index. Packing, update, finish and
 * per-child processing do nothing here and report success. runAll drives processEveryOne over the
 * children in order. checkSum writes an XOR seal into a buffer's last 32-bit word, and logData
 * clears the log text before myLog fills it.
 */
#include "schema/data/BaseData.h"

#include <cstdint>
#include <cstring>

#include "schema/base/Log.h"
#include "schema/data/BaseAddress.h"
#include "schema/data/DiskInfo.h"

namespace Tessor::schema {

BaseData::BaseData(const std::string& name) : ManagedObject(name) {}

BaseData::BaseData(UsbDevice* device, BaseManager* parent, const DiskInfoSource* disk, const std::string& name)
    : ManagedObject(parent, name), m_device(device)
{
    if (disk != nullptr) {
        m_diskInfo = disk->getDiskInfo();
    }
}

BaseData::BaseData(const BaseData& other)
    : ManagedObject(other),
      m_children(other.m_children),
      m_device(other.m_device),
      m_diskInfo(other.m_diskInfo),
      m_index(other.m_index),
      m_address(other.m_address)
{
    std::memcpy(m_logText, other.m_logText, sizeof(m_logText));
}

BaseData& BaseData::operator=(const BaseData& other) = default;

BaseData::~BaseData() = default;

int BaseData::serialize(void* /*out*/) { return 0; }

int BaseData::reverseSerialize(void* /*in*/) { return 0; }

DeviceResult BaseData::update(UsbDevice* /*device*/) { return DeviceResult::success(); }

DeviceResult BaseData::finish(UsbDevice* /*device*/) { return DeviceResult::success(); }

void BaseData::addData(Sptr<BaseData> child)
{
    // The index is the count before the push, so the first child gets 0; clearData does not reset
    // the indexes the children already hold.
    child->m_index = getCount();
    m_children.push_back(child);
}

Sptr<BaseData> BaseData::getData(int index)
{
    if (index < 0 || index >= getCount()) {
        return Sptr<BaseData>();
    }
    return m_children[static_cast<size_t>(index)];
}

uint32_t BaseData::sealOf(const unsigned char* buf, int len)
{
    uint32_t x = 0;
    // Only whole words before the last one are folded in, and trailing len % 4 bytes are ignored;
    // for len 10, len / 4 is 2, so only word 0 is XORed.
    for (int i = 0; i + 1 < len / 4; ++i) {
        uint32_t word;
        std::memcpy(&word, buf + 4 * i, sizeof(word));
        x ^= word;
    }
    return x;
}

void BaseData::checkSum(unsigned char* buf, int len)
{
    // Anything shorter than one word has no room for the sum.
    if (len < 4) {
        return;
    }
    const uint32_t x = sealOf(buf, len);
    // The seal goes into the last whole word; for 4096 bytes that is offset 4092, after XORing
    // words 0 to 1022.
    std::memcpy(buf + 4 * (len / 4 - 1), &x, sizeof(x));
    CPLOG(7, "Checksum of Code %s : %x", getName(), x);
}

void BaseData::checkSum(unsigned char* buf) { checkSum(buf, 4096); }

DeviceResult BaseData::runAll(BaseDevice* device)
{
    int position = 0;
    for (const Sptr<BaseData>& child : m_children) {
        // The device's class is a layer up: the walk names its own object.
        CPLOG(7, "run Configuration Data %d of %s", position, getName());
        TESSOR_HAND_ON(processEveryOne(device, child));
        ++position;
    }
    return DeviceResult::success();
}

DeviceResult BaseData::processEveryOne(BaseDevice* /*device*/, Sptr<BaseData> /*child*/)
{
    return DeviceResult::success();
}

void BaseData::setAddress(Sptr<BaseAddress> address)
{
    // Checking the level first avoids calling logData, which clears and refills the address's log
    // text, when the line would not be written.
    if (getLogLevel() >= 7 && address) {
        CPLOG(7, "%s set address at %s", getName(), address->logData());
    }
    m_address = address;
}

Sptr<BaseAddress> BaseData::getAddress() { return m_address; }

void BaseData::myLog() {}

Sptr<BaseData> BaseData::getNextData(Sptr<BaseData> current)
{
    if (!current) {
        return m_children.empty() ? Sptr<BaseData>() : m_children.front();
    }
    // The successor is found from the stored index of current rather than by searching, so current
    // must be a child of this node.
    const int next = current->m_index + 1;
    return next > 0 && next < getCount() ? m_children[static_cast<size_t>(next)] : Sptr<BaseData>();
}

void BaseData::clearData() { m_children.clear(); }

const char* BaseData::logData()
{
    std::memset(m_logText, 0, sizeof(m_logText));
    myLog();
    return m_logText;
}

}  // namespace Tessor::schema
