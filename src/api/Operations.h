#pragma once

#include "api/AcceptableContentType.h"
#include "api/DeviceSchemas.h"
#include "api/GetStatusResponse.h"
#include "api/JsonCodec.h"
#include "api/PrayerPreferenceSchemas.h"
#include "api/SignOutSchemas.h"
#include "platform/HttpTransport.h"

#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

// What each desktop-link operation takes and gives. Every operation has an inner namespace named by
// its operation id with the same set of types: `Input` (accept list and, except for the status
// request, a JSON body) and `Output` (a decoded 200 answer, or any other answer left unread).

namespace zelmor::Operations {

// Every 200 answer carries its data as member "data" inside member "result"; nothing else is read.
template <class Data>
struct Envelope {
    struct resultPayload {
        Data data{};

        friend bool operator==(const resultPayload&, const resultPayload&) = default;

        static constexpr auto members() { return std::tuple{member("data", &resultPayload::data)}; }
    };

    resultPayload result{};

    friend bool operator==(const Envelope&, const Envelope&) = default;

    static constexpr auto members() { return std::tuple{member("result", &Envelope::result)}; }
};

struct AcceptHeaders {
    std::vector<AcceptHeaderContentType> accept = AcceptHeaderContentType::defaultValues();

    friend bool operator==(const AcceptHeaders&, const AcceptHeaders&) = default;
};

template <class Payload>
struct JsonBodyInput {
    using Headers = AcceptHeaders;
    struct Body {
        Payload json{};
        friend bool operator==(const Body&, const Body&) = default;
    };

    Headers headers{};
    Body body{};

    friend bool operator==(const JsonBodyInput&, const JsonBodyInput&) = default;
};

struct HeadersOnlyInput {
    using Headers = AcceptHeaders;

    Headers headers{};

    friend bool operator==(const HeadersOnlyInput&, const HeadersOnlyInput&) = default;
};

// An answer with a status other than 200, as it came.
struct UndocumentedPayload {
    std::vector<HttpHeader> headerFields{};
    std::shared_ptr<const std::string> body{};  // null when the answer had none

    // Bodies compare by identity: two answers are the same only when they share one body.
    friend bool operator==(const UndocumentedPayload& a, const UndocumentedPayload& b)
    {
        return a.headerFields == b.headerFields && a.body == b.body;
    }
};

template <class Data>
struct JsonOutput {
    struct Ok {
        struct Body {
            using jsonPayload = Envelope<Data>;
            jsonPayload json{};
            friend bool operator==(const Body&, const Body&) = default;
        };

        Body body{};

        friend bool operator==(const Ok&, const Ok&) = default;
    };

    struct Undocumented {
        int statusCode = 0;
        UndocumentedPayload payload{};

        friend bool operator==(const Undocumented&, const Undocumented&) = default;
    };

    std::variant<Ok, Undocumented> value;

    const Ok* ok() const { return std::get_if<Ok>(&value); }
    const Undocumented* undocumented() const { return std::get_if<Undocumented>(&value); }

    friend bool operator==(const JsonOutput&, const JsonOutput&) = default;
};

namespace desktopLink_registerDevice {
inline constexpr std::string_view id = "desktopLink_registerDevice";
using AcceptableContentType = zelmor::AcceptableContentType;
using Input = JsonBodyInput<Components::Schemas::RegisterDeviceRequest>;
using Output = JsonOutput<Components::Schemas::RegisterDeviceResponse>;
}  // namespace desktopLink_registerDevice

namespace desktopLink_createPairingSession {
inline constexpr std::string_view id = "desktopLink_createPairingSession";
using AcceptableContentType = zelmor::AcceptableContentType;
using Input = JsonBodyInput<Components::Schemas::CreatePairingSessionRequest>;
using Output = JsonOutput<Components::Schemas::CreatePairingSessionResponse>;
}  // namespace desktopLink_createPairingSession

namespace desktopLink_getStatus {
inline constexpr std::string_view id = "desktopLink_getStatus";
using AcceptableContentType = zelmor::AcceptableContentType;
using Input = HeadersOnlyInput;
using Output = JsonOutput<Components::Schemas::GetStatusResponse>;
}  // namespace desktopLink_getStatus

namespace desktopLink_updateDesktopPrayerPreferences {
inline constexpr std::string_view id = "desktopLink_updateDesktopPrayerPreferences";
using AcceptableContentType = zelmor::AcceptableContentType;
using Input = JsonBodyInput<Components::Schemas::UpdateDesktopPrayerPreferencesRequest>;
using Output = JsonOutput<Components::Schemas::UpdateDesktopPrayerPreferencesResponse>;
}  // namespace desktopLink_updateDesktopPrayerPreferences

namespace desktopLink_signOutDevice {
inline constexpr std::string_view id = "desktopLink_signOutDevice";
using AcceptableContentType = zelmor::AcceptableContentType;
using Input = JsonBodyInput<JsonObject>;  // the system always sends the empty object
using Output = JsonOutput<Components::Schemas::SignOutDeviceResponse>;
}  // namespace desktopLink_signOutDevice

namespace desktopLink_requestDownloadLink {
inline constexpr std::string_view id = "desktopLink_requestDownloadLink";
using AcceptableContentType = zelmor::AcceptableContentType;
using Input = JsonBodyInput<Components::Schemas::RequestDownloadLinkRequest>;
using Output = JsonOutput<Components::Schemas::RequestDownloadLinkResponse>;
}  // namespace desktopLink_requestDownloadLink

}  // namespace zelmor::Operations
