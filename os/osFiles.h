// Paths the way the game writes them (backslashes, any letter case) mapped
// onto a case-sensitive disk: every component is matched case-insensitively
// against what is there, an exact match first.
#pragma once

#include <string>
#include <vector>

// The on-disk path for a game path. Components that exist are matched
// case-insensitively; the rest are kept as given (so new files are created
// under the name the game chose). Both separators are accepted.
std::string osResolvePath(const std::string& path);

// True when the game path names a regular file (a folder is not a file).
bool osFileExists(const std::string& path);

// Entries of the folder of `pattern` whose names match its last component
// ('*' any run, '?' one character, letters compared case-insensitively),
// without "." and "..", sorted by upper-cased name. False when nothing matches.
bool osFindFiles(const std::string& pattern, std::vector<std::string>& names);

// The process's working directory, any length.
std::string osCurrentDirectory();
