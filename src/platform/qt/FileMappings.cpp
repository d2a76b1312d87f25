#include "FileMappings.h"

#include <sys/mman.h>

#include <cstdint>
#include <fstream>
#include <sstream>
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

std::size_t releaseUnchangedPages(const std::function<bool(const std::string& path)>& chosen)
{
    std::size_t released = 0;
    for (const Mapping& mapping : readMappings()) {
        // A page written since it was mapped exists only here: dropping it would bring back the
        // file's bytes in its place. A mapping that cannot be written now cannot get one.
        const bool unchanged = mapping.permissions[1] != 'w' && mapping.privateCopiesKb == 0;
        if (!isFile(mapping) || !unchanged || mapping.locked || mapping.residentKb == 0 || !chosen(mapping.path))
            continue;
        if (madvise(reinterpret_cast<void*>(mapping.start), mapping.end - mapping.start, MADV_DONTNEED) == 0)
            released += mapping.residentKb * 1024;
    }
    return released;
}

}  // namespace zelmor
