// Run settings take their default photo-frame settings from the production
// side, which a station installs at start; a test program that includes this
// installs it before its first test.
#pragma once

#include <gtest/gtest.h>

#include "usb/ops/UsbProduction.h"

namespace test_support {

class ProductionSide : public ::testing::Environment {
public:
    void SetUp() override { Tessor::usb::installUsbProduction(); }
};

inline ::testing::Environment* const productionSide = ::testing::AddGlobalTestEnvironment(new ProductionSide);

}  // namespace test_support
