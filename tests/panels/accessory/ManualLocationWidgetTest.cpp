/*
 * Checks the manual location layout functions with a fake text measurer, and the Qt widget that
 * holds the search field and result list. The result area shows exactly one of an idle hint, a
 * spinner, a no-results message or a scrollable list, chosen from the three ManualLocationContent
 * flags. The result list lays out one selectable row per result, with label lines and formatted
 * coordinates. The widget test types into the real field, answers the pending search, clicks a
 * row, and checks that a short query hides the list.
 */
#include "panels/accessory/views/AccessoryPanel.h"
#include "panels/accessory/views/ManualLocationViewLayout.h"
#include "panels/accessory/views/ManualLocationViewWidget.h"

#include "AccessoryTestSupport.h"
#include "PendingCitySearch.h"

#include "notch/NotchModelFixture.h"
#include "notch/views/FakeTextMeasurer.h"

#include <gmock/gmock.h>

namespace zelmor {
namespace {

using namespace accessorytest;
using namespace notchtest;
using testing::ElementsAre;

const viewtest::FakeTextMeasurer fakeMeasurer;
const LocationResult cairoPick{"id-cairo", "Cairo, Egypt", {30.0444, 31.2357}, "EG"};
const LocationResult sydneyPick{"id-sydney", "Sydney, Australia", {-33.86882, 151.20929}, "AU"};

// texts holds only the strings below the header, because the header lines are removed before
// comparing.
struct AreaCase {
    const char* name;
    ManualLocationContent content;
    std::vector<std::string> texts;  // after the header
    bool spinner;
    bool list;
};

class ResultAreaLayout : public testing::TestWithParam<AreaCase> {};

TEST_P(ResultAreaLayout, ShowsOneThingInOrderOfPrecedence)
{
    const AreaCase& c = GetParam();
    const AccessoryDrawing drawing = layoutManualLocationView(c.content, fakeMeasurer);
    EXPECT_EQ(drawing.size, (Size{360, 440}));
    std::vector<std::string> shown = textStrings(drawing);
    // Counts the header's lines by laying out the same header at the 320 content width, so the cut
    // stays right if its text wraps differently.
    const auto headerLines = static_cast<std::ptrdiff_t>(
        texts(AccessoryHeader{"Set Location", "Search for a city and choose the one you want to use."}.layout(
                  320, fakeMeasurer))
            .size());
    ASSERT_GE(static_cast<std::ptrdiff_t>(shown.size()), headerLines);
    EXPECT_EQ(shown[0], "Set Location");
    shown.erase(shown.begin(), shown.begin() + headerLines);
    EXPECT_EQ(shown, c.texts);
    const bool hasSpinner = std::any_of(drawing.items.begin(), drawing.items.end(), [](const AccessoryItem& item) {
        return std::holds_alternative<AccessorySpinner>(item);
    });
    EXPECT_EQ(hasSpinner, c.spinner);
    EXPECT_EQ(drawing.scrollArea.has_value(), c.list);
    ASSERT_TRUE(drawing.textField);
    // The field sits at 20 + 14 + 13 + 10 = 57.
    EXPECT_EQ(drawing.textField->x, 20 + 14 + 13 + 10);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ResultAreaLayout,
    testing::Values(
        AreaCase{"Idle", {false, false, false}, {"Search by city", "Examples: Cairo, London, New York."}, false, false},
        AreaCase{"Searching", {true, true, true}, {}, true, false},
        AreaCase{"NoResults", {false, true, true}, {"No results", "Try adding the country name."}, false, false},
        AreaCase{"Results", {false, false, true}, {}, false, true}),
    [](const testing::TestParamInfo<AreaCase>& info) { return info.param.name; });

// Row actions carry the result index. The first row starts at y 2 and spans 320, each next row
// starts 8 below the previous one, and the list ends 2 below the last row.
TEST(ResultListLayout, RowsWithLabelsCoordinatesAndSelections)
{
    const AccessoryDrawing list = layoutManualLocationResults({cairoPick, sydneyPick}, 320, std::nullopt, fakeMeasurer);
    EXPECT_THAT(textStrings(list), ElementsAre("Cairo, Egypt", "30.0444, 31.2357", "Sydney, Australia",
                                               "-33.8688, 151.2093"));
    ASSERT_EQ(list.controls.size(), 2u);
    EXPECT_EQ(list.controls[0].action, (AccessoryAction{"select", 0}));
    EXPECT_EQ(list.controls[0].frame.y, 2);
    EXPECT_EQ(list.controls[0].frame.width, 320);
    EXPECT_EQ(list.controls[1].frame.y, list.controls[0].frame.maxY() + 8);
    EXPECT_EQ(list.size.height, list.controls[1].frame.maxY() + 2);
}

// Three 60-character words cannot fit on two lines at 320, so the label is cut to two lines,
// followed by the coordinates line.
TEST(ResultListLayout, ALongLabelIsCutAfterTwoLines)
{
    LocationResult place = cairoPick;
    place.label = std::string(60, 'x') + " " + std::string(60, 'y') + " " + std::string(60, 'z');
    const std::vector<PlacedText> lines = texts(layoutManualLocationResults({place}, 320, std::nullopt, fakeMeasurer));
    ASSERT_EQ(lines.size(), 3u);  // two lines of the label, then the coordinates
    EXPECT_EQ(lines[2].text, "30.0444, 31.2357");
}

class ManualLocationWidgetTest : public NotchModelTest {
protected:
    ManualLocationWidgetTest()
    {
        // Unlike the view tests, this fixture gives the model an automatic place in Cairo.
        location.autoPlace = PendingLocationProvider::Place{"Cairo", "EG", TimeZone::named("Africa/Cairo").value()};
        settings.markOnboardingComplete();
        makeModel();
    }

    PendingCitySearch search;
    CapturingLogSink fontLog;
    FontRegistry fonts{fontLog};
    QtTextMeasurer measurer{fonts};
    int selections = 0;
};

TEST_F(ManualLocationWidgetTest, TypingSearchesAndAClickedRowSelects)
{
    auto view = ManualLocationView::create(*model, search, analytics, executor, [this] { ++selections; });
    ManualLocationViewWidget widget(view, measurer, executor);
    // The widget has the same 360 by 440 size as the layout.
    EXPECT_EQ(widget.size(), QSize(360, 440));
    EXPECT_EQ(widget.searchField().placeholderText(), "Search city");
    EXPECT_GT(widget.searchField().geometry().width(), 200);

    widget.searchField().setText("Cairo");
    executor.advance(0.5);
    ASSERT_THAT(search.queries, ElementsAre("Cairo"));
    search.answer({cairoPick, sydneyPick});
    executor.runUntilIdle();
    EXPECT_FALSE(widget.scrollArea().isHidden());
    EXPECT_EQ(widget.scrollArea().verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(widget.list().drawing().controls.size(), 2u);

    // Clicking the second row's frame selects the Sydney result, whose label is then saved.
    click(widget.list(), widget.list().drawing().controls.at(1).frame);
    executor.runUntilIdle();
    EXPECT_EQ(selections, 1);
    EXPECT_EQ(settings.manualPlaceLabel(), "Sydney, Australia");

    // One character is below the search minimum, so the list is hidden.
    widget.searchField().setText("C");
    executor.runUntilIdle();
    EXPECT_TRUE(widget.scrollArea().isHidden());
}

}  // namespace
}  // namespace zelmor
