#pragma once

#include "notch/views/TextMeasurer.h"

namespace zelmor::viewtest {

// Fixed advances, as fractions of the font size: "1" 0.4, the other digits 0.6, a space 0.3,
// every other character 0.5. Ascent 0.8, descent 0.2. Letter spacing is ignored.
class FakeTextMeasurer final : public TextMeasurer {
public:
    double width(std::string_view text, const TextStyle& style) const override
    {
        double advance = 0;
        for (char c : text)
            advance += c == '1' ? 0.4 : (c >= '0' && c <= '9') ? 0.6 : c == ' ' ? 0.3 : 0.5;
        return advance * style.size;
    }
    TextMetrics metrics(const TextStyle& style) const override { return {0.8 * style.size, 0.2 * style.size}; }
};

}  // namespace zelmor::viewtest
