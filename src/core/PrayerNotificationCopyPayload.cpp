/*
 * Reads and writes the notification copy document. Decoding first checks nesting depth and parses
 * without exceptions. It then walks the tree by key, carrying a dotted path, so the first fault
 * throws a decoding error that names its member. Encoding writes the same members back in a fixed
 * order. Equality between payloads compares texts after NFC composition, so the same words stored
 * with a different Unicode composition still match.
 */
#include "core/PrayerNotificationCopyPayload.h"

#include "platform/json/JsonNesting.h"

#include <nlohmann/json.hpp>
#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>

#include <cmath>
#include <limits>

namespace zelmor {

namespace {

using Json = nlohmann::json;

// --- Equality: canonically equivalent texts are the same text.

std::string composed(const std::string& text)
{
    // If ICU cannot provide the normalizer or normalization fails, the text comes back unchanged
    // and comparison falls back to raw bytes. Example: "é" as one code point and as "e" plus a
    // combining accent compose to the same bytes.
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    std::string result;
    icu::StringByteSink<std::string> sink(&result);
    if (U_SUCCESS(status))
        nfc->normalizeUTF8(0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), sink, nullptr, status);
    return U_SUCCESS(status) ? result : text;
}

bool sameText(const std::string& a, const std::string& b)
{
    // Byte equality is tried first, so normalization runs only for texts that differ.
    return a == b || composed(a) == composed(b);
}

bool sameTexts(const PrayerNotificationCopyTexts& a, const PrayerNotificationCopyTexts& b)
{
    // Lists must match in length and position; the same texts in another order are unequal.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!sameText(a[i], b[i]))
            return false;
    }
    return true;
}

// --- Decoding: strict, by key; the first fault names its member.

[[noreturn]] void reject(const std::string& path, std::string_view problem)
{
    throw PrayerNotificationCopyDecodingError("notification copy: " + std::string(problem) + " at " +
                                              (path.empty() ? std::string("the top level") : path));
}

std::string memberPath(const std::string& path, std::string_view key)
{
    return path.empty() ? std::string(key) : path + "." + std::string(key);
}

void requireObject(const Json& value, const std::string& path)
{
    if (!value.is_object())
        reject(path, "expected an object");
}

// The member under `key`; missing and null are both faults.
const Json& required(const Json& object, std::string_view key, const std::string& path)
{
    // Example: with no "Asr" under start.byPrayer, the error reads "notification copy: missing key
    // at start.byPrayer.Asr".
    const auto found = object.find(key);
    if (found == object.end())
        reject(memberPath(path, key), "missing key");
    if (found->is_null())
        reject(memberPath(path, key), "null value");
    return *found;
}

// The member under `key`, or none when it is missing or null.
const Json* optional(const Json& object, std::string_view key)
{
    const auto found = object.find(key);
    // A null member is treated exactly like a missing one, so "rollout": null decodes as no
    // rollout.
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

std::string decodeText(const Json& value, const std::string& path)
{
    // No coercion: a number or boolean where a string belongs is a fault.
    if (!value.is_string())
        reject(path, "expected a string");
    return value.get<std::string>();
}

// An integer that fits 64 bits; a float passes only when it is a whole number in range.
std::int64_t decodeInteger(const Json& value, const std::string& path)
{
    // nlohmann stores non-negative integers as unsigned. Negative ones therefore take this branch
    // and all others the next, where values above 2^63 - 1 are rejected.
    if (value.is_number_integer() && !value.is_number_unsigned())
        return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            reject(path, "integer out of range");
        return static_cast<std::int64_t>(number);
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        constexpr double limit = 9223372036854775808.0;  // 2^63
        // 2^63 is exact as a double and is excluded because it exceeds the int64 maximum, while
        // -2^63 fits. Example: 3.0 gives 3, while 3.5 and 1e19 are rejected.
        if (number != std::floor(number) || number < -limit || number >= limit)
            reject(path, "expected an integer");
        return static_cast<std::int64_t>(number);
    }
    // Strings, booleans, arrays and objects all end here.
    reject(path, "expected an integer");
}

PrayerNotificationCopyTexts decodeTexts(const Json& value, const std::string& path)
{
    if (!value.is_array())
        reject(path, "expected an array of strings");
    PrayerNotificationCopyTexts texts;
    texts.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i)
        texts.push_back(decodeText(value[i], path + "[" + std::to_string(i) + "]"));
    return texts;
}

PrayerNotificationCopyTexts requiredTexts(const Json& object, std::string_view key, const std::string& path)
{
    return decodeTexts(required(object, key, path), memberPath(path, key));
}

PrayerNotificationCopyByPrayerPayload decodeByPrayer(const Json& value, const std::string& path)
{
    requireObject(value, path);
    // Designated initializers run in order, so the first missing prayer reported follows field
    // order; members under other keys are ignored.
    return {
        .Fajr = requiredTexts(value, "Fajr", path),
        .Sunrise = requiredTexts(value, "Sunrise", path),
        .Dhuhr = requiredTexts(value, "Dhuhr", path),
        .Asr = requiredTexts(value, "Asr", path),
        .Maghrib = requiredTexts(value, "Maghrib", path),
        .Isha = requiredTexts(value, "Isha", path),
        .jumuah = requiredTexts(value, "jumuah", path),
    };
}

PrayerNotificationCopyKindPayload decodeKind(const Json& object, std::string_view key)
{
    const std::string path(key);
    // The kind is a top-level member, so its own name is the path of everything inside it.
    const Json& value = required(object, key, {});
    requireObject(value, path);
    PrayerNotificationCopyKindPayload kind;
    kind.common = requiredTexts(value, "common", path);
    kind.byPrayer = decodeByPrayer(required(value, "byPrayer", path), memberPath(path, "byPrayer"));
    return kind;
}

std::optional<PrayerNotificationCopyRollout> decodeRollout(const Json& document)
{
    const Json* value = optional(document, "rollout");
    if (!value)
        return std::nullopt;
    requireObject(*value, "rollout");
    PrayerNotificationCopyRollout rollout;
    if (const Json* includeOneIn = optional(*value, "includeOneIn"))
        rollout.includeOneIn = decodeInteger(*includeOneIn, "rollout.includeOneIn");
    return rollout;
}

// --- Encoding: members in field order, optional ones only when present.

using OrderedJson = nlohmann::ordered_json;

OrderedJson encodeByPrayer(const PrayerNotificationCopyByPrayerPayload& byPrayer)
{
    // Ordered JSON keeps insertion order, so members come out in this sequence.
    return OrderedJson{
        {"Fajr", byPrayer.Fajr},   {"Sunrise", byPrayer.Sunrise}, {"Dhuhr", byPrayer.Dhuhr},
        {"Asr", byPrayer.Asr},     {"Maghrib", byPrayer.Maghrib}, {"Isha", byPrayer.Isha},
        {"jumuah", byPrayer.jumuah},
    };
}

OrderedJson encodeKind(const PrayerNotificationCopyKindPayload& kind)
{
    return OrderedJson{{"common", kind.common}, {"byPrayer", encodeByPrayer(kind.byPrayer)}};
}

}  // namespace

bool operator==(const PrayerNotificationCopyByPrayerPayload& a, const PrayerNotificationCopyByPrayerPayload& b)
{
    return sameTexts(a.Fajr, b.Fajr) && sameTexts(a.Sunrise, b.Sunrise) && sameTexts(a.Dhuhr, b.Dhuhr) &&
           sameTexts(a.Asr, b.Asr) && sameTexts(a.Maghrib, b.Maghrib) && sameTexts(a.Isha, b.Isha) &&
           sameTexts(a.jumuah, b.jumuah);
}

bool operator==(const PrayerNotificationCopyKindPayload& a, const PrayerNotificationCopyKindPayload& b)
{
    return sameTexts(a.common, b.common) && a.byPrayer == b.byPrayer;
}

bool operator==(const PrayerNotificationCopyPayload& a, const PrayerNotificationCopyPayload& b)
{
    // The version is compared after composition like the other texts; the rollout uses its own
    // equality.
    return sameText(a.version, b.version) && a.rollout == b.rollout && a.start == b.start && a.before15 == b.before15;
}

PrayerNotificationCopyPayload decodePrayerNotificationCopyPayload(const nlohmann::json& document)
{
    requireObject(document, {});
    PrayerNotificationCopyPayload payload;
    // Members are decoded in the order version, rollout, start, before15, which fixes which fault
    // is reported when several exist.
    payload.version = decodeText(required(document, "version", {}), "version");
    payload.rollout = decodeRollout(document);
    payload.start = decodeKind(document, "start");
    payload.before15 = decodeKind(document, "before15");
    return payload;
}

PrayerNotificationCopyPayload decodePrayerNotificationCopyPayload(std::string_view jsonText)
{
    if (!isShallowEnoughJson(jsonText))
        reject({}, "nested too deep");
    // The false argument makes parse return a discarded value on a syntax error instead of
    // throwing, so every failure surfaces as the decoding error.
    Json document = Json::parse(jsonText, nullptr, false);
    if (document.is_discarded())
        reject({}, "not valid JSON");
    return decodePrayerNotificationCopyPayload(document);
}

std::optional<std::string> encodePrayerNotificationCopyPayload(const PrayerNotificationCopyPayload& payload)
{
    OrderedJson document;
    document["version"] = payload.version;
    if (payload.rollout) {
        // Built as an explicit object so an empty rollout encodes as {} rather than null, which
        // decoding would read as no rollout.
        OrderedJson rollout = OrderedJson::object();
        if (payload.rollout->includeOneIn)
            rollout["includeOneIn"] = *payload.rollout->includeOneIn;
        document["rollout"] = std::move(rollout);
    }
    document["start"] = encodeKind(payload.start);
    document["before15"] = encodeKind(payload.before15);
    try {
        return document.dump();
    } catch (const nlohmann::json::type_error&) {
        return std::nullopt;  // a text that is not valid UTF-8
    }
}

}  // namespace zelmor
