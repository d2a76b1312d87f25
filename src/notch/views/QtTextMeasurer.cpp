#include "QtTextMeasurer.h"

#include <QFontMetricsF>

namespace zelmor {

double QtTextMeasurer::width(std::string_view text, const TextStyle& style) const
{
    return QFontMetricsF(font(style)).horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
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
