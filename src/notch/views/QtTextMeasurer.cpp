#include "QtTextMeasurer.h"

#include <QFontMetricsF>

namespace zelmor {

namespace {

// Bounded: countdowns and clock times change all day long.
constexpr std::size_t keptTexts = 1024;

QString qtText(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// The size and kerning go first as raw bytes (formatting numbers on every lookup cost more than
// the lookup itself, and a frame makes dozens), then the font's name up to a separator no name has.
std::string QtTextMeasurer::key(std::string_view text, const TextStyle& style)
{
    std::string key;
    key.reserve(sizeof style.size + sizeof style.kerning + style.fontName.size() + 1 + text.size());
    key.append(reinterpret_cast<const char*>(&style.size), sizeof style.size);
    key.append(reinterpret_cast<const char*>(&style.kerning), sizeof style.kerning);
    key.append(style.fontName);
    key.push_back('\x1f');
    key.append(text);
    return key;
}

double QtTextMeasurer::width(std::string_view text, const TextStyle& style) const
{
    if (widths_.size() > keptTexts)
        widths_.clear();
    std::string textKey = key(text, style);
    auto found = widths_.find(textKey);
    if (found == widths_.end()) {
        const double width = QFontMetricsF(font(style)).horizontalAdvance(qtText(text));
        found = widths_.emplace(std::move(textKey), width).first;
    }
    return found->second;
}

TextMetrics QtTextMeasurer::metrics(const TextStyle& style) const
{
    std::string styleKey = key({}, style);
    auto found = metrics_.find(styleKey);
    if (found == metrics_.end()) {
        const QFontMetricsF metrics(font(style));
        found = metrics_.emplace(std::move(styleKey), TextMetrics{metrics.ascent(), metrics.descent()}).first;
    }
    return found->second;
}

const QStaticText& QtTextMeasurer::laidOut(std::string_view text, const TextStyle& style) const
{
    if (laidOut_.size() > keptTexts)
        laidOut_.clear();
    std::string textKey = key(text, style);
    auto found = laidOut_.find(textKey);
    if (found == laidOut_.end()) {
        QStaticText laid(qtText(text));
        laid.setTextFormat(Qt::PlainText);
        laid.prepare(QTransform(), font(style));
        found = laidOut_.emplace(std::move(textKey), std::move(laid)).first;
    }
    return found->second;
}

QFont QtTextMeasurer::font(const TextStyle& style) const
{
    return fonts_.font(style.fontName, style.size, style.kerning);
}

}  // namespace zelmor
