// The one megabyte: capacities shown in MB, file sizes rounded to whole MB
// and buffers sized in MB.
#pragma once

namespace Tessor {

constexpr int BYTES_PER_MB = 1024 * 1024;

}  // namespace Tessor
