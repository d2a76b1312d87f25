/*
 * Implements the Accept header's values: content types that fold any spelling of
 * "application/json" into json, quality weights kept as whole thousandths, and the header text of
 * each entry.
 */
#include "AcceptableContentType.h"

#include "platform/http/HttpTransport.h"

#include <cmath>
#include <stdexcept>
#include <utility>

namespace zelmor {

namespace {

constexpr const char* jsonType = "application/json";

}  // namespace

AcceptableContentType::AcceptableContentType(std::string rawValue)
{
    // other_ stays empty for JSON, so "APPLICATION/JSON" reads back as "application/json" and
    // compares equal to json().
    if (!sameTextIgnoringCase(rawValue, jsonType))
        other_ = std::move(rawValue);
}

std::string AcceptableContentType::rawValue() const
{
    return other_ ? *other_ : jsonType;
}

QualityValue::QualityValue(double value)
{
    // Written as a negated test so that NaN, which fails both comparisons, also throws.
    if (!(value >= 0 && value <= 1))
        throw std::invalid_argument("a quality lies between 0 and 1");
    // Stores whole thousandths: 0.5 becomes 500, and 0.0004 rounds to 0.
    thousandths_ = std::uint16_t(std::lround(value * 1000));
}

std::string QualityValue::text() const
{
    // The fraction is padded to three digits and its trailing zeros dropped: 500 gives "500", then
    // "5", so "0.5"; 1000 keeps a single "0" and reads "1.0"; 1 reads "0.001".
    std::string digits = std::to_string(thousandths_ % 1000);
    digits.insert(0, 3 - digits.size(), '0');
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    return std::to_string(thousandths_ / 1000) + "." + digits;
}

std::string AcceptHeaderContentType::rendered() const
{
    std::string text = contentType.rawValue();
    if (!quality.isOne())
        text += "; q=" + quality.text();
    return text;
}

std::vector<AcceptHeaderContentType> AcceptHeaderContentType::defaultValues()
{
    std::vector<AcceptHeaderContentType> entries;
    for (auto& contentType : AcceptableContentType::allCases())
        entries.push_back({contentType, QualityValue()});
    return entries;
}

}  // namespace zelmor
