// The pre-scan: measures a small set of factory modes on a sample of blocks,
// each read twice, and gives the device the mode whose readings agree best
// as its scan mode and pro-scan mode number.
#pragma once

#include <map>
#include <optional>
#include <vector>

#include "usb/scan/PreScanGrading.h"
#include "usb/scan/ScanModeFactory.h"
#include "usb/scan/ScanObject.h"
#include "usb/scan/ScanProgress.h"

namespace Tessor::usb {

class ScanObjectScanPre : public ScanObject {
public:
    static constexpr int MAX_MODES = 15;

    ScanObjectScanPre(schema::UsbDevice* device, const std::string& name);

    int myInit() override;
    int myInitLater() override;
    void tlcInit();
    schema::DeviceResult scan() override;
    // Erases the sample blocks, eight at a time.
    schema::DeviceResult erase() override;
    int getScanBlocksCount() override { return m_blockCount; }
    Sptr<schema::BaseAddress> getScanAddress(int index) override;
    // Keeps a reading of the current mode; fails with the operator's stop.
    schema::DeviceResult updateBitmap(const unsigned char* data, int index) override;
    schema::DeviceResult writePass(int reading) override;

    void addFactoryScanMode(_FACTORY_PRESCAN_MODE key);
    void setBlockCount(int count) { m_blockCount = count; }
    const std::vector<int>& getBlockList() const { return m_blockList; }
    int getModeCount() const { return static_cast<int>(m_readings.size()); }

    // Gives the device the scan mode the readings favour; fails with
    // DeviceCode::PRESCAN_FAILED when they favour none.
    schema::DeviceResult determineMode();
    // Gives the device the triple-level-cell mode the readings favour, or
    // all pages when they favour none.
    void determineTLCMode();

private:
    // What one command of a pass covers.
    struct PassPlan {
        int perPage = 0;
        int perBlock = 0;
        int perChip = 0;  // blocks
        int pagesPerBlock = 0;
        int jump = 0;
        int repeat = 0;
    };

    // The error and difference counts of every mode; false when a mode of
    // the catalogue was not measured.
    [[nodiscard]] bool calculateDiffers();
    void calculateCapacity();
    void calculateTLCDiffers();
    void calculateTLCCapacity();
    void fillBlockList(int step);
    int readingBytes() const { return m_blockCount * m_bytesPerBlock; }
    void storeMode(int pageMode, int blockMode, int proScanMode);
    PassPlan planPass(ScanMode& mode, bool smallPage) const;
    // The pattern written over the sample blocks' pages the mode scans; with
    // the small-page firmware the sample itself, `sample` its data.
    schema::DeviceResult writePages(const ScanMode& mode, const PassPlan& plan, const unsigned char* sample);
    // The small-page firmware's commands before and after the pages.
    schema::DeviceResult startSmallPagePass();
    schema::DeviceResult endSmallPagePass(const PassPlan& plan);

    int m_blockCount;
    std::vector<int> m_blockList;
    int m_reading = 0;
    int m_updateCounter = 0;
    std::map<_FACTORY_PRESCAN_MODE, std::vector<unsigned char>> m_readings;
    Sptr<ScanModeFactory> m_modeFactory;
    int m_currentKey = 0;
    int m_bytesPerBlock = 0;
    std::vector<PreScanCounts> m_counts;
    std::optional<int> m_choice;
    ScanProgress m_progress;
};

}  // namespace Tessor::usb
