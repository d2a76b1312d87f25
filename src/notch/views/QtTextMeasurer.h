#pragma once

#include "TextMeasurer.h"
#include "platform/qt/FontRegistry.h"

#include <QFont>

namespace zelmor {

// Measures texts in the fonts the registry hands out; the views draw with the same fonts.
class QtTextMeasurer final : public TextMeasurer {
public:
    explicit QtTextMeasurer(const FontRegistry& fonts) : fonts_(fonts) {}

    double width(std::string_view text, const TextStyle& style) const override;
    TextMetrics metrics(const TextStyle& style) const override;
    QFont font(const TextStyle& style) const;

private:
    const FontRegistry& fonts_;
};

}  // namespace zelmor
