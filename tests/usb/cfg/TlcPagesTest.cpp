#include <gtest/gtest.h>

#include "usb/cfg/AllocatAddress.h"
#include "usb/cfg/BuildInfo.h"
#include "usb/cfg/CfgTable.h"
#include "usb/cfg/CmdExternalCode.h"
#include "usb/cfg/CodeCtrl.h"
#include "usb/cfg/TlcPages.h"
#include "usb/cmd/TlcDeviceFixture.h"

using Tessor::schema::BaseAddress;
using Tessor::usb::TlcPages;

namespace {

// Every copy of the system area counts, the photo-frame code pages among
// them.
TEST_F(TlcOnDevice, SystemPagesOfEveryCopyCount)
{
    for (int copy = 0; copy < 2; ++copy) {
        Sptr<Tessor::usb::AllocatAddress> set(new Tessor::usb::AllocatAddress());
        set->setBuildInfoAddress(at(30 + copy, 6));
        Sptr<BaseAddress> dpf = at(40 + copy, 0);
        dpf->addData(Sptr<Tessor::schema::BaseData>(at(40 + copy, 3)));
        set->setDpfCodeAddress(dpf);
        device->getAllocatAddress()->addData(Sptr<Tessor::schema::BaseData>(set));
    }
    EXPECT_FALSE(TlcPages::_allocatAdd(device, at(31, 10)));
    EXPECT_FALSE(TlcPages::_allocatAdd(device, at(41, 7)));
    EXPECT_TRUE(TlcPages::_allocatAdd(device, at(32, 10)));
}

// A user or login run allocates nothing: the copies its plug found, read
// from their tables' code-control records, are its copies and count alike.
TEST_F(TlcOnDevice, PagesOfACopyReadFromItsTableCount)
{
    Tessor::usb::CodeCtrl code;
    code.wCfgTblBlkAddr = 50;
    code.bCfgTblPage = 3;
    code.bFlagTblPage = 5;
    std::fill(code.wExtCodePage, code.wExtCodePage + Tessor::usb::CodeCtrl::kExtCodePages, 0xFF);
    code.wExtCodePage[0] = 256 + 6;  // page 6 of block 51
    std::fill(code.wPageTblBlkAddr, code.wPageTblBlkAddr + Tessor::usb::CodeCtrl::kPageTblBlocks, 0xFFFF);
    // The build information 3 pages after the table: page 6 of block 50.
    Sptr<Tessor::usb::AllocatAddress> copy =
        Tessor::usb::AllocatAddress::placesOf(device, Tessor::usb::CfgVariant::V6716, code, 3, 256, 0);
    device->getAllocatAddress()->addData(Sptr<Tessor::schema::BaseData>(copy));

    EXPECT_FALSE(TlcPages::_allocatAdd(device, at(50, 7)));
    EXPECT_FALSE(TlcPages::_allocatAdd(device, at(50, 9)));
    EXPECT_FALSE(TlcPages::_allocatAdd(device, at(50, 10)));
    EXPECT_FALSE(TlcPages::_allocatAdd(device, at(51, 10)));
    EXPECT_TRUE(TlcPages::_allocatAdd(device, at(53, 10)));
}

}  // namespace
