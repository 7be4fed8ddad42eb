// Opening a settings file that must be a plain file: a folder, a FIFO or a
// device named by mistake is refused at once instead of being read (or
// waited on) as if it were one.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdio>
#include <string>

namespace Tessor::IO {

// A descriptor of the file, read-only or `writable` too, or -1 with the
// reason in `reason`; `missing` tells a file that does not exist from one
// that cannot be used.
[[nodiscard]] int openRegularFile(const std::string& path, std::string& reason, bool* missing = nullptr,
                                  bool writable = false);

// Reads the rest of the file open as `fd` into `bytes`; false with errno set
// when a read fails.
[[nodiscard]] bool readAll(int fd, std::string& bytes);

// A stream that writes the file from its start (made when missing, emptied
// when regular), or null with the reason in `reason`. A character device
// such as /dev/null is taken too; a folder, a FIFO, a socket or a block
// device is refused without waiting on it.
[[nodiscard]] FILE* createWritableFile(const std::string& path, std::string& reason);

// Writes the bytes into a temporary file beside `path` and renames it over
// `path`: readers find the old file or the whole new one, never a part of
// it, and a failed write leaves nothing behind. The new file takes the mode
// and owner of `replaced` (the file it replaces), and the extended
// attributes of the file `path` names, as far as the process's rights allow,
// or 0644 without one.
// False with the reason in `reason`; `notCreated` tells a temporary file
// that could not be made (a folder missing or closed) from a failed write.
// The temporary file is named `path` + TEMPORARY_MARK + six random letters
// and digits, and held locked while it is written. `synced`: the new bytes
// reach the disk before the rename and the name after it, so a power cut at
// any moment keeps the old file or the new one whole. `made`: the status of
// the new file once written, its links 0 when none was made.
[[nodiscard]] bool replaceFile(const std::string& path, const void* data, size_t size, const struct stat* replaced,
                 std::string& reason, bool* notCreated = nullptr, bool synced = false, struct stat* made = nullptr);
inline constexpr char TEMPORARY_MARK[] = ".tessor-";

// Removes what writes of replaceFile killed before their end left in
// `folder` (and in its subfolders when `recursive`): files named as its
// temporary files that no running write holds. Any other file stays. The
// number of files removed.
int removeLeftovers(const std::string& folder, bool recursive);

// Whether `path` names the file open as `fd`: a file removed, or put in its
// place since, is not the one named.
[[nodiscard]] bool namesFile(const std::string& path, int fd);

// Makes a regular file as it stands durable: its bytes, and its name in its
// folder (the folder of the file a link leads to), reach the disk, so a
// power cut keeps it. False with the reason.
[[nodiscard]] bool syncFile(const std::string& path, std::string& reason);

}  // namespace Tessor::IO
