/*
 * Keeps one hub port's plugged-in device record and the records of pulled devices the engine has
 * not closed, all behind one mutex. attach makes the current record. release moves it into the
 * pulled list unless close already ran on it, then detaches its device. close closes the device
 * and drops the record from the list. Lookups by engine pointer, drive text or folder search the
 * current record first and then the pulled ones.
 */
#include "platform/taval/Port.h"

#include <algorithm>

namespace Tessor::taval {

Port::Port(Hub& hub, int index) : m_hub(hub), m_index(index) {}

Port* Port::of(const _USB_DEVICE_T* record) {
    DeviceRecord* r = DeviceRecord::of(record);
    return r == nullptr ? nullptr : &r->port();
}

_USB_DEVICE_T* Port::record() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Hands out a bare pointer taken under the lock; a release right after can take the record off
    // the port.
    return m_current ? m_current->usb() : nullptr;
}

std::shared_ptr<DeviceRecord> Port::current() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_current;
}

std::shared_ptr<VirtualDevice> Port::device() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_current ? m_current->device() : nullptr;
}

std::string Port::folder() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_folder;
}

std::shared_ptr<DeviceRecord> Port::attach(std::shared_ptr<VirtualDevice> device, const std::string& folder,
                                         const std::string& driveText) {
    // The record is built before the lock is taken, so its construction is not done under the
    // port's mutex.
    auto record = std::make_shared<DeviceRecord>(*this, std::move(device), driveText);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_current = record;
    // A fresh record starts unclosed, so its later release keeps it for the engine to close.
    m_currentClosed = false;
    m_folder = folder;
    return record;
}

std::shared_ptr<DeviceRecord> Port::release() {
    std::shared_ptr<DeviceRecord> record;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        record = std::move(m_current);
        m_current.reset();
        m_folder.clear();
        // A record already closed is dropped here instead, because no later close would take it
        // off the pulled list.
        if (record && !m_currentClosed) {
            m_pulled.push_back(record);
        }
    }
    if (record) {
        // Detach runs after the lock is let go, so the port's other calls are not blocked while it
        // runs.
        record->device()->detach();
    }
    return record;
}

void Port::close(const std::shared_ptr<DeviceRecord>& record) {
    record->device()->close();
    std::lock_guard<std::mutex> lock(m_mutex);
    // Marking the current record closed lets release forget it instead of keeping it as pulled.
    if (record == m_current) {
        m_currentClosed = true;
    }
    m_pulled.erase(std::remove(m_pulled.begin(), m_pulled.end(), record), m_pulled.end());
}

template <class Match>
std::shared_ptr<DeviceRecord> Port::findKept(Match match) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The plugged-in record is looked at before the pulled ones, which are searched in the order
    // they were pulled.
    if (m_current && match(*m_current)) {
        return m_current;
    }
    for (const auto& r : m_pulled) {
        if (match(*r)) {
            return r;
        }
    }
    return nullptr;
}

std::shared_ptr<DeviceRecord> Port::find(const _USB_DEVICE_T* usb) const {
    return findKept([&](const DeviceRecord& r) { return r.usb() == usb; });
}

std::shared_ptr<DeviceRecord> Port::findDrive(const std::string& drive) const {
    return findKept([&](const DeviceRecord& r) { return r.driveText() == drive; });
}

Port::Holding Port::holding(const std::string& folder) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    // By its folder, or by the device itself when its folder was renamed.
    if (m_current && (m_folder == folder || m_current->device()->keptIn(folder))) {
        // A plugged-in match wins over any pulled record kept in the same folder.
        return Holding::Plugged;
    }
    // A device pulled out is known by itself alone: another may be in its
    // folder now.
    for (const auto& r : m_pulled) {
        if (r->device()->keptIn(folder)) {
            return Holding::Leaving;
        }
    }
    return Holding::None;
}

}  // namespace Tessor::taval
