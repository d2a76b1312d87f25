#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zelmor {

// A content type that an operation accepts in its answer: JSON, or any other type by its text.
class AcceptableContentType {
public:
    static AcceptableContentType json() { return AcceptableContentType(); }
    // Any text that reads "application/json" regardless of case is `json`; everything else is kept as given.
    explicit AcceptableContentType(std::string rawValue);

    bool isJson() const { return !other_; }
    std::string rawValue() const;
    // The cases an operation accepts by default: JSON alone.
    static std::vector<AcceptableContentType> allCases() { return {json()}; }

    friend bool operator==(const AcceptableContentType& a, const AcceptableContentType& b)
    {
        return a.rawValue() == b.rawValue();
    }

private:
    AcceptableContentType() = default;
    std::optional<std::string> other_;
};

// A preference weight from 0 to 1 in steps of 0.001.
class QualityValue {
public:
    QualityValue() = default;
    // Rounds to the nearest thousandth; throws std::invalid_argument outside 0...1.
    explicit QualityValue(double value);

    bool isOne() const { return thousandths_ == 1000; }
    std::string text() const;  // "0.5", "0.001", "1.0"

    friend bool operator==(QualityValue, QualityValue) = default;

private:
    std::uint16_t thousandths_ = 1000;
};

// One entry of an "Accept" header field.
struct AcceptHeaderContentType {
    AcceptableContentType contentType;
    QualityValue quality;

    // "application/json", with "; q=" and the quality added below 1.
    std::string rendered() const;
    // One entry per accepted case, each at quality 1.
    static std::vector<AcceptHeaderContentType> defaultValues();

    friend bool operator==(const AcceptHeaderContentType& a, const AcceptHeaderContentType& b)
    {
        return a.rendered() == b.rendered();
    }
};

}  // namespace zelmor
