#pragma once

#include "PlacedText.h"

#include <string>
#include <string_view>
#include <vector>

namespace zelmor {

// Vertical measures of a font: pixels above and below the baseline.
struct TextMetrics {
    double ascent = 0;
    double descent = 0;
    double height() const { return ascent + descent; }
};

// Measures texts in the design's fonts; the views get it injected, their layout tests a fake
// with fixed advances. Ignores `tabularDigits` (see tabularPieces).
class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    virtual double width(std::string_view text, const TextStyle& style) const = 0;
    virtual TextMetrics metrics(const TextStyle& style) const = 0;
};

// A run of a line drawn on its own, `x` from the line's left edge.
struct TextPiece {
    std::string text;
    double x = 0;
    friend bool operator==(const TextPiece&, const TextPiece&) = default;
};

// A line as it is drawn: the whole text as one run, or, with tabular digits, every digit centred
// in a cell as wide as the widest digit and the other characters in runs between them (the
// fonts offer no switch for equal-width digits, so the layout makes them).
struct TextLine {
    std::vector<TextPiece> pieces;
    double width = 0;
};

TextLine layoutLine(const TextMeasurer& measurer, std::string_view text, const TextStyle& style);

}  // namespace zelmor
