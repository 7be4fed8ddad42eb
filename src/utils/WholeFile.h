// Files the pages generate are written whole: the bytes go to a temporary
// file beside the target, which replaces the target only once every byte is
// on disk. A failed write leaves the previous file as it was. Files the
// operator chose are read whole, and only when they are plain files: a FIFO
// or a device named by mistake would hold the window in its open.
#pragma once

#include <QByteArray>
#include <string>

namespace Tessor::utils {

class WholeFile {
public:
    // `path` in the system's form (see HostPath); false when anything fails.
    [[nodiscard]] static bool write(const std::string& path, const QByteArray& bytes);
    // `hostFile` in the host's form; false with the reason when it is no
    // regular file or cannot be read.
    [[nodiscard]] static bool read(const std::string& hostFile, QByteArray& bytes, std::string& reason);
};

}  // namespace Tessor::utils
