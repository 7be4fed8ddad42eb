// A device slot with triple-level-cell flash of 192 real pages per block.
#pragma once

#include "schema/data/BaseAddress.h"
#include "schema/device/DeviceFixture.h"

// Gives the slot triple-level-cell flash in which only 192 of each block's 256 pages are real.
class TlcOnDevice : public DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        giveGeometry(2, 64, 256, 4);
        device->getFlashInfo()->getChipInfo()->TLC = 1;
        device->getFlashInfo()->getChipInfo()->RealPagePerBlock = 192;
    }
    // Builds an address from a disk block, page and sector. Disk block 84 (64 + 20) resolves to
    // chip 1, block 20.
    Sptr<Tessor::schema::BaseAddress> at(int diskBlock, int page, int sector = 0)
    {
        return Sptr<Tessor::schema::BaseAddress>(new Tessor::schema::BaseAddress(device, diskBlock, page, sector));
    }
};
