/*
 * Defines the value sets and records for the sign-out answer and the download-link exchange. Each
 * status is an enum whose `rawValuesOf` array lists its wire strings in enumerator order. The
 * sign-out answer reuses `RegisterDeviceResponse::devicePayload`, so both answers share one device
 * shape.
 */
#pragma once

#include "api/DeviceSchemas.h"
#include "api/JsonCodec.h"

#include <array>
#include <string>
#include <string_view>
#include <tuple>

// The sign-out answer (its request is an empty object) and the download-link request and answer.

namespace zelmor::Components::Schemas {

struct SignOutDeviceResponse {
    // A one-value set: "signed_out" is index 0, and `parseRawValue` returns nothing for any other
    // string.
    enum class statusPayload { signed_out };
    friend constexpr std::array<std::string_view, 1> rawValuesOf(statusPayload) { return {"signed_out"}; }
    using devicePayload = RegisterDeviceResponse::devicePayload;

    statusPayload status{};
    devicePayload device{};

    friend bool operator==(const SignOutDeviceResponse&, const SignOutDeviceResponse&) = default;

    static constexpr auto members()
    {
        return std::tuple{member("status", &SignOutDeviceResponse::status),
                          member("device", &SignOutDeviceResponse::device)};
    }
};

struct RequestDownloadLinkRequest {
    // Held as a plain string with no format check here.
    std::string email{};

    friend bool operator==(const RequestDownloadLinkRequest&, const RequestDownloadLinkRequest&) = default;

    static constexpr auto members() { return std::tuple{member("email", &RequestDownloadLinkRequest::email)}; }
};

struct RequestDownloadLinkResponse {
    // "sent" is index 0 and "already_sent" is index 1; the array order has to match this order.
    enum class statusPayload { sent, already_sent };
    friend constexpr std::array<std::string_view, 2> rawValuesOf(statusPayload) { return {"sent", "already_sent"}; }

    statusPayload status{};

    friend bool operator==(const RequestDownloadLinkResponse&, const RequestDownloadLinkResponse&) = default;

    static constexpr auto members() { return std::tuple{member("status", &RequestDownloadLinkResponse::status)}; }
};

}  // namespace zelmor::Components::Schemas
