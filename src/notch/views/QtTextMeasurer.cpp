#include "QtTextMeasurer.h"

#include <QFontMetricsF>

namespace zelmor {

double QtTextMeasurer::width(std::string_view text, const TextStyle& style) const
{
    // Bounded: countdowns and clock times change all day long.
    if (widths_.size() > 1024)
        widths_.clear();
    std::string key = std::string(style.fontName) + '\x1f' + std::to_string(style.size) + '\x1f'
        + std::to_string(style.kerning) + '\x1f' + std::string(text);
    auto found = widths_.find(key);
    if (found == widths_.end()) {
        const double width = QFontMetricsF(font(style)).horizontalAdvance(
            QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        found = widths_.emplace(std::move(key), width).first;
    }
    return found->second;
}

TextMetrics QtTextMeasurer::metrics(const TextStyle& style) const
{
    const QFontMetricsF metrics(font(style));
    return {metrics.ascent(), metrics.descent()};
}

QFont QtTextMeasurer::font(const TextStyle& style) const
{
    return fonts_.font(style.fontName, style.size, style.kerning);
}

}  // namespace zelmor
