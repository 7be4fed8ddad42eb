// INI files with the behaviour the profile code relies on: names match
// without regard to case and the first occurrence wins, reads always see
// the file as it is on disk, and a write replaces the file atomically.
// Names and values are text of the code page (GBK); a file saved in UTF-8
// or UTF-16 with its byte-order mark is read so and written back so.
// A parsed file is kept and parsed again only when it changed on disk, so
// readers on many threads share it without waiting for one another; writes
// of one process take turns. Folders, FIFOs and other files that are not
// plain files are refused. File names are the system's paths (see HostPath).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Integer value of a key: sign, decimal or "0x" hex, wrapped to 32 bits;
// the default only when the key is missing.
[[nodiscard]] unsigned GetPrivateProfileIntA(const char* section, const char* key, int defaultValue,
                               const char* fileName);
// The value cut to size - 1 characters, or the default when the key is
// missing or cannot be read (see unreadableText; the cause is the INI error
// text); returns the characters stored.
unsigned GetPrivateProfileStringA(const char* section, const char* key, const char* defaultValue,
                                  char* buffer, unsigned size, const char* fileName);
// One IniEdit of one change (see IniEdit.h): creates the file, section and
// key as needed; a null key removes the section and a null value the key;
// a file that is no text the station reads, or a name or value that would
// not read back as given, is not written. With no section, key nor value it
// makes the file as it stands durable: a power cut keeps it. Non-zero on
// success. An action that changes several keys uses one IniEdit instead.
[[nodiscard]] int WritePrivateProfileStringA(const char* section, const char* key, const char* value,
                               const char* fileName);
// Section names each ended by a NUL and the list by a second NUL; returns the
// characters stored, size - 2 when the buffer was too small.
unsigned GetPrivateProfileSectionNamesA(char* buffer, unsigned size, const char* fileName);

// Number parsing of the integer read: with hexFlag "0x" introduces hex digits.
// False when the text holds no digits.
[[nodiscard]] bool StrToIntExA(const char* text, int hexFlag, int* result);

namespace Tessor::IO {

// Text of the last failure of an INI call on this thread; one of the file
// names it.
const char* iniLastErrorText();

// Why the file cannot be read as settings of the code page, with the file
// and line: bytes that are no text of its encoding (NUL bytes, as a UTF-16
// file without its byte-order mark holds), or, in a file its mark tells to
// be UTF-8 or UTF-16, a section, key or value holding a character GBK cannot
// write. Empty when it can be read, or is missing.
std::string unreadableText(const std::string& fileName);

// Whether the key's value stands in one pair of quotes on its line, which
// the reader takes off; false for a key the file lacks.
bool quotedValue(const std::string& fileName, const std::string& section, const std::string& key);

// `text` as one integer value the way GetPrivateProfileIntA reads it (blanks,
// a sign, decimal or "0x" hex digits, blanks, and a comment from a ';' on),
// neither cut short nor wrapped; none for any other text, an empty one
// included, or past 64 bits.
std::optional<int64_t> wholeNumber(const std::string& text);

}  // namespace Tessor::IO
