/*
 * Keeps the login item as a desktop autostart file in one folder, named after the bundle
 * identifier. registerService encodes the identity and program into entry text, creates the folder
 * and replaces the file atomically, turning each failure into a LoginItemError. status reads the
 * file back, decodes it, and checks its switches and whether its program can still be run.
 * unregisterService deletes the file and calls its completion before returning.
 */
#include "platform/login/AutostartLoginItemService.h"

#include "platform/files/AtomicFile.h"
#include "platform/files/RegularFile.h"
#include "platform/files/XdgFolders.h"
#include "platform/login/AutostartEntry.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace zelmor {

namespace {

// An entry is a few lines; a larger file is none of ours.
constexpr std::uintmax_t largestEntryBytes = 64 << 10;

bool isExecutableFile(const std::filesystem::path& path)
{
    struct stat info {};
    // Both checks are needed: access alone would accept a directory, whose execute bit means
    // search. stat follows links, so a link to an executable counts.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// A bare name is looked up in PATH, as the desktop does when it starts the entry.
bool programExists(const std::string& program)
{
    if (program.empty())
        return false;
    if (program.find('/') != std::string::npos)
        return isExecutableFile(program);
    const char* path = std::getenv("PATH");
    // Without PATH a fixed default list is searched. An empty folder, as from "::" or a trailing
    // colon, is skipped rather than read as the current directory.
    std::string_view folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        const auto colon = folders.find(':');
        const std::string_view folder = folders.substr(0, colon);
        if (!folder.empty() && isExecutableFile(std::filesystem::path(folder) / program))
            return true;
        if (colon == std::string_view::npos)
            return false;
        // Example: with "/a::/b" the loop tries /a, skips the empty entry, tries /b, and stops
        // when no colon is left.
        folders.remove_prefix(colon + 1);
    }
}

std::string systemError(const std::string& what, int error)
{
    return what + ": " + std::strerror(error);
}

}  // namespace

AutostartLoginItemService::AutostartLoginItemService(std::filesystem::path autostartFolder, Identity identity,
                                                     std::filesystem::path program)
    : folder_(std::move(autostartFolder)), identity_(std::move(identity)), program_(std::move(program))
{
}

std::filesystem::path AutostartLoginItemService::defaultAutostartFolder()
{
    return xdgConfigHome() / "autostart";
}

std::filesystem::path AutostartLoginItemService::runningProgram()
{
    return std::filesystem::read_symlink("/proc/self/exe");
}

std::filesystem::path AutostartLoginItemService::entryPath() const
{
    return folder_ / (identity_.bundleIdentifier + ".desktop");
}

LoginItemService::Status AutostartLoginItemService::status() const
{
    std::error_code error;
    // An error from exists, such as a folder that cannot be searched, does not count as no file;
    // it falls through to the read below.
    if (!std::filesystem::exists(entryPath(), error) && !error)
        return Status::notRegistered;
    std::string text;
    try {
        text = readRegularFile(entryPath(), largestEntryBytes);
    } catch (const std::runtime_error&) {
        return Status::notFound;  // there, but unreadable (or no file at all): registering rewrites it
    }
    const AutostartEntry entry = decodeAutostartEntry(text);
    // The switches are checked before the program, so an entry the user turned off reads
    // requiresApproval even when its program is gone.
    if (entry.hidden || !entry.gnomeAutostartEnabled)
        return Status::requiresApproval;
    return programExists(entry.program) ? Status::enabled : Status::notFound;
}

void AutostartLoginItemService::registerService()
{
    std::string text;
    try {
        text = encodeAutostartEntry({identity_.displayName, identity_.bundleIdentifier, program_.string()});
    } catch (const UnwritableProgramPath& error) {
        // A program path the entry format cannot hold gets the EINVAL text appended, keeping the
        // "cause: description" shape of every LoginItemError.
        throw LoginItemError(systemError(error.what(), EINVAL));
    }
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    if (error)
        throw LoginItemError("create " + folder_.string() + ": " + error.message());
    try {
        replaceFileAtomically(entryPath(), text);
    } catch (const std::runtime_error& failure) {
        throw LoginItemError(failure.what());
    }
}

void AutostartLoginItemService::unregisterService(std::function<void(std::optional<LoginItemError>)> completion)
{
    // errno is taken at once, before a later call can change it. A missing file (ENOENT) counts as
    // success, so unregistering twice reports no error.
    const int error = ::unlink(entryPath().c_str()) == 0 ? 0 : errno;
    if (error == 0 || error == ENOENT)
        completion(std::nullopt);
    else
        completion(LoginItemError(systemError("remove " + entryPath().string(), error)));
}

}  // namespace zelmor
