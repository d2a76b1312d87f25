#include "FileMappings.h"

#include <dlfcn.h>
#include <sys/mman.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

namespace zelmor {

namespace {

struct Mapping {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    std::string permissions;
    std::string path;             // empty for anonymous memory
    std::size_t residentKb = 0;
    std::size_t privateCopiesKb = 0;  // pages written since mapped ("Anonymous" in a file mapping)
    bool locked = false;
};

// A mapping's first line: "start-end perms offset dev inode [path]".
bool readHeader(const std::string& line, Mapping& mapping)
{
    std::istringstream fields(line);
    std::string range, offset, device, inode;
    if (!(fields >> range >> mapping.permissions >> offset >> device >> inode))
        return false;
    const auto dash = range.find('-');
    if (dash == std::string::npos || mapping.permissions.size() != 4)
        return false;
    try {
        mapping.start = std::stoull(range.substr(0, dash), nullptr, 16);
        mapping.end = std::stoull(range.substr(dash + 1), nullptr, 16);
    } catch (const std::exception&) {
        return false;
    }
    std::getline(fields >> std::ws, mapping.path);
    return mapping.start < mapping.end;
}

std::size_t kilobytes(const std::string& line)
{
    std::istringstream fields(line);
    std::string name;
    std::size_t value = 0;
    fields >> name >> value;
    return value;
}

std::vector<Mapping> readMappings()
{
    std::vector<Mapping> mappings;
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    while (std::getline(smaps, line)) {
        Mapping header;
        if (readHeader(line, header) && line.find(':') > line.find(' ')) {
            mappings.push_back(std::move(header));
            continue;
        }
        if (mappings.empty())
            continue;
        Mapping& mapping = mappings.back();
        if (line.starts_with("Rss:"))
            mapping.residentKb = kilobytes(line);
        else if (line.starts_with("Anonymous:"))
            mapping.privateCopiesKb = kilobytes(line);
        else if (line.starts_with("VmFlags:"))
            mapping.locked = line.find(" lo") != std::string::npos;
    }
    return mappings;
}

// A file still in place; a replaced one reads "(deleted)" after its path.
bool isFile(const Mapping& mapping)
{
    return mapping.path.starts_with('/') && !mapping.path.ends_with(" (deleted)");
}

}  // namespace

std::set<std::string> mappedFiles()
{
    std::set<std::string> files;
    for (const Mapping& mapping : readMappings())
        if (isFile(mapping))
            files.insert(mapping.path);
    return files;
}

std::size_t releaseUnchangedPages(const std::function<MappingHold(const std::string& path, const void* start)>& hold)
{
    // Everything is held before any page goes: taking a hold may read other files' pages (the
    // loader reads each library's names to find one), which would bring them back.
    std::vector<std::pair<Mapping, MappingHold>> held;
    for (Mapping& mapping : readMappings()) {
        // A page written since it was mapped exists only here: dropping it would bring back the
        // file's bytes in its place. A mapping that cannot be written now cannot get one.
        const bool unchanged = mapping.permissions[1] != 'w' && mapping.privateCopiesKb == 0;
        if (!isFile(mapping) || !unchanged || mapping.locked || mapping.residentKb == 0)
            continue;
        if (MappingHold kept = hold(mapping.path, reinterpret_cast<const void*>(mapping.start)))
            held.emplace_back(std::move(mapping), std::move(kept));
    }
    std::size_t released = 0;
    for (const auto& [mapping, kept] : held)
        if (madvise(reinterpret_cast<void*>(mapping.start), mapping.end - mapping.start, MADV_DONTNEED) == 0)
            released += mapping.residentKb * 1024;
    return released;
}

std::string libraryHolding(const void* address)
{
    Dl_info info{};
    if (dladdr(address, &info) == 0 || info.dli_fname == nullptr)
        return {};
    std::error_code error;
    return std::filesystem::canonical(info.dli_fname, error).string();
}

MappingHold holdLoadedLibrary(const std::string& path, const void* start)
{
    // RTLD_NOLOAD only takes another reference on a library already loaded; while it is held the
    // library cannot be unloaded, so its place is checked after taking it.
    void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr)
        return nullptr;
    MappingHold held(handle, [](const void* library) { dlclose(const_cast<void*>(library)); });
    return libraryHolding(start) == path ? held : nullptr;
}

}  // namespace zelmor
