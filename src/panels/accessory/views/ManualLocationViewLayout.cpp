/*
 * Builds the city search window and its separate result list as `AccessoryDrawing` values.
 * `layoutManualLocationView` stacks three rows: a header, a search field, and a result area that
 * the panel sizes from the room it passes to a function. The search field only reserves a
 * `textField` rect for a real text widget. The result area is a spinner, a centred message, or an
 * empty `scrollArea` rect for a widget to fill. `layoutManualLocationResults` stacks one row
 * button per result, each carrying a "select" action with that result's index.
 */
#include "ManualLocationViewLayout.h"

#include "AccessoryPanel.h"
#include "AccessoryPanelStyle.h"
#include "AccessoryPillButton.h"
#include "AccessoryText.h"
#include "panels/accessory/ManualLocationView.h"

#include <algorithm>

namespace zelmor {

namespace {

constexpr double fieldHeight = 46;
constexpr double fieldInset = 14;
constexpr double searchSymbolSize = 13;
constexpr double spinnerSize = 16;
constexpr double messageSymbolSize = 26;
constexpr double chevronSize = 12;
constexpr TextStyle messageTitleStyle{FontName::favoritBook, 16};
constexpr TextStyle messageDetailStyle{FontName::favoritMonoBook, 11};
constexpr TextStyle placeLabelStyle{FontName::favoritBook, 15};
constexpr TextStyle coordinatesStyle{FontName::favoritMonoBook, 11};

// Only the background and magnifying glass are drawn; typing happens in a widget placed over
// `textField`, which starts after the symbol and a 10 gap and stops `fieldInset` before the right
// edge. For a width of 300: textX = 14 + 13 + 10 = 37, text field width = 300 − 37 − 14 = 249.
AccessoryDrawing searchField(double width)
{
    AccessoryDrawing field;
    field.size = {width, fieldHeight};
    field.items.push_back(AccessoryShape{AccessoryShape::Kind::roundedRect, {0, 0, width, fieldHeight}, 16,
                                         Color::white(0.10), Color::white(0.12)});
    field.items.push_back(AccessorySymbol{AccessorySymbol::Kind::magnifyingGlass,
                                          {fieldInset, (fieldHeight - searchSymbolSize) / 2, searchSymbolSize,
                                           searchSymbolSize},
                                          AccessoryPanelStyle::secondaryText, 1.8});
    const double textX = fieldInset + searchSymbolSize + 10;
    field.textField = Rect{textX, 0, width - textX - fieldInset, fieldHeight};
    return field;
}

// A symbol, a title and a detail, centred in the room.
AccessoryDrawing message(AccessorySymbol::Kind symbol, const std::string& title, const std::string& detail,
                         Size room, const TextMeasurer& measurer)
{
    AccessoryDrawing column;
    column.items.push_back(AccessorySymbol{symbol, {(room.width - messageSymbolSize) / 2, 0, messageSymbolSize,
                                                    messageSymbolSize},
                                           AccessoryPanelStyle::secondaryText, 1.2});
    // The title starts 10 below the 26-high symbol, at y 36, and the detail another 10 below the
    // title's measured height.
    double y = messageSymbolSize + 10;
    const AccessoryDrawing titleLines =
        layoutText(measurer, title, messageTitleStyle, Color::white(), room.width, 0, TextAlignment::centre);
    column.append(titleLines, 0, y);
    y += titleLines.size.height + 10;
    const AccessoryDrawing detailLines = layoutText(measurer, detail, messageDetailStyle,
                                                    AccessoryPanelStyle::tertiaryText, room.width, 0,
                                                    TextAlignment::centre);
    column.append(detailLines, 0, y);
    column.size = {room.width, y + detailLines.size.height};

    AccessoryDrawing area;
    area.size = room;
    // Centres the column vertically; if the column is taller than the room, the offset is negative
    // and the column starts above the area's top.
    area.append(column, 0, (room.height - column.size.height) / 2);
    return area;
}

AccessoryDrawing resultArea(const ManualLocationContent& content, Size room, const TextMeasurer& measurer)
{
    // The checks run in order: searching wins over both flags and `noResults` wins over
    // `hasResults`; with none set, the "Search by city" prompt shows.
    if (content.isSearching) {
        AccessoryDrawing area;
        area.size = room;
        area.items.push_back(AccessorySpinner{
            {(room.width - spinnerSize) / 2, (room.height - spinnerSize) / 2, spinnerSize, spinnerSize}});
        return area;
    }
    if (content.noResults)
        return message(AccessorySymbol::Kind::magnifyingGlass, "No results", "Try adding the country name.", room,
                       measurer);
    if (content.hasResults) {
        AccessoryDrawing area;
        area.size = room;
        // Nothing is drawn here: the `scrollArea` rect covering the whole room tells the owning
        // widget where to put the list.
        area.scrollArea = Rect{0, 0, room.width, room.height};
        return area;
    }
    return message(AccessorySymbol::Kind::mapPin, "Search by city", "Examples: Cairo, London, New York.", room,
                   measurer);
}

AccessoryDrawing placeLabel(const LocationResult& place, double width, const TextMeasurer& measurer)
{
    // Keeps 12 between the text and the chevron at the right edge; for a width of 300 the text
    // gets 300 − 12 − 12 = 276.
    const double textWidth = width - 12 - chevronSize;
    AccessoryDrawing label = layoutText(measurer, place.label, placeLabelStyle, Color::white(), textWidth, 2);
    const double coordinatesTop = label.size.height + 6;
    const AccessoryDrawing coordinates = layoutText(measurer, ManualLocationView::coordinatesText(place.coordinates),
                                                    coordinatesStyle, AccessoryPanelStyle::tertiaryText, textWidth, 1);
    label.append(coordinates, 0, coordinatesTop);
    // The drawing is widened to the full row so the chevron sits at the right edge, centred on the
    // combined height of label and coordinates.
    label.size = {width, coordinatesTop + coordinates.size.height};
    label.items.push_back(AccessorySymbol{AccessorySymbol::Kind::chevronRight,
                                          {width - chevronSize, (label.size.height - chevronSize) / 2, chevronSize,
                                           chevronSize},
                                          AccessoryPanelStyle::secondaryText, 1.8});
    return label;
}

}  // namespace

AccessoryDrawing layoutManualLocationView(const ManualLocationContent& content, const TextMeasurer& measurer)
{
    // The third row has no fixed drawing; its function receives whatever room the panel gives it.
    const AccessoryPanel panel{360, 440, 30};
    const double width = panel.contentWidth();
    return panel.layout({
        {AccessoryHeader{"Set Location", "Search for a city and choose the one you want to use."}.layout(width,
                                                                                                          measurer),
         {}},
        {searchField(width), {}},
        {{}, [&](Size room) { return resultArea(content, room, measurer); }},
    });
}

AccessoryDrawing layoutManualLocationResults(const std::vector<LocationResult>& results, double width,
                                             const std::optional<AccessoryPress>& press,
                                             const TextMeasurer& measurer)
{
    const AccessoryRowButtonStyle rowStyle;
    AccessoryDrawing list;
    // Starting at height 2 gives the top margin, each later row adds an 8 gap, and the final +2 is
    // the bottom margin. With two rows 50 high: first at y 2 (height 52), second at 52 + 8 = 60
    // (height 110), then 112.
    list.size = {width, 2};
    for (std::size_t index = 0; index < results.size(); ++index) {
        const AccessoryAction action{"select", static_cast<int>(index)};
        // The label is narrower than the row by the row style's inset on each side.
        const AccessoryDrawing label = placeLabel(results[index], width - 2 * AccessoryRowButtonStyle::inset, measurer);
        const AccessoryDrawing row =
            rowStyle.layout(label, width, AccessoryDrawing::pressProgress(press, action), action);
        list.append(row, 0, list.size.height + (index > 0 ? 8 : 0));
        list.size.height += row.size.height + (index > 0 ? 8 : 0);
    }
    list.size.height += 2;
    return list;
}

}  // namespace zelmor
