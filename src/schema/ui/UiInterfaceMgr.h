// The manager "UiMgr" between the devices and the user interface: it takes
// the devices' reports and holds the station's production settings. Its
// default handling runs the devices unattended; the window replaces it.
#pragma once

#include <string>

#include "schema/event/BaseManager.h"
#include "schema/event/UiEvent.h"

namespace Tessor::schema {

class ConfigInfo;
class SettingsStore;
class uniSerialNO;

class UiInterfaceMgr : public BaseManager {
public:
    explicit UiInterfaceMgr(BaseManager* parent);
    ~UiInterfaceMgr() override;

    [[nodiscard]] int startup() override { return 0; }
    // The most production ports this front end can show; a station
    // configured with more does not start.
    virtual int getPortLimit() const;
    void myMainLoop(void* arg) override;

    Sptr<ConfigInfo> getConfigInfo() const { return m_configInfo; }
    // `info` becomes the station's settings, with the station's serial counter.
    void setConfigInfo(const Sptr<ConfigInfo>& info);
    // Writes the current settings into the station's store; why they could
    // not be written, with the file, or empty.
    [[nodiscard]] std::string updateConfig();
    // The first stored setting that cannot be used; empty when all can.
    std::string settingsRefusal() const;

protected:
    // Sends `event` back to its device as the request `signal`; only the
    // device's thread touches the event afterwards.
    void replyDeviceEvent(const Sptr<UiEvent>& event, UiSignalType signal);
    void myProcessEvent(const Sptr<BaseEvent>& event) override;
    // The settings a ready device is started with: by default those asked
    // (the station's, or a user run's the device's own), drawing serial
    // numbers from the station's counter. A front end fits them to the
    // device on the production side's start road.
    virtual Sptr<ConfigInfo> runSettings(const Sptr<UiEvent>& ready);
    // The station's serial counter, as its store made it.
    const Sptr<uniSerialNO>& serialNumbers() const { return m_serialNumbers; }

private:
    // Exit of the login tool once its work is done.
    void endLogin();

    Sptr<SettingsStore> m_store;
    Sptr<ConfigInfo> m_configInfo;
    // The station's serial counter, as its store made it.
    Sptr<uniSerialNO> m_serialNumbers;
};

}  // namespace Tessor::schema
