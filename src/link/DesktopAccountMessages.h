#pragma once

#include <exception>
#include <string_view>

namespace zelmor {

// The account model's message lines, shown under its status; never alerts.
namespace DesktopAccountMessage {
inline constexpr std::string_view unreadableDate = "Zelmor returned an unreadable date.";
inline constexpr std::string_view emptyResponse = "Zelmor returned an empty response.";
inline constexpr std::string_view unreachable = "Could not reach Zelmor. Try again in a moment.";
inline constexpr std::string_view waitingToReconnect = "Waiting for Zelmor to reconnect...";
inline constexpr std::string_view syncPending = "Changes will sync when Zelmor reconnects.";
inline constexpr std::string_view pairingExpired = "This QR code expired. Generate a new one.";
}  // namespace DesktopAccountMessage

// The error itself, or the one an API client's ClientError carries.
std::exception_ptr underlyingLinkError(std::exception_ptr error);

// The message line for a failed busy operation: the unreadable-date and empty-answer messages for
// those two failures of the link, the unreachable message for everything else.
std::string_view busyErrorMessage(std::exception_ptr error);

// Whether the failure is a cancelled request, bare or inside a ClientError: nothing went wrong.
bool isCancellationFailure(std::exception_ptr error);

}  // namespace zelmor
