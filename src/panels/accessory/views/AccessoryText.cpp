/*
 * Breaks text into lines that fit a width and stacks those lines into a drawing, using a
 * TextMeasurer for every width. wrapText splits the text at each '\n' and passes each paragraph to
 * wrapParagraph. wrapParagraph fills lines word by word and cuts an over-wide word at code-point
 * boundaries through fittingPrefix. Each Line keeps its byte offset in the whole text, so the
 * maxLines cut can take the rest of the text from there. layoutText measures each wrapped line and
 * places it one font height below the one before.
 */
#include "AccessoryText.h"

#include <algorithm>
#include <utility>

namespace zelmor {

namespace {

bool isContinuationByte(char c)
{
    // UTF-8 continuation bytes have the bit pattern 10xxxxxx, so a cut placed just before one
    // would split a code point.
    return (static_cast<unsigned char>(c) & 0xc0) == 0x80;
}

// The longest prefix of `word` (whole code points, at least one) that fits `width`.
std::size_t fittingPrefix(const TextMeasurer& measurer, std::string_view word, const TextStyle& style, double width)
{
    std::size_t fits = 0;
    for (std::size_t end = 1; end <= word.size(); ++end) {
        // A cut at the end of the word is always allowed; any other cut is allowed only where a
        // new code point begins.
        if (end < word.size() && isContinuationByte(word[end]))
            continue;
        // The search stops at the first prefix that is too wide, so `fits` holds the last prefix
        // measured as fitting.
        if (measurer.width(word.substr(0, end), style) > width)
            break;
        fits = end;
    }
    if (fits > 0)
        return fits;
    // Even the first code point is too wide: it is returned alone, so the caller still consumes at
    // least one code point per piece and its loop ends.
    std::size_t first = 1;
    while (first < word.size() && isContinuationByte(word[first]))
        ++first;
    return first;
}

// A line and where it starts in the whole text.
struct Line {
    std::string text;
    std::size_t start;
};

// Lines of one paragraph (no line breaks inside) that starts at `offset` of the whole text.
void wrapParagraph(const TextMeasurer& measurer, std::string_view paragraph, std::size_t offset,
                   const TextStyle& style, double width, std::vector<Line>& lines)
{
    // The start is set to the paragraph's offset up front, so an empty paragraph still yields one
    // empty line that points at its own place in the text.
    Line line{{}, offset};
    std::size_t position = 0;
    while (position < paragraph.size()) {
        // Words are split on single spaces only: two spaces in a row give an empty word, which is
        // kept as an extra space on the current line.
        const std::size_t space = paragraph.find(' ', position);
        const std::size_t end = space == std::string_view::npos ? paragraph.size() : space;
        std::string_view word = paragraph.substr(position, end - position);
        std::size_t wordStart = offset + position;
        // After the last word `position` goes one past the paragraph's end, and that ends the
        // loop.
        position = end + 1;
        const std::string candidate = line.text.empty() ? std::string(word) : line.text + " " + std::string(word);
        if (measurer.width(candidate, style) <= width) {
            if (line.text.empty())
                line.start = wordStart;
            line.text = candidate;
            continue;
        }
        // The word doesn't fit after the current text: the current line is finished and the word
        // starts a new one.
        if (!line.text.empty())
            lines.push_back(std::exchange(line, {}));
        // A word wider than a whole line is cut into pieces that each fill a line of their own;
        // what is left becomes the start of the next line.
        while (measurer.width(word, style) > width) {
            const std::size_t cut = fittingPrefix(measurer, word, style, width);
            lines.push_back({std::string(word.substr(0, cut)), wordStart});
            word.remove_prefix(cut);
            wordStart += cut;
        }
        line = {std::string(word), wordStart};
    }
    // The line in progress is always pushed, so every paragraph adds at least one line, even an
    // empty one.
    lines.push_back(std::move(line));
}

}  // namespace

std::vector<std::string> wrapText(const TextMeasurer& measurer, std::string_view text, const TextStyle& style,
                                  double width, int maxLines)
{
    std::vector<Line> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        // With no further break the length stays npos, and substr then takes everything to the
        // end.
        const std::size_t length = end == std::string_view::npos ? end : end - start;
        wrapParagraph(measurer, text.substr(start, length), start, style, width, lines);
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    // A negative maxLines is treated as 0, which means no limit.
    const auto limit = static_cast<std::size_t>(std::max(maxLines, 0));
    if (limit > 0 && lines.size() > limit) {
        // The last line takes the rest of the text, line breaks read as spaces.
        std::string rest(text.substr(lines[limit - 1].start));
        std::replace(rest.begin(), rest.end(), '\n', ' ');
        lines.resize(limit);
        lines.back().text = std::move(rest);
    }
    std::vector<std::string> texts;
    for (Line& line : lines)
        texts.push_back(std::move(line.text));
    return texts;
}

AccessoryDrawing layoutText(const TextMeasurer& measurer, std::string_view text, const TextStyle& style, Color color,
                            double width, int maxLines, TextAlignment alignment)
{
    AccessoryDrawing drawing;
    const double lineHeight = measurer.metrics(style).height();
    double widest = 0;
    for (const std::string& line : wrapText(measurer, text, style, width, maxLines)) {
        // Clamped because a last line that holds the rest of the text can be wider than `width`.
        const double lineWidth = std::min(measurer.width(line, style), width);
        const double x = alignment == TextAlignment::centre ? (width - lineWidth) / 2 : 0;
        // The running height before this line is added is the line's y.
        drawing.items.push_back(PlacedText{line, style, color, {x, drawing.size.height, lineWidth, lineHeight}, 1});
        drawing.size.height += lineHeight;
        widest = std::max(widest, lineWidth);
    }
    drawing.size.width = alignment == TextAlignment::centre ? width : widest;
    return drawing;
}

}  // namespace zelmor
