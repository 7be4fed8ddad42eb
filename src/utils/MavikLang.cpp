/*
 * Looks up display text for a language, and shares one installed instance process-wide through an
 * atomic pointer. Only the two Chinese languages read the locale file. Every other language, and
 * any failed lookup, gets the key itself cut to TEXT_LIMIT. The file is opened and parsed again on
 * every lookup, so edits to it take effect without a restart.
 */
#include "utils/MavikLang.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/ini/IniText.h"
#include "platform/orrin/PlatformLog.h"
#include "utils/AnsiText.h"
#include "core/CodePage.h"
#include "core/HostPath.h"

namespace Tessor::utils {

namespace {

const char* const SECTION = "LocaleText";
// Holds only the pointer, so an installed object must stay alive until it is replaced or the
// process ends.
std::atomic<const MavikLang*> g_installed{nullptr};

}  // namespace

MavikLang::MavikLang(int language, const QString& fileName, const std::string& workDir)
    : m_language(language), m_fileName(fileName), m_workDir(workDir)
{
}

QString MavikLang::getText(const QString& key) const
{
    const QString cut = key.left(TEXT_LIMIT);
    // For languages other than the two Chinese ones, the key itself is the text.
    if (m_language != LANG_SCHINESE && m_language != LANG_TCHINESE) {
        return cut;
    }
    std::string reason;
    const QString value = readLocaleText(cut, reason);
    // An empty value in the file is treated like a missing key: the cut key is returned and the
    // reason is logged.
    if (!value.isEmpty()) {
        return value.left(TEXT_LIMIT);
    }
    PLATFORM_LOG(4, "Locale string '%s' is not found : %s", toAnsi(cut).c_str(), reason.c_str());
    return cut;
}

QString MavikLang::readLocaleText(const QString& key, std::string& reason) const
{
    if (m_fileName.isEmpty()) {
        reason = "no locale file is configured for this language";
        return QString();
    }
    // A relative name is taken from the folder the tool was started in.
    const std::string name = toAnsi(m_fileName);
    // A name starting with '/' or '\\' is absolute; any other name is joined to m_workDir with a
    // backslash before HostPath converts it.
    const bool relative = !name.empty() && name[0] != '/' && name[0] != '\\';
    const std::string path = HostPath::toHost(relative ? CodePage::fromUtf8(m_workDir) + "\\" + name : name);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        reason = std::string(path) + ": " + std::strerror(errno);
        return QString();
    }
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string raw = bytes.str();
    // The file is read in the encoding its byte-order mark tells, its text
    // taken in the ANSI code page.
    IO::IniText ini;
    std::string value;
    // A key in the file has no blanks around it.
    ini.parse(raw);
    // The key is trimmed before lookup, so blanks around a key never stop it from being found.
    const bool found = ini.find(SECTION, toAnsi(key.trimmed()), value);
    if (!found) {
        reason = "no such key in section LocaleText of " + path;
        return QString();
    }
    // An empty value still returns normally with found set; only reason tells the caller why it is
    // empty.
    if (value.empty()) {
        reason = "the key is empty in section LocaleText of " + path;
    }
    return fromAnsi(value);
}

void MavikLang::install(const MavikLang* lang) { g_installed.store(lang); }

int MavikLang::language()
{
    const MavikLang* lang = g_installed.load();
    return lang != nullptr ? lang->getLanguage() : LANG_ENGLISH;
}

QString MavikLang::text(const QString& key)
{
    const MavikLang* lang = g_installed.load();
    // With nothing installed, text behaves like a non-Chinese language.
    return lang != nullptr ? lang->getText(key) : key.left(TEXT_LIMIT);
}

}  // namespace Tessor::utils
