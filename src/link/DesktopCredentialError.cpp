/*
 * Each factory builds a DesktopCredentialError from a Kind, the password store's status code (0
 * where no store call failed) and a fixed runtime_error message.
 */
#include "link/DesktopCredentialError.h"

namespace zelmor {

DesktopCredentialError::DesktopCredentialError(Kind kind, std::int32_t status, const char* message)
    : std::runtime_error(message), kind(kind), status(status)
{
}

DesktopCredentialError DesktopCredentialError::keychainReadFailed(std::int32_t status)
{
    return {Kind::keychainReadFailed, status, "the install token could not be read"};
}

DesktopCredentialError DesktopCredentialError::keychainWriteFailed(std::int32_t status)
{
    return {Kind::keychainWriteFailed, status, "the install token could not be stored"};
}

// Status stays 0 here and in invalidStoredToken, so operator== tells these two cases apart by kind
// alone.
DesktopCredentialError DesktopCredentialError::randomBytesFailed()
{
    return {Kind::randomBytesFailed, 0, "the secure random generator failed"};
}

DesktopCredentialError DesktopCredentialError::invalidStoredToken()
{
    return {Kind::invalidStoredToken, 0, "the stored install token is empty or not UTF-8"};
}

}  // namespace zelmor
