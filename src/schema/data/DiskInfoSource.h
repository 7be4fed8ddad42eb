// What data made with a device asks of it: the disk geometry it has now.
// The device implements it; data never needs the device's own class.
#pragma once

#include "schema/base/Sptr.h"

namespace Tessor::schema {

class DiskInfo;

class DiskInfoSource {
public:
    virtual ~DiskInfoSource() = default;
    // Empty while the device's flash is not identified.
    virtual Sptr<DiskInfo> getDiskInfo() const = 0;
};

}  // namespace Tessor::schema
