#pragma once

#include "api/DecodingError.h"
#include "api/DesktopLinkDateTranscoder.h"
#include "api/ValueSet.h"

#include <nlohmann/json.hpp>

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

// The one strict JSON codec of the desktop-link schemas.
//
// A schema is a plain struct that lists its members with `static constexpr auto members()`, in
// declaration order. Decoding reads them in that order and stops at the first failure: a required
// member must be present, not null and of its type; a missing or null optional member is absent,
// a present one must decode; undeclared members are ignored; a value-set string outside its set
// fails. Encoding writes required members always and optional ones only when present, never null.
// Schema members carry `{}` so that designated initializers may leave any of them out.

namespace zelmor {

using Json = nlohmann::json;
// A free-form JSON object (the sign-out body).
using JsonObject = Json::object_t;

struct PlainCoding {};
struct DateCoding {};  // a double of seconds since 1970 on the wire as an ISO 8601 string

template <class Owner, class Field, class Coding = PlainCoding>
struct SchemaMember {
    std::string_view key;
    Field Owner::*field;
};

template <class Owner, class Field>
constexpr SchemaMember<Owner, Field> member(std::string_view key, Field Owner::*field)
{
    return {key, field};
}

template <class Owner, class Field>
constexpr SchemaMember<Owner, Field, DateCoding> dateMember(std::string_view key, Field Owner::*field)
{
    return {key, field};
}

template <class T>
concept ObjectSchema = requires { T::members(); };

// A type that decodes and encodes itself, such as a oneOf choice.
template <class T>
concept CustomCoded = requires(const Json& json, const CodingPath& path, const T& value) {
    { T::decodeJSON(json, path) } -> std::same_as<T>;
    { value.encodeJSON() } -> std::same_as<Json>;
};

// Parses an answer body; text that is not JSON fails with dataCorrupted.
Json parseJSON(std::string_view text);

// A request body as the server has always received it: two-space indentation, one member per line,
// " : " between key and value, keys in sorted order, "{}" and "[]" for empty containers, "/" written
// as "\/", and bytes that are not valid UTF-8 replaced with U+FFFD. Equal values give equal bytes.
// Throws std::invalid_argument for more than 512 nested containers (no schema comes near).
std::string writePrettyJSON(const Json& value);

namespace codec {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

CodingPath appending(const CodingPath& path, std::string_view key);
void requireObject(const Json& value, const CodingPath& path);
std::string decodeString(const Json& value, const CodingPath& path);
bool decodeBool(const Json& value, const CodingPath& path);
std::int64_t decodeInteger(const Json& value, const CodingPath& path);
double decodeDate(const Json& value, const CodingPath& path);
[[noreturn]] void throwMissingKey(const CodingPath& memberPath);
[[noreturn]] void throwNullValue(const CodingPath& memberPath);
[[noreturn]] void throwOutsideValueSet(const CodingPath& path, std::string_view raw);

template <class T, class Coding>
T decodeValue(const Json& value, const CodingPath& path);
template <class T, class Coding>
Json encodeValue(const T& value);

template <class Owner, class Field, class Coding>
void decodeMember(Owner& owner, const Json& object, const CodingPath& path, const SchemaMember<Owner, Field, Coding>& m)
{
    CodingPath memberPath = appending(path, m.key);
    auto found = object.find(std::string(m.key));
    if constexpr (IsOptional<Field>::value) {
        if (found == object.end() || found->is_null())
            return;
        owner.*m.field = decodeValue<typename Field::value_type, Coding>(*found, memberPath);
    } else {
        if (found == object.end())
            throwMissingKey(memberPath);
        if (found->is_null())
            throwNullValue(memberPath);
        owner.*m.field = decodeValue<Field, Coding>(*found, memberPath);
    }
}

template <ObjectSchema T>
T decodeObject(const Json& value, const CodingPath& path)
{
    requireObject(value, path);
    T result{};
    std::apply([&](const auto&... members) { (decodeMember(result, value, path, members), ...); }, T::members());
    return result;
}

template <class T, class Coding>
T decodeValue(const Json& value, const CodingPath& path)
{
    if constexpr (std::is_same_v<Coding, DateCoding>) {
        static_assert(std::is_same_v<T, double>);
        return decodeDate(value, path);
    } else if constexpr (std::is_same_v<T, std::string>) {
        return decodeString(value, path);
    } else if constexpr (std::is_same_v<T, bool>) {
        return decodeBool(value, path);
    } else if constexpr (std::is_same_v<T, std::int64_t>) {
        return decodeInteger(value, path);
    } else if constexpr (ValueSet<T>) {
        std::string raw = decodeString(value, path);
        if (auto parsed = parseRawValue<T>(raw))
            return *parsed;
        throwOutsideValueSet(path, raw);
    } else if constexpr (ObjectSchema<T>) {
        return decodeObject<T>(value, path);
    } else {
        static_assert(CustomCoded<T>);
        return T::decodeJSON(value, path);
    }
}

template <class Owner, class Field, class Coding>
void encodeMember(Json& object, const Owner& owner, const SchemaMember<Owner, Field, Coding>& m)
{
    const Field& field = owner.*m.field;
    if constexpr (IsOptional<Field>::value) {
        if (field)
            object[std::string(m.key)] = encodeValue<typename Field::value_type, Coding>(*field);
    } else {
        object[std::string(m.key)] = encodeValue<Field, Coding>(field);
    }
}

template <class T, class Coding>
Json encodeValue(const T& value)
{
    if constexpr (std::is_same_v<Coding, DateCoding>) {
        return DesktopLinkDateTranscoder::encode(value);
    } else if constexpr (ValueSet<T>) {
        return std::string(rawValue(value));
    } else if constexpr (ObjectSchema<T>) {
        Json object = Json::object();
        std::apply([&](const auto&... members) { (encodeMember(object, value, members), ...); }, T::members());
        return object;
    } else if constexpr (CustomCoded<T>) {
        return value.encodeJSON();
    } else {
        static_assert(std::is_same_v<T, std::string> || std::is_same_v<T, bool> || std::is_same_v<T, std::int64_t> ||
                      std::is_same_v<T, JsonObject>);
        return Json(value);
    }
}

}  // namespace codec

// Decodes a schema value; failures are DecodingError, or DesktopLinkAPIError::invalidDate for a date
// the transcoder cannot read. `path` says where the value sits, for the errors.
template <class T>
T decodeJSON(const Json& value, const CodingPath& path = {})
{
    return codec::decodeValue<T, PlainCoding>(value, path);
}

template <class T>
Json encodeJSON(const T& value)
{
    return codec::encodeValue<T, PlainCoding>(value);
}

}  // namespace zelmor
