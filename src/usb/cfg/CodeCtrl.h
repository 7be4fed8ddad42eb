// The fields of the code-control record, as the controller variants share them.
#pragma once

#include <cstdint>

namespace Tessor::usb {

// One struct holds the fields of all variants. Each layout moves only the fields it has, so on a
// read the others keep the defaults set here.
struct CodeCtrl {
    // The size of `wExtCodePage`; only the 149-byte records carry all 40 entries, while 6706 and
    // 6716 carry the first 30.
    static constexpr int kExtCodePages = 40;
    // The size of `wPageTblBlkAddr`, matching the 16 big-endian entries of the sets record.
    static constexpr int kPageTblBlocks = 16;
    // Sizes the per-set arrays, matching the five-entry arrays in the records.
    static constexpr int kBlockSets = 5;
    // A code-page or page-bitmap block entry that names none.
    static constexpr uint16_t kNoEntry = 0xFFFF;

    uint8_t speedLow = 0;
    uint8_t bootloadEn = 0;
    uint8_t CtrlFlags_rsv2 = 0;
    uint8_t bSpeedChangeEn = 0;
    uint8_t pRstDisa = 0;
    uint8_t pLogRdRstDisa = 0;
    uint8_t pLogWrRstDisa = 0;
    uint8_t Rsv1 = 0;
    uint8_t log2phyLogRW = 0;
    uint8_t rand_en = 0;
    uint8_t buildReplaceZoneEn = 0;
    uint8_t setError = 0;
    uint8_t zone128 = 0;
    uint8_t Rsv2 = 0;
    uint8_t bPramUse = 0;
    uint8_t bSofCheckIntvTime = 0;
    uint8_t bSofErrNum = 0;
    uint8_t bLEDOnOff = 0;
    uint8_t bLEDFreqc = 0x30;
    uint8_t bPagesPerCode = 0;
    uint8_t bSectorsPerCode = 8;
    uint16_t wCfgTblBlkAddr = 0;
    uint8_t bCfgTblPage = 0;
    uint8_t bFlagTblPage = 0;
    uint8_t bFlashMode = 0;
    // Entries are 16 bits wide, but most layouts keep only their low eight bits; the 149-byte
    // layout keeps ten.
    uint16_t wExtCodePage[kExtCodePages] = {};
    uint8_t bPageTblValidPage = 0;
    uint16_t wPageTblBlkAddr[kPageTblBlocks] = {};
    uint8_t bFlagLenPerBlk = 0;
    uint8_t bBlksPerFlagSector = 0;
    uint8_t bFlagBitmapLen = 0;
    uint8_t bCeCount = 1;
    uint16_t wTotalBlocks = 0;
    uint8_t bBlockSetNum = 0;
    uint16_t wSetBlocks[kBlockSets] = {};
    uint16_t wSetPages[kBlockSets] = {};
    uint8_t PhotoEn = 0;
    uint8_t bSetSectorsPerPage[kBlockSets] = {};
    uint8_t bSetStartSector[kBlockSets] = {};
    uint8_t blockModeFlags = 0;  // bit 0: block mode; bit 1 always clear
    uint8_t bCfgTblCe = 0;
    uint8_t bSysStart0 = 0;
    uint8_t bSysStart1 = 0;
    uint8_t bSysCount1 = 0;
    uint8_t bSysStart2 = 0;
    uint8_t bSysCount2 = 0;
    uint32_t PhotoCfgTableAddress = 0;  // printed only
    uint16_t wLenOf16BlkPagFlg = 0;
    uint8_t bScanCfg = 0;
    uint32_t dwReserved = 0;
    uint8_t bExtCodeIndexPage = 0;

    // Compares every field, arrays included, so a value unpacked from a record can be checked
    // against the one that was packed.
    bool operator==(const CodeCtrl&) const = default;
};

}  // namespace Tessor::usb
