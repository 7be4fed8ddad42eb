#include "platform/taval/ShortNames.h"

#include <cctype>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace Tessor::taval {

namespace {

constexpr size_t kBase = 8;
constexpr size_t kExtension = 3;
constexpr uint32_t kLastTail = 999999;

std::string asText(const FatName::ShortBytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The basis of a long name's alias: in capitals, each character a short name
// cannot hold (beyond ASCII among them) an underscore, blanks and leading
// dots left out, its base up to the first dot and its extension after the
// last. `exact` when it is the name itself but for the letter case.
FatName::ShortBytes basisOf(const std::string& name, bool* exact)
{
    std::string upper;
    bool lossy = false;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == ' ') {
            continue;
        }
        if (byte < 0x20 || byte >= 0x7F || std::strchr("+,;=[]", c) != nullptr) {
            // A character beyond ASCII is one underscore, however many bytes.
            if (byte < 0x80 || byte >= 0xC0) {
                upper += '_';
            }
            lossy = true;
            continue;
        }
        upper += char(std::toupper(byte));
    }
    upper.erase(0, upper.find_first_not_of('.'));
    const size_t firstDot = upper.find('.');
    const size_t lastDot = upper.rfind('.');
    std::string base = upper.substr(0, std::min(firstDot, kBase));
    const std::string extension = lastDot == std::string::npos ? std::string() : upper.substr(lastDot + 1, kExtension);
    if (base.empty()) {
        base = "_";
    }
    std::string plain = name;
    for (char& c : plain) {
        c = char(std::toupper(static_cast<unsigned char>(c)));
    }
    *exact = !lossy && plain == base + (lastDot == std::string::npos ? "" : "." + extension);
    FatName::ShortBytes bytes;
    bytes.fill(' ');
    std::memcpy(bytes.data(), base.data(), base.size());
    std::memcpy(bytes.data() + kBase, extension.data(), extension.size());
    return bytes;
}

// `basis` with the numeric tail `n`, its base cut to leave room for it.
FatName::ShortBytes withTail(FatName::ShortBytes basis, uint32_t n)
{
    const std::string tail = "~" + std::to_string(n);
    size_t end = kBase;
    while (end > 0 && basis[end - 1] == ' ') {
        --end;
    }
    const size_t at = std::min(end, kBase - tail.size());
    std::fill(basis.begin() + long(at), basis.begin() + long(kBase), ' ');
    std::memcpy(basis.data() + at, tail.data(), tail.size());
    return basis;
}

// The name a short name reads as: base, and a dot and extension when it has one.
std::string shown(const FatName::ShortBytes& bytes)
{
    std::string base(bytes.begin(), bytes.begin() + long(kBase));
    std::string extension(bytes.begin() + long(kBase), bytes.end());
    base.erase(base.find_last_not_of(' ') + 1);
    extension.erase(extension.find_last_not_of(' ') + 1);
    return extension.empty() ? base : base + "." + extension;
}

}  // namespace

std::vector<ShortNames::Entry> ShortNames::of(const std::vector<std::string>& names,
                                              const std::vector<FatName::ShortBytes>& taken)
{
    std::unordered_set<std::string> used;
    for (const FatName::ShortBytes& bytes : taken) {
        used.insert(asText(bytes));
    }
    std::unordered_set<std::wstring> keys;
    for (const std::string& name : names) {
        keys.insert(FatName::volumeKey(name));
    }
    // Free: taken by no entry, and not read as another entry's name.
    const auto free = [&](const FatName::ShortBytes& bytes) {
        return used.count(asText(bytes)) == 0 && keys.count(FatName::volumeKey(shown(bytes))) == 0;
    };
    std::vector<Entry> entries(names.size());
    std::vector<size_t> tailed;
    // Names kept as short names, and aliases that are their names, first:
    // a numeric tail never takes one of them, whatever the order of names.
    for (size_t i = 0; i < names.size(); ++i) {
        if (const auto form = FatName::shortForm(names[i])) {
            // An alias reads as no other entry's name (see free), so none
            // takes this one.
            entries[i] = {form->bytes, form->caseFlags, false};
            continue;
        }
        bool exact = false;
        entries[i] = {basisOf(names[i], &exact), 0, true};
        if (exact && used.count(asText(entries[i].bytes)) == 0) {
            used.insert(asText(entries[i].bytes));
        } else {
            tailed.push_back(i);
        }
    }
    // The next tail to try for each shortened basis, named by its alias
    // with the first tail of as many digits: every tail before it is taken,
    // so each is tried once, however many bases a shortened one stands for.
    // The entries a folder holds at most leave far fewer names than tails.
    std::unordered_map<std::string, uint32_t> nextTail;
    for (const size_t i : tailed) {
        const FatName::ShortBytes basis = entries[i].bytes;
        for (uint32_t least = 1; least <= kLastTail; least *= 10) {
            uint32_t& n = nextTail.try_emplace(asText(withTail(basis, least)), least).first->second;
            while (n < least * 10 && !free(withTail(basis, n))) {
                ++n;
            }
            if (n < least * 10) {
                entries[i].bytes = withTail(basis, n++);
                used.insert(asText(entries[i].bytes));
                break;
            }
        }
    }
    return entries;
}

}  // namespace Tessor::taval
