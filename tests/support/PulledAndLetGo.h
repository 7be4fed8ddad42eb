// A device pulled out is taken by a port again only once the engine has
// closed the record its run held: a pull as the engine ends it, for the
// tests that drive the device library without the engine, and a plug that
// waits for it, for those that run the engine.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/taval/Hub.h"
#include "platform/taval/Taval.h"
#include "support/Waits.h"

namespace test_support {

// Pulls the device out of `port` of the hub `init` started, its record closed.
inline void pullAndLetGo(DEVICE_INIT_T& init, int port)
{
    Tessor::taval::Hub* hub = Tessor::taval::Hub::of(&init);
    ASSERT_NE(hub, nullptr);
    _USB_DEVICE_T* record = hub->port(port)->record();
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(hub->unplug(port), 0);
    hub->waitEventsDelivered();
    ASSERT_NE(init.commandEntry(&init, record, HW_CMD_CLOSE_DEVICE), 0);
}

// Plugs the device kept in `folder` into `port` as the ports folder does: a
// device pulled out is taken once the engine has closed the record its run
// held. The hub's answer, 0 when plugged.
inline int plugWhenLetGo(Tessor::taval::Hub& hub, int port, const std::string& folder, std::string* error)
{
    int plugged = Tessor::taval::Hub::kLeaving;
    (void)waitUntil([&] {
        plugged = hub.plug(port, folder, error);
        return plugged != Tessor::taval::Hub::kLeaving;
    });
    return plugged;
}

}  // namespace test_support
