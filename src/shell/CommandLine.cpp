/*
 * Joins the program's arguments into one line and takes from it the configuration file name after
 * a -f or -F switch, writing it into RunAgent::cfgParm.
 */
#include "shell/CommandLine.h"

#include <cstring>

#include "schema/ui/RunAgent.h"

namespace Tessor::shell {

using schema::RunAgent;

std::string commandLineText(int argc, char** argv)
{
    std::string text;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            text += ' ';
        }
        text += argv[i];
    }
    return text;
}

void parseCommandLine(const std::string& text)
{
    // An empty line, or one too long to fit cfgParm with its terminator, leaves cfgParm as it was.
    if (text.empty() || text.size() >= RunAgent::PARAM_SIZE) {
        return;
    }
    size_t at = 0;
    bool switchSeen = false;
    for (;;) {
        if (at >= text.size()) {
            return;
        }
        if (text[at] == '-' && at + 1 < text.size() && (text[at + 1] == 'f' || text[at + 1] == 'F')) {
            at += 2;
            switchSeen = true;
            if (at >= text.size()) {
                return;
            }
        }
        // The name starts at the first non-space after the switch; "x -f  a.cfg b" gives "a.cfg".
        // Without a switch the scan reaches the end and nothing is set.
        if (switchSeen && text[at] != ' ') {
            break;
        }
        ++at;
    }
    const size_t end = text.find(' ', at);
    const std::string name = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // The copy fits, since the name is no longer than the line, which is shorter than PARAM_SIZE.
    std::memcpy(RunAgent::cfgParm, name.c_str(), name.size() + 1);
}

}  // namespace Tessor::shell
