// The memory of this process that is resident, as the kernel counts its
// pages: what a test or benchmark sees some work keep.
#pragma once

#include <unistd.h>

#include <fstream>

namespace test_support {

inline double residentBytes()
{
    long size = 0;
    long resident = 0;
    std::ifstream("/proc/self/statm") >> size >> resident;
    return double(resident) * double(::sysconf(_SC_PAGESIZE));
}

}  // namespace test_support
