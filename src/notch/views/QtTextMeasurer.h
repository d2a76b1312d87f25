#pragma once

#include "TextMeasurer.h"
#include "platform/qt/FontRegistry.h"

#include <QFont>

#include <string>
#include <unordered_map>

namespace zelmor {

// Measures texts in the fonts the registry hands out; the views draw with the same fonts.
// Widths are kept: a frame measures the same few texts many times, and shaping is costly.
class QtTextMeasurer final : public TextMeasurer {
public:
    explicit QtTextMeasurer(const FontRegistry& fonts) : fonts_(fonts) {}

    double width(std::string_view text, const TextStyle& style) const override;
    TextMetrics metrics(const TextStyle& style) const override;
    QFont font(const TextStyle& style) const;

private:
    const FontRegistry& fonts_;
    mutable std::unordered_map<std::string, double> widths_;
};

}  // namespace zelmor
