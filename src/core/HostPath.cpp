/*
 * Converts system paths to host paths and lists host folders. toHost first turns "\" into "/" with
 * withSlashes while the text is still GBK, then converts it to UTF-8. It then rebuilds the path
 * one part at a time, matching each part against the entries already on disk under the parts built
 * so far. list converts its folder the same way and returns the names in the code page, sorted.
 */
#include "core/HostPath.h"

#include <algorithm>
#include <filesystem>
#include <strings.h>
#include <system_error>

#include "core/CodePage.h"

namespace Tessor {

namespace fs = std::filesystem;

namespace {

// The entry of `folder` spelt like `part` in any letter case; `part` itself
// when there is none.
std::string matchPart(const fs::path& folder, const std::string& part)
{
    std::error_code ec;
    // "." and "..", and a part that exists as spelt, are kept without scanning the folder. If
    // exists itself fails, the scan below still runs.
    if (part == "." || part == ".." || fs::exists(folder / part, ec)) {
        return part;
    }
    // Any error ends the scan and keeps `part`. Among several entries that differ only in case,
    // the first one the iterator yields wins.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (strcasecmp(name.c_str(), part.c_str()) == 0) {
            return name;
        }
    }
    return part;
}

}  // namespace

std::string HostPath::toHost(const std::string& path)
{
    // Slashes are set before conversion: withSlashes has to walk GBK characters to skip trail
    // bytes that equal "\".
    const std::string text = CodePage::toUtf8(withSlashes(path));
    const bool absolute = !text.empty() && text[0] == '/';
    fs::path result = absolute ? fs::path("/") : fs::path();
    size_t start = 0;
    // `<=` lets the text after the last "/" count as a part. Empty parts, from "//" or a trailing
    // "/", are skipped: "a\\\\B\\" gives parts "a" and "B".
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string part = text.substr(start, end - start);
        if (!part.empty()) {
            // A relative path is matched under the current folder, yet the result stays relative.
            result /= matchPart(result.empty() ? fs::path(".") : result, part);
        }
        start = end + 1;
    }
    return result.string();
}

std::string HostPath::withSlashes(const std::string& path)
{
    std::string text = path;
    for (size_t i = 0; i < text.size(); ++i) {
        if (CodePage::isLeadByte(static_cast<unsigned char>(text[i]))) {
            ++i;  // the second byte of a character may be the code of "\"
        } else if (text[i] == '\\') {
            text[i] = '/';
        }
    }
    return text;
}

bool HostPath::list(const std::string& folder, std::vector<Entry>* entries)
{
    entries->clear();
    std::error_code ec;
    // An empty folder lists the current directory.
    fs::directory_iterator it(toHost(folder.empty() ? "." : folder), ec);
    if (ec) {
        return false;
    }
    for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        // An error from increment or is_directory sets `ec` and ends the loop. The entries read so
        // far are kept and the call still returns true.
        entries->push_back({CodePage::fromUtf8(it->path().filename().string()), it->is_directory(ec)});
    }
    // Plain byte order of the code-page names, so letter case decides the order.
    std::sort(entries->begin(), entries->end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return true;
}

}  // namespace Tessor
