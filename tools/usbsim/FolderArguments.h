// Folders given to usbsim's commands: an option typed where a folder is due
// never becomes a folder's name.
#pragma once

#include <string>
#include <vector>

// The folder due at `(*args)[at]`: a "--" there is taken away and the word
// after it is the folder whatever it starts with; a word there that starts
// with '-' is an option in the folder's place, refused with why in `error`.
// True when nothing is there: the command tells what it lacks.
bool takeFolderArgument(std::vector<std::string>* args, size_t at, std::string* error);
