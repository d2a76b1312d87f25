#pragma once

#include "TextMeasurer.h"
#include "platform/qt/FontRegistry.h"

#include <QFont>
#include <QStaticText>

#include <string>
#include <unordered_map>

namespace zelmor {

// Measures texts in the fonts the registry hands out; the views draw with the same fonts.
// Widths, font metrics and laid-out texts are kept: a frame measures and draws the same few
// texts many times, and shaping is costly.
class QtTextMeasurer final : public TextMeasurer {
public:
    explicit QtTextMeasurer(const FontRegistry& fonts) : fonts_(fonts) {}

    double width(std::string_view text, const TextStyle& style) const override;
    TextMetrics metrics(const TextStyle& style) const override;
    QFont font(const TextStyle& style) const;
    // `text` laid out once in the style's font, plain (no markup), for drawing with that font.
    const QStaticText& laidOut(std::string_view text, const TextStyle& style) const;

private:
    static std::string key(std::string_view text, const TextStyle& style);

    const FontRegistry& fonts_;
    mutable std::unordered_map<std::string, double> widths_;
    mutable std::unordered_map<std::string, TextMetrics> metrics_;
    mutable std::unordered_map<std::string, QStaticText> laidOut_;
};

}  // namespace zelmor
