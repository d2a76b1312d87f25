/*
 * Searches the geocoding service for cities and turns its JSON answer into LocationResult values.
 * searchCities builds the query items and awaits one GET of /search through the client. The body
 * goes to decodeHits, which throws UndecodableAnswer on any structural fault. Each decoded hit
 * then goes through locationResult, which parses its coordinates, builds a label and assigns a
 * fresh random identifier. Any exception is caught at the top and logged, and the results gathered
 * before it are returned.
 */
#include "core/CitySearch.h"

#include "core/AppLog.h"
#include "platform/json/JsonNesting.h"
#include "platform/location/NominatimAnswer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <random>
#include <stdexcept>

namespace zelmor {

namespace {

using nlohmann::json;

struct UndecodableAnswer : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string lowerCase(std::string text)
{
    // Each byte is passed to tolower as unsigned char, as tolower requires for bytes above 127.
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::string upperCase(std::string text)
{
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

// A version 4 UUID in its usual upper-case text form.
std::string makeUUID()
{
    // One generator per thread, seeded once from random_device.
    thread_local std::mt19937_64 generator{std::random_device{}()};
    // The mask clears the top four bits of the third group and the OR sets them to 4, the version;
    // in low, the top two bits become binary 10, the variant.
    const std::uint64_t high = (generator() & 0xFFFF'FFFF'FFFF'0FFFull) | 0x0000'0000'0000'4000ull;
    const std::uint64_t low = (generator() & 0x3FFF'FFFF'FFFF'FFFFull) | 0x8000'0000'0000'0000ull;
    // 36 characters of the 8-4-4-4-12 form plus the terminating null.
    char text[37];
    std::snprintf(text, sizeof text, "%08llX-%04llX-%04llX-%04llX-%012llX", (unsigned long long)(high >> 32),
                  (unsigned long long)((high >> 16) & 0xFFFF), (unsigned long long)(high & 0xFFFF),
                  (unsigned long long)(low >> 48), (unsigned long long)(low & 0xFFFF'FFFF'FFFFull));
    return text;
}

// The whole text must be a decimal number: no blanks, nothing after it. Infinities, NaN and
// values beyond `limit` degrees are no position either.
std::optional<double> parseDegrees(std::string_view text, double limit)
{
    // from_chars accepts no leading plus, so one is dropped, but only when a non-sign character
    // follows: "+12.5" becomes "12.5", while "+", "+-3" and "++3" stay as they are and fail.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+')
        text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // end must reach the end of the text, so "12.5 " or "12.5N" is refused.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    // from_chars can read "inf" or "nan"; both fail here. For latitude, -90 passes and 90.1 does
    // not.
    if (!std::isfinite(value) || std::abs(value) > limit)
        return std::nullopt;
    return value;
}

const std::string& requiredString(const json& hit, const char* name)
{
    const auto member = hit.find(name);
    // A missing or non-string member throws, which fails the whole answer; the returned reference
    // points into the parsed document and is copied into the Hit at once.
    if (member == hit.end() || !member->is_string())
        throw UndecodableAnswer(std::string("hit without the string \"") + name + "\"");
    return member->get_ref<const std::string&>();
}

struct Hit {
    std::string lat;
    std::string lon;
    std::string displayName;
    std::optional<std::string> city, town, village, county, state, country, countryCode;
};

// Every hit is checked before any is used: one malformed hit makes the whole answer unusable.
std::vector<Hit> decodeHits(std::string_view body)
{
    // Nesting depth is checked on the raw text before any parsing.
    if (!isShallowEnoughJson(body))
        throw UndecodableAnswer("answer nests too deep");
    // With exceptions off, bad JSON gives a discarded value, which is turned into this module's
    // own error.
    const json answer = json::parse(body, nullptr, false);
    if (answer.is_discarded())
        throw UndecodableAnswer("answer is not JSON");
    if (!answer.is_array())
        throw UndecodableAnswer("answer is not a JSON array");
    std::vector<Hit> hits;
    for (const auto& item : answer) {
        if (!item.is_object())
            throw UndecodableAnswer("hit is not a JSON object");
        const auto address = item.find("address");
        // address must be an object, but each of its members is optional.
        if (address == item.end() || !address->is_object())
            throw UndecodableAnswer("hit without the object \"address\"");
        hits.push_back({
            requiredString(item, "lat"),
            requiredString(item, "lon"),
            requiredString(item, "display_name"),
            optionalStringMember(*address, "city"),
            optionalStringMember(*address, "town"),
            optionalStringMember(*address, "village"),
            optionalStringMember(*address, "county"),
            optionalStringMember(*address, "state"),
            optionalStringMember(*address, "country"),
            optionalStringMember(*address, "country_code"),
        });
    }
    return hits;
}

std::string label(const Hit& hit)
{
    // The first present name is the one, even when it is empty.
    std::optional<std::string> name;
    // The order is city, town, village, county. A present but empty city still wins over a town
    // and is then skipped below: city "", town "Foo", state "S", country "C" gives "S, C".
    for (const auto* candidate : {&hit.city, &hit.town, &hit.village, &hit.county}) {
        if (*candidate) {
            name = *candidate;
            break;
        }
    }
    std::string text;
    for (const auto& part : {name, hit.state, hit.country}) {
        if (!part || part->empty())
            continue;
        if (!text.empty())
            text += ", ";
        text += *part;
    }
    // With no usable part, display_name is used as given.
    return text.empty() ? hit.displayName : text;
}

std::optional<LocationResult> locationResult(const Hit& hit)
{
    const auto latitude = parseDegrees(hit.lat, 90);
    const auto longitude = parseDegrees(hit.lon, 180);
    if (!latitude || !longitude)
        return std::nullopt;
    std::optional<std::string> countryCode;
    // Codes are stored upper-case whatever case arrives: "fr" becomes "FR".
    if (hit.countryCode)
        countryCode = upperCase(*hit.countryCode);
    // Every result gets a new random identifier, so the same place found by two searches has two
    // identifiers.
    return LocationResult{makeUUID(), label(hit), {*latitude, *longitude}, std::move(countryCode)};
}

std::vector<QueryItem> searchQuery(std::string query, const std::optional<std::string>& countryCode)
{
    std::vector<QueryItem> items{
        {"q", std::move(query)},
        {"format", "jsonv2"},
        {"addressdetails", "1"},
        {"limit", "8"},
        {"featuretype", "city"},
    };
    // The country code is sent lower-case, whatever case it came in.
    if (countryCode)
        items.push_back({"countrycodes", lowerCase(*countryCode)});
    return items;
}

}  // namespace

Task<std::vector<LocationResult>> searchCities(std::shared_ptr<NominatimClient> client, std::string query,
                                               std::optional<std::string> countryCode)
{
    std::vector<LocationResult> results;
    try {
        const std::vector<QueryItem> items = searchQuery(std::move(query), countryCode);
        // The status is not looked at: an error page fails as an undecodable answer.
        const HttpResponse response = co_await client->get("/search", items);
        // A missing body is read as empty text, which fails to decode and is logged.
        for (const auto& hit : decodeHits(response.body.value_or("")))
            if (auto result = locationResult(hit))
                results.push_back(std::move(*result));
    } catch (const std::exception& error) {
        // Only the exception's text is logged; the caller just receives the results gathered so
        // far.
        AppLog::citySearchFailed(error.what());
    }
    co_return results;
}

}  // namespace zelmor
