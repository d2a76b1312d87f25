/*
 * Declares the schemas for registering a device and for opening a pairing session, each listing
 * its JSON members for the codec in JsonCodec.h. Value-set enums come with rawValuesOf so the
 * codec can map enumerators to their wire strings. Requests keep almost every member optional, so
 * absent ones are left out of the body. Answers make required what the server must send, and dates
 * use dateMember so they travel as ISO text and decode to seconds since 1970.
 */
#pragma once

#include "api/JsonCodec.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

// How this computer introduces itself to the server and opens a pairing session, and the device
// object, the server's record of this computer, which four answers carry.

namespace zelmor::Components::Schemas {

struct RegisterDeviceRequest {
    enum class platformPayload { macos };
    friend constexpr std::array<std::string_view, 1> rawValuesOf(platformPayload) { return {"macos"}; }

    // The request's only required member: it is always written, even when empty.
    std::string displayName{};
    std::optional<std::string> hostName{};
    std::optional<std::string> localizedName{};
    // When empty, no "platform" key is sent at all; the codec never writes null.
    std::optional<platformPayload> platform{};
    std::optional<std::string> osVersion{};
    std::optional<std::string> appVersion{};
    std::optional<std::string> appBuild{};

    friend bool operator==(const RegisterDeviceRequest&, const RegisterDeviceRequest&) = default;

    static constexpr auto members()
    {
        using T = RegisterDeviceRequest;
        // Keys must match the wire names exactly, and this order is the decoding order, so the
        // first failing member in it is the one reported.
        return std::tuple{member("displayName", &T::displayName), member("hostName", &T::hostName),
                          member("localizedName", &T::localizedName), member("platform", &T::platform),
                          member("osVersion", &T::osVersion), member("appVersion", &T::appVersion),
                          member("appBuild", &T::appBuild)};
    }
};

struct RegisterDeviceResponse {
    enum class statusPayload { created, updated };
    friend constexpr std::array<std::string_view, 2> rawValuesOf(statusPayload) { return {"created", "updated"}; }

    // Unlike the request, the device object always names its user and platform.
    struct devicePayload {
        using platformPayload = RegisterDeviceRequest::platformPayload;

        std::string id{};
        std::string displayName{};
        std::optional<std::string> hostName{};
        // Required here although optional in the request: an answer without it fails with
        // keyNotFound.
        std::string localizedName{};
        // Required: a platform string outside the value set fails the whole answer with
        // dataCorrupted.
        platformPayload platform{};
        std::optional<std::string> osVersion{};
        std::optional<std::string> appVersion{};
        std::optional<std::string> appBuild{};
        // A missing or null date leaves the member empty, while unreadable text throws
        // DesktopLinkAPIError::invalidDate.
        std::optional<double> pairedAt{};
        std::optional<double> lastSeenAt{};
        std::optional<double> createdAt{};
        std::optional<double> updatedAt{};

        friend bool operator==(const devicePayload&, const devicePayload&) = default;

        static constexpr auto members()
        {
            using T = devicePayload;
            // The dates must use dateMember: the codec has no plain coding for double and would
            // not compile with member.
            return std::tuple{member("id", &T::id), member("displayName", &T::displayName),
                              member("hostName", &T::hostName), member("localizedName", &T::localizedName),
                              member("platform", &T::platform), member("osVersion", &T::osVersion),
                              member("appVersion", &T::appVersion), member("appBuild", &T::appBuild),
                              dateMember("pairedAt", &T::pairedAt), dateMember("lastSeenAt", &T::lastSeenAt),
                              dateMember("createdAt", &T::createdAt), dateMember("updatedAt", &T::updatedAt)};
        }
    };

    statusPayload status{};
    // A missing or null device fails with keyNotFound or valueNotFound at the path "device".
    devicePayload device{};

    friend bool operator==(const RegisterDeviceResponse&, const RegisterDeviceResponse&) = default;

    static constexpr auto members()
    {
        using T = RegisterDeviceResponse;
        return std::tuple{member("status", &T::status), member("device", &T::device)};
    }
};

struct CreatePairingSessionRequest {
    // Optional, so a default request encodes as {}.
    std::optional<std::string> posthogDistinctId{};

    friend bool operator==(const CreatePairingSessionRequest&, const CreatePairingSessionRequest&) = default;

    static constexpr auto members()
    {
        return std::tuple{member("posthogDistinctId", &CreatePairingSessionRequest::posthogDistinctId)};
    }
};

struct CreatePairingSessionResponse {
    struct pairingPayload {
        std::string pairingToken{};
        std::string qrUrl{};  // not checked here: the link client decides what a usable URL is
        // Required date, decoded from ISO text, so 0 only remains in a value built by hand.
        double expiresAt = 0;

        friend bool operator==(const pairingPayload&, const pairingPayload&) = default;

        static constexpr auto members()
        {
            using T = pairingPayload;
            return std::tuple{member("pairingToken", &T::pairingToken), member("qrUrl", &T::qrUrl),
                              dateMember("expiresAt", &T::expiresAt)};
        }
    };

    pairingPayload pairing{};

    friend bool operator==(const CreatePairingSessionResponse&, const CreatePairingSessionResponse&) = default;

    static constexpr auto members() { return std::tuple{member("pairing", &CreatePairingSessionResponse::pairing)}; }
};

}  // namespace zelmor::Components::Schemas
