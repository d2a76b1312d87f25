#pragma once

#include <cstddef>
#include <functional>
#include <set>
#include <string>

// What this process maps from files, read from /proc/self/smaps (Linux). Both work on any thread
// and answer as if nothing were mapped when /proc cannot be read.

namespace zelmor {

// The paths of the files mapped now.
std::set<std::string> mappedFiles();

// Unmaps the resident pages of the files `chosen` picks from this process, where that loses
// nothing: only mappings that cannot be written and hold no private copy of a page (a library's
// code and constants, not its relocated data). They stay in the page cache, shared and clean, and
// come back on the next touch. Answers the bytes that were resident there.
std::size_t releaseUnchangedPages(const std::function<bool(const std::string& path)>& chosen);

}  // namespace zelmor
