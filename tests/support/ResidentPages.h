#pragma once

#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>

namespace zelmor::testing {

// The kilobytes of a library's code and constants resident in this process: its mappings that
// cannot be written, less the pages written before they were made read-only. `library` is a part
// of the mapped file's path.
inline std::size_t cleanResidentKb(const std::string& library)
{
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool counted = false;
    std::size_t total = 0;
    while (std::getline(smaps, line)) {
        const auto space = line.find(' ');
        if (line.find('-') < space && line.find(':') > space) {  // a mapping's first line
            std::istringstream fields(line);
            std::string range, permissions;
            fields >> range >> permissions;
            counted = permissions[1] != 'w' && line.find(library) != std::string::npos;
        } else if (counted && line.starts_with("Rss:")) {
            total += std::stoul(line.substr(4));
        } else if (counted && line.starts_with("Anonymous:")) {
            total -= std::stoul(line.substr(10));
        }
    }
    return total;
}

}  // namespace zelmor::testing
