// Text from files and folder names as it may be shown to a person or put in
// a log: control characters and bytes beyond ASCII become \xNN, so a bad
// file never moves the terminal or hides a character in a message.
#pragma once

#include <string>
#include <string_view>

namespace Tessor {

std::string printableText(const std::string& text);
// A value as a message quotes it: printable, and a long one cut after its
// first characters, with its length told, so a message stays a line.
std::string printableExcerpt(const std::string& text);

// The same for a line of a report or a log record, which keeps its text
// beyond ASCII (GBK or UTF-8): only control characters become \xNN, so
// whatever it carries (a tool's error text, a file name) it stays one line.
std::string printableLine(const std::string& text);
// The same appended to `out`, which a log keeps from line to line.
void appendPrintableLine(std::string& out, std::string_view text);

}  // namespace Tessor
