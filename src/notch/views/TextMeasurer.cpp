/*
 * Turns a text into the pieces paintText draws. Without tabular digits, or when the text has no
 * digit, the whole text is one piece at x 0. Otherwise each digit takes a cell as wide as the
 * style's widest digit and is centred in it. Runs of other characters keep their measured width
 * between the cells.
 */
#include "TextMeasurer.h"

#include <algorithm>

namespace zelmor {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

double widestDigit(const TextMeasurer& measurer, const TextStyle& style)
{
    double widest = 0;
    for (char digit = '0'; digit <= '9'; ++digit)
        widest = std::max(widest, measurer.width(std::string_view(&digit, 1), style));
    return widest;
}

}  // namespace

TextLine layoutLine(const TextMeasurer& measurer, std::string_view text, const TextStyle& style)
{
    if (!style.tabularDigits || std::none_of(text.begin(), text.end(), isDigit))
        return {{{std::string(text), 0}}, measurer.width(text, style)};
    // Measured once per call over the ten digits '0' to '9'.
    const double cell = widestDigit(measurer, style);
    TextLine line;
    for (std::size_t i = 0; i < text.size();) {
        if (isDigit(text[i])) {
            const std::string_view digit = text.substr(i, 1);
            // Centres the digit in its cell: with a cell 10 wide and a '1' 6 wide, the piece
            // starts 2 past the line's current width.
            line.pieces.push_back({std::string(digit), line.width + (cell - measurer.width(digit, style)) / 2});
            line.width += cell;
            ++i;
            continue;
        }
        // A non-digit run reaches to the next digit or to the end of the text.
        const std::size_t end = std::find_if(text.begin() + i, text.end(), isDigit) - text.begin();
        const std::string_view run = text.substr(i, end - i);
        line.pieces.push_back({std::string(run), line.width});
        line.width += measurer.width(run, style);
        i = end;
    }
    return line;
}

}  // namespace zelmor
