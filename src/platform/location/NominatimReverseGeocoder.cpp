/*
 * Reverse geocodes a position through the shared NominatimClient. reverseGeocode passes copies of
 * its shared pointers and the coordinates to the static coroutine run. run checks the range,
 * builds the "/reverse" query, awaits the GET, rejects any status outside 2xx and then decodes the
 * body. Decoding checks nesting depth before parsing, turns an "error" member into an empty
 * result, and otherwise fills one Placemark from the "address" object. The time zone comes from
 * PlaceTimeZones, looked up by country code and position.
 */
#include "platform/location/NominatimReverseGeocoder.h"

#include "platform/json/JsonNesting.h"
#include "platform/location/NominatimAnswer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace zelmor {

namespace {

using nlohmann::json;

// Plain decimal notation, as short as still reads back to the same number.
std::string decimalText(double value)
{
    // Fixed notation of a tiny in-range value such as 1e-300 needs hundreds of characters, so it
    // overflows this buffer and reaches the throw below rather than being cut short.
    std::array<char, 64> buffer{};
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    if (error != std::errc())
        throw GeocodingError("coordinate cannot be written");
    return std::string(buffer.data(), end);
}

std::optional<std::string> firstNonEmpty(const json& address, std::initializer_list<const char*> names)
{
    // Names are tried in the order given, and a member that is present but empty falls through to
    // the next one, so {"city": "", "town": "X"} gives "X".
    for (const char* name : names)
        if (auto value = optionalStringMember(address, name); value && !value->empty())
            return value;
    return std::nullopt;
}

std::string upperCase(std::string text)
{
    // Going through unsigned char keeps std::toupper defined for bytes above 0x7F, which pass
    // through unchanged.
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

std::vector<QueryItem> reverseQuery(double latitude, double longitude)
{
    // "jsonv2" with addressdetails=1 asks the service for the "address" object that the decoder
    // requires.
    return {
        {"lat", decimalText(latitude)},
        {"lon", decimalText(longitude)},
        {"format", "jsonv2"},
        {"addressdetails", "1"},
    };
}

// The service's answer for this position: one placemark, or none when it found nothing there.
std::vector<Placemark> decodeReverseGeocodingAnswer(std::string_view body, const PlaceTimeZones& zones,
                                                    double latitude, double longitude)
{
    // The depth check runs on the raw text, before the parser builds any nested values.
    if (!isShallowEnoughJson(body))
        throw GeocodingError("answer nests too deep");
    // Parsing without exceptions yields a discarded value on bad input, which is reported as
    // GeocodingError, so callers only ever see the documented error types.
    const json answer = json::parse(body, nullptr, false);
    if (answer.is_discarded())
        throw GeocodingError("answer is not JSON");
    if (!answer.is_object())
        throw GeocodingError("answer is not a JSON object");
    // The service reports "no place here" through an "error" member, and that becomes an empty
    // vector rather than an exception.
    if (answer.contains("error"))
        return {};  // nothing known at this position
    const auto address = answer.find("address");
    if (address == answer.end() || !address->is_object())
        throw GeocodingError("answer has no address");

    Placemark placemark;
    placemark.locality = firstNonEmpty(*address, {"city", "town", "village", "hamlet"});
    placemark.administrativeArea = firstNonEmpty(*address, {"state"});
    if (auto code = firstNonEmpty(*address, {"country_code"}))
        placemark.isoCountryCode = upperCase(std::move(*code));
    // The zone is looked up even when no country code came back, in which case zoneAt receives
    // nullopt.
    placemark.timeZone = zones.zoneAt(placemark.isoCountryCode, latitude, longitude);
    return {std::move(placemark)};
}

}  // namespace

NominatimReverseGeocoder::NominatimReverseGeocoder(std::shared_ptr<NominatimClient> client,
                                                   std::shared_ptr<const PlaceTimeZones> zones)
    : client_(std::move(client)), zones_(std::move(zones))
{
    // A null pointer is refused once, here, so run can dereference both pointers without checking.
    if (!client_ || !zones_)
        throw std::invalid_argument("NominatimReverseGeocoder needs a client and the place time zones");
}

Task<std::vector<Placemark>> NominatimReverseGeocoder::reverseGeocode(double latitude, double longitude)
{
    // run is static and takes copies of the shared pointers, so its coroutine frame keeps the
    // client and the zones alive while it awaits, even if this geocoder is destroyed in the
    // meantime.
    return run(client_, zones_, latitude, longitude);
}

Task<std::vector<Placemark>> NominatimReverseGeocoder::run(std::shared_ptr<NominatimClient> client,
                                                           std::shared_ptr<const PlaceTimeZones> zones,
                                                           double latitude, double longitude)
{
    // The negated <= tests also reject NaN, because every comparison with NaN is false, and
    // infinities fail them too, so a NaN latitude throws before any request is sent.
    if (!(std::abs(latitude) <= 90) || !(std::abs(longitude) <= 180))
        throw GeocodingError("coordinates out of range");
    const std::vector<QueryItem> query = reverseQuery(latitude, longitude);
    const HttpResponse response = co_await client->get("/reverse", query);
    // Any status outside 200..299 (429, for example) throws, with the status code in the message.
    if (response.statusCode < 200 || response.statusCode > 299)
        throw GeocodingError("geocoding service answered with status " + std::to_string(response.statusCode));
    // A missing body is treated as empty text, which ends in a GeocodingError from either the
    // depth check or the parser.
    co_return decodeReverseGeocodingAnswer(response.body.value_or(""), *zones, latitude, longitude);
}

}  // namespace zelmor
