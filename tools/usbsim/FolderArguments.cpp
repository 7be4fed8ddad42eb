/*
 * Checks the word where a command expects a folder: a "--" there is dropped so any name may
 * follow, while a word starting with '-' is refused.
 */
#include "FolderArguments.h"

#include "core/PrintableText.h"

bool takeFolderArgument(std::vector<std::string>* args, size_t at, std::string* error) {
    if (at < args->size() && (*args)[at] == "--") {
        // Erasing shifts the later words down by one, so the folder now sits at `at`, and a later
        // call's index counts the shortened list.
        args->erase(args->begin() + static_cast<std::ptrdiff_t>(at));
        // Returns at once, so the word after "--" is never tested for a leading dash.
        return true;
    }
    if (at < args->size() && !(*args)[at].empty() && (*args)[at][0] == '-') {
        *error = "'" + Tessor::printableExcerpt((*args)[at]) +
                 "' is an option where a folder is due; a folder whose name starts with '-' follows '--'";
        return false;
    }
    return true;
}
