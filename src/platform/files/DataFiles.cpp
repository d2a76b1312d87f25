/*
 * Builds the ordered list of data folders from the running program's location and the XDG data
 * list, then picks the first folder that holds a requested file. The findDataFile that takes only
 * `relative` reads /proc/self/exe and $XDG_DATA_DIRS and passes them through dataFolders to the
 * search, so the other two functions can be fed chosen inputs.
 */
#include "platform/files/DataFiles.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace zelmor {

namespace {

constexpr std::string_view applicationFolder = "zelmor-prayer";
constexpr std::string_view defaultXdgDataDirs = "/usr/local/share:/usr/share";

// The absolute entries of a colon-separated list; relative ones are ignored, as the XDG base
// directory rules ask.
std::vector<std::filesystem::path> absoluteEntries(std::string_view list)
{
    std::vector<std::filesystem::path> entries;
    while (!list.empty()) {
        // find returns npos when no colon is left; substr(0, npos) then takes the rest, and the
        // loop ends. Empty entries are relative and skipped: "a::/b" keeps only "/b".
        const auto colon = list.find(':');
        const std::filesystem::path entry(list.substr(0, colon));
        if (entry.is_absolute())
            entries.push_back(entry);
        list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
    }
    return entries;
}

}  // namespace

// Without /proc the program's own prefix is unknown; the XDG folders remain.
std::filesystem::path runningProgram()
{
    std::error_code error;
    auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : program;
}

std::vector<std::filesystem::path> dataFolders(const std::filesystem::path& program, std::string_view xdgDataDirs)
{
    std::vector<std::filesystem::path> folders;
    if (!program.empty())
        folders.push_back(program.parent_path().parent_path() / "share" / applicationFolder);
    auto shared = absoluteEntries(xdgDataDirs);
    if (shared.empty())
        shared = absoluteEntries(defaultXdgDataDirs);
    for (const auto& folder : shared)
        folders.push_back(folder / applicationFolder);
    return folders;
}

std::filesystem::path findDataFile(const std::vector<std::filesystem::path>& folders,
                                   const std::filesystem::path& relative)
{
    if (folders.empty())
        throw std::invalid_argument("no data folders to search");
    for (const auto& folder : folders) {
        std::error_code error;
        // The error_code overload keeps an unreadable folder from throwing; an error counts as not
        // found, and the search goes on.
        if (std::filesystem::exists(folder / relative, error))
            return folder / relative;
    }
    return folders.front() / relative;
}

std::filesystem::path findDataFile(const std::filesystem::path& relative)
{
    const char* xdgDataDirs = std::getenv("XDG_DATA_DIRS");
    // An unset variable becomes empty, which dataFolders replaces with the default list.
    return findDataFile(dataFolders(runningProgram(), xdgDataDirs ? xdgDataDirs : ""), relative);
}

}  // namespace zelmor
