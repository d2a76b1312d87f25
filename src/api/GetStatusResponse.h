#pragma once

#include "api/DeviceSchemas.h"
#include "api/JsonCodec.h"
#include "api/PrayerPreferenceSchemas.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>

namespace zelmor::Components::Schemas {

// Whether this computer is linked to a phone account and, when it is, the account and its prayer
// preferences.
struct GetStatusResponse {
    // A choice between the unlinked and the linked case. Decoding tries the unlinked case first and
    // the linked one next; when neither matches it fails with valueNotFound, holding both failures.
    struct statusPayload {
        struct Case1Payload {
            enum class statusPayload { unlinked };
            friend constexpr std::array<std::string_view, 1> rawValuesOf(statusPayload) { return {"unlinked"}; }
            using devicePayload = RegisterDeviceResponse::devicePayload;

            statusPayload status{};
            devicePayload device{};

            friend bool operator==(const Case1Payload&, const Case1Payload&) = default;

            static constexpr auto members()
            {
                return std::tuple{member("status", &Case1Payload::status), member("device", &Case1Payload::device)};
            }
        };

        struct Case2Payload {
            enum class statusPayload { linked };
            friend constexpr std::array<std::string_view, 1> rawValuesOf(statusPayload) { return {"linked"}; }
            using devicePayload = RegisterDeviceResponse::devicePayload;

            struct accountPayload {
                std::string id{};
                std::optional<std::string> name{};
                std::optional<std::string> email{};
                std::optional<bool> isAdmin{};

                friend bool operator==(const accountPayload&, const accountPayload&) = default;

                static constexpr auto members()
                {
                    using T = accountPayload;
                    return std::tuple{member("id", &T::id), member("name", &T::name), member("email", &T::email),
                                      member("isAdmin", &T::isAdmin)};
                }
            };

            enum class identityActionPayload { reset_then_identify };
            friend constexpr std::array<std::string_view, 1> rawValuesOf(identityActionPayload)
            {
                return {"reset_then_identify"};
            }

            using salahTimePreferencesPayload = UpdateDesktopPrayerPreferencesResponse::preferencesPayload;

            statusPayload status{};
            devicePayload device{};
            accountPayload account{};
            std::optional<identityActionPayload> identityAction{};
            salahTimePreferencesPayload salahTimePreferences{};

            friend bool operator==(const Case2Payload&, const Case2Payload&) = default;

            static constexpr auto members()
            {
                using T = Case2Payload;
                return std::tuple{member("status", &T::status), member("device", &T::device),
                                  member("account", &T::account), member("identityAction", &T::identityAction),
                                  member("salahTimePreferences", &T::salahTimePreferences)};
            }
        };

        // Initialised explicitly: the cases' own defaults are not usable while this type is incomplete.
        std::variant<Case1Payload, Case2Payload> value{Case1Payload{}};

        const Case1Payload* case1() const { return std::get_if<Case1Payload>(&value); }
        const Case2Payload* case2() const { return std::get_if<Case2Payload>(&value); }

        friend bool operator==(const statusPayload&, const statusPayload&) = default;

        static statusPayload decodeJSON(const Json& json, const CodingPath& path);
        // The active case's object in place; nothing marks which case it is.
        Json encodeJSON() const;
    };

    statusPayload status{};

    friend bool operator==(const GetStatusResponse&, const GetStatusResponse&) = default;

    static constexpr auto members() { return std::tuple{member("status", &GetStatusResponse::status)}; }
};

}  // namespace zelmor::Components::Schemas
