#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <set>
#include <string>

// What this process maps from files, read from /proc/self/smaps (Linux). Both work on any thread
// and answer as if nothing were mapped when /proc cannot be read.

namespace zelmor {

// The paths of the files mapped now.
std::set<std::string> mappedFiles();

// What keeps a mapping in place while its pages are released; null leaves the mapping alone.
using MappingHold = std::shared_ptr<const void>;

// Unmaps the resident pages of the files `hold` picks from this process, where that loses
// nothing: only mappings that cannot be written and hold no private copy of a page (a library's
// code and constants, not its relocated data). They stay in the page cache, shared and clean, and
// come back on the next touch. `hold` is asked with each file mapping's path and start, and what
// it answers is kept until that mapping's pages are gone: without it another thread could unmap
// the file and map something else at the same place in between. Answers the bytes that were
// resident there.
std::size_t releaseUnchangedPages(const std::function<MappingHold(const std::string& path, const void* start)>& hold);

// The path, as the mappings name it, of the shared library that holds `address`; empty for none.
std::string libraryHolding(const void* address);

// Keeps the shared library loaded from `path` from being unloaded, if it is the one mapped at
// `start`; null otherwise (not loaded, another file there, or not a library at all).
MappingHold holdLoadedLibrary(const std::string& path, const void* start);

}  // namespace zelmor
