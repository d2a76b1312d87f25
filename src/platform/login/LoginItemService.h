#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace zelmor {

// Why the login item could not be registered or unregistered; the text ends with the system's
// description of the cause ("Permission denied", "Invalid argument", ...).
struct LoginItemError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Starts the application when the user logs in. Main thread only.
class LoginItemService {
public:
    enum class Status {
        notRegistered,     // no login item
        enabled,           // it starts the application at login
        requiresApproval,  // it exists but the user switched it off in the desktop's settings
        notFound,          // it names a program that no longer exists
    };

    virtual ~LoginItemService() = default;

    virtual Status status() const = 0;
    // Writes the login item for the running program. Throws LoginItemError.
    virtual void registerService() = 0;
    // Removes the login item, then calls `completion` with the error, or none when it is gone.
    virtual void unregisterService(std::function<void(std::optional<LoginItemError>)> completion) = 0;
};

}  // namespace zelmor
