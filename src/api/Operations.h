#pragma once

#include "api/AcceptableContentType.h"
#include "api/DeviceSchemas.h"
#include "api/GetStatusResponse.h"
#include "api/JsonCodec.h"
#include "api/PrayerPreferenceSchemas.h"
#include "api/SignOutSchemas.h"
#include "platform/http/HttpTransport.h"

#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

// What each desktop-link operation is, takes and gives. Every operation is a type named by its
// operation id with the same members: its id, method and path, `Input` (accept list and, except for
// the status request, a JSON body) and `Output` (a decoded 200 answer, or any other answer left unread).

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

// The types every operation takes and gives; the operation adds its id, method and path.
template <class InputType, class Data>
struct Operation {
    using AcceptableContentType = zelmor::AcceptableContentType;
    using Input = InputType;
    using Output = JsonOutput<Data>;
};

struct desktopLink_registerDevice
    : Operation<JsonBodyInput<Components::Schemas::RegisterDeviceRequest>,
                Components::Schemas::RegisterDeviceResponse> {
    static constexpr std::string_view id = "desktopLink_registerDevice";
    static constexpr std::string_view method = "POST";
    static constexpr std::string_view path = "/api/trpc/desktopLink.registerDevice";
};

struct desktopLink_createPairingSession
    : Operation<JsonBodyInput<Components::Schemas::CreatePairingSessionRequest>,
                Components::Schemas::CreatePairingSessionResponse> {
    static constexpr std::string_view id = "desktopLink_createPairingSession";
    static constexpr std::string_view method = "POST";
    static constexpr std::string_view path = "/api/trpc/desktopLink.createPairingSession";
};

struct desktopLink_getStatus : Operation<HeadersOnlyInput, Components::Schemas::GetStatusResponse> {
    static constexpr std::string_view id = "desktopLink_getStatus";
    static constexpr std::string_view method = "GET";
    static constexpr std::string_view path = "/api/trpc/desktopLink.getStatus";
};

struct desktopLink_updateDesktopPrayerPreferences
    : Operation<JsonBodyInput<Components::Schemas::UpdateDesktopPrayerPreferencesRequest>,
                Components::Schemas::UpdateDesktopPrayerPreferencesResponse> {
    static constexpr std::string_view id = "desktopLink_updateDesktopPrayerPreferences";
    static constexpr std::string_view method = "POST";
    static constexpr std::string_view path = "/api/trpc/desktopLink.updateDesktopPrayerPreferences";
};

// Its body is a free-form JSON object; the system always sends the empty one.
struct desktopLink_signOutDevice : Operation<JsonBodyInput<JsonObject>, Components::Schemas::SignOutDeviceResponse> {
    static constexpr std::string_view id = "desktopLink_signOutDevice";
    static constexpr std::string_view method = "POST";
    static constexpr std::string_view path = "/api/trpc/desktopLink.signOutDevice";
};

struct desktopLink_requestDownloadLink
    : Operation<JsonBodyInput<Components::Schemas::RequestDownloadLinkRequest>,
                Components::Schemas::RequestDownloadLinkResponse> {
    static constexpr std::string_view id = "desktopLink_requestDownloadLink";
    static constexpr std::string_view method = "POST";
    static constexpr std::string_view path = "/api/trpc/desktopLink.requestDownloadLink";
};

}  // namespace zelmor::Operations
