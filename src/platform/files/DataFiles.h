#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace zelmor {

// The application's read-only data (the time-zone boundaries, the prayer artwork), installed
// under share/zelmor-prayer/. Nothing of the source tree is compiled in: the data is looked up
// beside the running program, then in the XDG data folders.

// The folders searched, in order: <prefix>/share/zelmor-prayer, <prefix> being the folder above
// the one holding `program` (/usr for /usr/bin/zelmor-prayer; for build/release/app/zelmor-prayer
// the build tree, whose share/ holds the build's copies), then <folder>/zelmor-prayer for every
// absolute folder of `xdgDataDirs` (colon-separated; "/usr/local/share:/usr/share" when it is
// empty or names none). An empty `program` adds no prefix.
std::vector<std::filesystem::path> dataFolders(const std::filesystem::path& program, std::string_view xdgDataDirs);

// `relative` under the first of `folders` that holds it; when none does, under the first folder,
// so that what reads it fails naming where it was expected. Throws std::invalid_argument when
// `folders` is empty.
std::filesystem::path findDataFile(const std::vector<std::filesystem::path>& folders,
                                   const std::filesystem::path& relative);

// The same for the running program and $XDG_DATA_DIRS.
std::filesystem::path findDataFile(const std::filesystem::path& relative);

// The running program's own path; empty when /proc cannot tell it.
std::filesystem::path runningProgram();

}  // namespace zelmor
