// A device view built by hand: a two-chip MLC flash of 1024 blocks of 128
// pages of 8 sectors, two planes per chip, and run settings around it.
#pragma once

#include <cstring>
#include <string>

#include "schema/data/BaseAddress.h"
#include "usb/cfg/CfgDeviceView.h"
#include "usb/cmd/BlockSet.h"
#include "usb/ops/UsbProduction.h"

struct DeviceViewFixture {
    // Two chip IDs as 32-bit constants; the constructor writes only kPlainId into the chip info.
    static constexpr uint32_t kPlainId = 0x98DE9493;
    static constexpr uint32_t kSamsungSevenBitId = 0xECD514B6;

    Tessor::usb::CfgDeviceView view;

    // The defaults give 2 chips of 1024 blocks, 128 pages and 8 sectors; tests pass smaller
    // geometries through the same arguments.
    DeviceViewFixture(int chips = 2, int blocks = 1024, int pages = 128, int sectors = 8)
    {
        Sptr<Tessor::usb::FlashInfo> flash(new Tessor::usb::FlashInfo());
        flash->setChipsPerDisk(chips);
        Tessor::usb::_FLASH_CHIP_INFO& c = *flash->getChipInfo();
        // Every chip field the lines below leave unset stays zero.
        std::memset(&c, 0, sizeof c);
        c.ID = static_cast<int32_t>(kPlainId);
        c.BusWidth = 8;
        c.BlockPerChip = blocks;
        c.PagePerBlock = pages;
        c.SectorPerPage = sectors;
        // Derived from the arguments: 128 pages x 8 sectors = 1024 sectors per block by default.
        c.SectorsPerBlock = pages * sectors;
        c.Speed = 0x2233;
        c.ColumnCycle = 2;
        c.RowCycle = 3;
        c.CacheProgramCommand = 0x15;
        c.BankProgramCommand = 0x81;
        c.bNextSentCmd = 0x78;
        c.IntlvRdcmd0 = 0x71;
        c.IntlvRdcmd1 = 0xF1;
        c.maxPlaneNum = 1;
        c.maxIntlvNum = 0;
        c.bRowlnc2Plane = 0x40;
        c.bRowlnc2lntlv = 0x40000;
        c.bRowlnc2NxtPlane = 2;
        c.bEraseCnt = 2;
        c.wEraseIncRowNum = 0x1234;
        c.bANA_CTL = 0xA1;
        c.bANA_CTLB = 0xA2;
        c.bANA_CTLC = 0xA3;
        c.bANA_CTLD = 0xA4;
        c.FlashType = 6;
        c.ScanData = 12;
        c.Rand_enable = 1;
        c.SofCheckTime = 0x33;
        c.SofErrNum = 0x44;
        c.Speedlow = 1;
        c.ResetEnable = 1;
        view.flash = flash;
        // The disk info is built from the same four numbers as the chip info, so address() and the
        // flash record agree on the geometry.
        view.disk = Sptr<Tessor::schema::DiskInfo>(new Tessor::schema::DiskInfo(chips, blocks, pages, sectors));
        view.plane = Sptr<Tessor::schema::PlaneInfo>(new Tessor::schema::PlaneInfo(chips, 1, 2));
        view.scan = Sptr<Tessor::schema::ScanConfig>(new Tessor::schema::ScanConfig(nullptr, "ScanConfig"));
        view.scan->setScanSpeed(0x1311);
        view.scan->setScanLevel(1);
        Tessor::usb::installUsbProduction();
        view.settings = Sptr<Tessor::schema::ConfigInfo>(new Tessor::schema::ConfigInfo());
        view.settings->setScanConfig(view.scan);
        view.settings->setVoltage(0x103);
        view.settings->setRealCapacity(1000000);
        view.settings->setConfigCapacity(900000);
    }

    // Gives tests a reference to the chip record inside view.flash, so they can change it after
    // construction.
    Tessor::usb::_FLASH_CHIP_INFO& chip() { return *view.flash->getChipInfo(); }

    // An address by chip, block within the chip, page and sector.
    Sptr<Tessor::schema::BaseAddress> address(int chip, int block, int page, int sector = 0) const
    {
        // Sector index of the whole disk, counted chip, then block, then page, then sector. With
        // the defaults, chip 1, block 2, page 3, sector 4 gives ((1*1024+2)*128+3)*8+4 =
        // 1,050,652.
        const Tessor::schema::DiskInfo& d = *view.disk;
        const int n = ((chip * d.getBlocksPerChip() + block) * d.getPagesPerBlock() + page) * d.getSectorsPerPage() +
                      sector;
        return Sptr<Tessor::schema::BaseAddress>(new Tessor::schema::BaseAddress(view.disk, n));
    }

    // Set i gets 10 + i addBlock calls, addBlock(b, 100*i + b) for b from 0. It also gets 120 + i
    // pages, 4 + i sectors and start sector 1 + i, so each set differs from the others in every
    // field: set 2 ends with addBlock(11, 211).
    static Sptr<Tessor::schema::BaseData> setList(int sets)
    {
        Sptr<Tessor::usb::BlockSet> list(new Tessor::usb::BlockSet("SetList"));
        for (int i = 0; i < sets; ++i) {
            Sptr<Tessor::usb::BlockSet> set(new Tessor::usb::BlockSet("BlockSet"));
            for (int b = 0; b < 10 + i; ++b) {
                set->addBlock(b, 100 * i + b);
            }
            set->setPagesCountEveryBlock(120 + i);
            set->setSectorCount(4 + i);
            set->setStartSector(1 + i);
            list->addData(Sptr<Tessor::schema::BaseData>(set));
        }
        return Sptr<Tessor::schema::BaseData>(list);
    }
};
