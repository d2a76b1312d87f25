/*
 * Walks the folders in order, making each one and trying the lock in it without waiting. The first
 * folder where tryLock returns decides the result, whether it returns a lock or null. Failures are
 * joined into one message for when no folder works.
 */
#include "platform/files/InstanceLock.h"

#include <stdexcept>
#include <system_error>

namespace zelmor {

InstanceLock takeInstanceLock(const std::vector<std::filesystem::path>& folders, std::string_view fileName)
{
    std::string failures;
    const auto note = [&failures](const std::string& failure) {
        failures += (failures.empty() ? "" : "; ") + failure;
    };
    for (const auto& folder : folders) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) {
            note("make " + folder.string() + ": " + error.message());
            continue;
        }
        try {
            auto lock = FileLock::tryLock(folder / fileName);
            const bool heldByAnother = !lock;
            // Null from tryLock means another holder has the lock, so no later folder is tried.
            return {std::move(lock), heldByAnother, {}};
        } catch (const std::runtime_error& failure) {
            note(failure.what());
        }
    }
    return {nullptr, false, failures.empty() ? "no folder to keep it in" : failures};
}

}  // namespace zelmor
