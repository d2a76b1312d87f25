/*
 * Drives ManualLocationView, the city search used to set a location by hand. It runs over the real
 * notch view model, with a PendingCitySearch and place lookups that wait for the test to answer.
 * Typing is debounced by half a second of executor time, queries are trimmed and need two
 * characters, and answers to an older query are dropped. Selecting a result records analytics and
 * the place label, then waits for the place lookup before calling onSelect. Coordinate formatting
 * is pinned too, including under a numeric locale that uses a decimal comma.
 */
#include "panels/accessory/ManualLocationView.h"

#include "notch/NotchModelFixture.h"
#include "support/TemporaryFolder.h"

#include "PendingCitySearch.h"

#include <gmock/gmock.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace zelmor {
namespace {

using namespace notchtest;
using accessorytest::PendingCitySearch;
using testing::ElementsAre;
using testing::IsEmpty;

// value() throws if the zone database lacks the zone, so a missing zone fails every test here.
const TimeZone cairo = TimeZone::named("Africa/Cairo").value();
const LocationResult cairoPick{"id-cairo", "Cairo, Egypt", {30.0444, 31.2357}, "EG"};
const LocationResult gizaPick{"id-giza", "Giza, Egypt", {30.0131, 31.2089}, "EG"};
const PendingLocationProvider::Place cairoPlace{"Cairo", "EG", cairo};

// The city search over the real view model; searches and place lookups wait for the test.
class ManualLocationTest : public NotchModelTest {
protected:
    // With no automatic place and onboarding marked done, the model starts without a location. The
    // model must exist before the view is created over it.
    ManualLocationTest()
    {
        location.autoPlace.reset();
        settings.markOnboardingComplete();
        makeModel();
        view = ManualLocationView::create(*model, search, analytics, executor, [this] {
            events.push_back("onSelect");
        });
    }

    // Advancing the executor after each keystroke lets the debounce timer fire once enough time
    // has passed.
    void type(const std::string& text, double secondsAfter = 0)
    {
        view->queryDidChange(text);
        executor.advance(secondsAfter);
    }

    PendingCitySearch search;
    std::shared_ptr<ManualLocationView> view;
    std::vector<std::string> events;
};

// Each keystroke 0.3 s apart restarts the half-second wait, so 0.49 s after "Cairo" nothing has
// been sent and, at 0.5 s, one search goes out. The indicator stays off during the wait and turns
// on once the query is sent.
TEST_F(ManualLocationTest, TypingQuicklySendsOneSearchForTheWholeWord)
{
    for (const char* prefix : {"C", "Ca", "Cai", "Cair"})
        type(prefix, 0.3);
    type("Cairo", 0.49);
    EXPECT_THAT(search.queries, IsEmpty());
    EXPECT_FALSE(view->isSearching.get());
    executor.advance(0.01);
    EXPECT_THAT(search.queries, ElementsAre("Cairo"));
    EXPECT_EQ(search.pending.at(0).countryCode, std::nullopt);
    EXPECT_TRUE(view->isSearching.get());

    search.answer({cairoPick, gizaPick});
    executor.runUntilIdle();
    EXPECT_THAT(view->results.get(), ElementsAre(cairoPick, gizaPick));
    EXPECT_FALSE(view->isSearching.get());
    EXPECT_FALSE(view->noResults.get());
}

// Trimmed and counted as user-perceived characters, each of these is below two. " ab " trims to
// "ab", which is searched.
TEST_F(ManualLocationTest, FewerThanTwoCharactersSearchNothing)
{
    // A decomposed é, a flag, a letter between spaces: one character each.
    for (const char* query : {"e\u0301", "\U0001F1EA\U0001F1EC", "  a  ", "", "\u00a0"}) {
        type(query, 1);
        EXPECT_THAT(search.queries, IsEmpty()) << query;
        EXPECT_THAT(view->results.get(), IsEmpty());
        EXPECT_FALSE(view->isSearching.get());
    }
    type(" ab ", 0.5);
    EXPECT_THAT(search.queries, ElementsAre("ab"));
}

// Horizontal spaces are trimmed, including the no-break and ideographic spaces. Line breaks are
// kept, including U+2028.
TEST(ManualLocationQuery, TrimsSpacesAndTabsNotLineBreaks)
{
    const std::pair<const char*, const char*> cases[] = {
        {"  Cairo  ", "Cairo"},
        {"\tCairo\t", "Cairo"},
        {"\u00a0Cairo\u3000", "Cairo"},            // no-break and ideographic spaces
        {"\nCairo\n", "\nCairo\n"},                // line breaks stay
        {" New York ", "New York"},
        {"\u2028Cairo", "\u2028Cairo"},            // a line separator is a line break
        {" \t ", ""},
    };
    for (const auto& [text, trimmed] : cases)
        EXPECT_EQ(ManualLocationView::trimmedQuery(text), trimmed) << text;
}

// The answer for "Cair" arrives after "Cairo" was typed, so it is dropped. The indicator stays on
// because the newer query is still to run.
TEST_F(ManualLocationTest, ALateAnswerAfterANewerKeyIsDropped)
{
    type("Cair", 0.5);
    ASSERT_THAT(search.queries, ElementsAre("Cair"));
    type("Cairo");
    search.answer({gizaPick});
    executor.runUntilIdle();
    EXPECT_THAT(view->results.get(), IsEmpty());
    EXPECT_TRUE(view->isSearching.get());  // the newer key decides it

    executor.advance(0.5);
    ASSERT_THAT(search.queries, ElementsAre("Cair", "Cairo"));
    search.answer({cairoPick});
    executor.runUntilIdle();
    EXPECT_THAT(view->results.get(), ElementsAre(cairoPick));
    EXPECT_FALSE(view->isSearching.get());
}

// Dropping below two characters turns the indicator off at once and makes the later answer for
// "Cairo" count for nothing.
TEST_F(ManualLocationTest, ShorteningToOneCharacterHidesTheIndicatorAtOnce)
{
    type("Cairo", 0.5);
    EXPECT_TRUE(view->isSearching.get());
    type("C");
    EXPECT_FALSE(view->isSearching.get());
    search.answer({cairoPick});
    executor.runUntilIdle();
    EXPECT_THAT(view->results.get(), IsEmpty());
    EXPECT_FALSE(view->isSearching.get());
}

// The no-results flag clears on the next keystroke. A list, by contrast, stays while typing and is
// replaced only when the next search answers; 0.3 s is still inside the debounce.
TEST_F(ManualLocationTest, NoResultsClearsAtOnceAndAListStaysUntilTheNextSearch)
{
    type("Atlantis", 0.5);
    search.answer({});
    executor.runUntilIdle();
    EXPECT_TRUE(view->noResults.get());
    type("Atlantiss");
    EXPECT_FALSE(view->noResults.get());

    executor.advance(0.5);
    search.answer({cairoPick});
    executor.runUntilIdle();
    type("Cairo", 0.3);
    EXPECT_THAT(view->results.get(), ElementsAre(cairoPick));
    EXPECT_FALSE(view->isSearching.get());
}

// The answer lands after the view is gone and must change nothing. A new view then searches
// normally, and a null onSelect is accepted.
TEST_F(ManualLocationTest, ASearchEndingAfterTheWindowClosedChangesNothing)
{
    type("Cairo", 0.5);
    std::weak_ptr<ManualLocationView> weak = view;
    view.reset();
    EXPECT_TRUE(weak.expired());
    search.answer({cairoPick});
    executor.runUntilIdle();
    view = ManualLocationView::create(*model, search, analytics, executor, nullptr);
    type("Ca");
    executor.advance(1);
    EXPECT_THAT(search.queries, ElementsAre("Cairo", "Ca"));
}

// Analytics and the label are recorded before the place lookup is answered, while onSelect waits
// for that answer. The time zone and schedule follow the resolved place.
TEST_F(ManualLocationTest, SelectionCapturesSendsWaitsThenCallsOnSelect)
{
    view->selectResult(cairoPick);
    executor.runUntilIdle();
    EXPECT_THAT(analytics.names(), ElementsAre("location_set_manually"));
    EXPECT_EQ(analyticsProperties(analytics.events.at(0)),
              (AnalyticsProperties{{"location_name", std::string("Cairo, Egypt")}}));
    EXPECT_EQ(settings.manualPlaceLabel(), "Cairo, Egypt");
    EXPECT_THAT(events, IsEmpty());  // the place is still being resolved

    location.answerLookup(cairoPlace);
    executor.runUntilIdle();
    EXPECT_THAT(events, ElementsAre("onSelect"));
    EXPECT_EQ(model->timeZone.get(), cairo);
    EXPECT_TRUE(model->schedule.get());
}

// Releasing the view does not cancel a selection already made.
TEST_F(ManualLocationTest, ASelectionOutlivesItsWindow)
{
    view->selectResult(cairoPick);
    view.reset();
    executor.runUntilIdle();
    location.answerLookup(cairoPlace);
    executor.runUntilIdle();
    EXPECT_THAT(events, ElementsAre("onSelect"));
    EXPECT_EQ(model->locationName.get(), "Cairo, Egypt");
}

// Two selections make two lookups and two onSelect calls, but onboarding moves only from step 1 to
// step 2 and is not completed.
TEST_F(ManualLocationTest, ADoubleClickDuringOnboardingAdvancesOneStep)
{
    settings.resetOnboarding();
    send(NotchViewModel::ShowOnboarding{});
    ASSERT_EQ(model->onboardingStep.get(), 1);
    view->selectResult(cairoPick);
    view->selectResult(cairoPick);
    executor.runUntilIdle();
    ASSERT_EQ(location.pendingLookups.size(), 2u);
    location.answerLookup(cairoPlace);
    executor.runUntilIdle();
    location.answerLookup(cairoPlace);
    executor.runUntilIdle();
    EXPECT_EQ(model->onboardingStep.get(), 2);
    EXPECT_EQ(model->state.get(), NotchState::onboarding);
    EXPECT_FALSE(settings.isOnboardingComplete());
    EXPECT_THAT(events, ElementsAre("onSelect", "onSelect"));
}

// Builds a de_DE locale in a temporary folder, so the test does not depend on the machine's.
class GermanNumericLocale {
public:
    // localedef writes the locale into the temporary folder. An existing output counts as built
    // even if the command failed, and LOCPATH points the C library at the folder. isActive is true
    // only once setlocale accepts the name.
    GermanNumericLocale()
    {
        const std::string command = "localedef -i de_DE -f UTF-8 " + (folder.path() / "de_DE.UTF-8").string()
                                    + " >/dev/null 2>&1";
        built_ = std::system(command.c_str()) == 0 || std::filesystem::exists(folder.path() / "de_DE.UTF-8");
        if (!built_)
            return;
        setenv("LOCPATH", folder.path().c_str(), 1);
        built_ = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    }
    // Restores the C numeric locale and clears LOCPATH, so later tests format numbers as usual.
    ~GermanNumericLocale()
    {
        std::setlocale(LC_NUMERIC, "C");
        unsetenv("LOCPATH");
    }
    bool isActive() const { return built_; }

private:
    TemporaryFolder folder;
    bool built_ = false;
};

// Always four decimals, rounded: 151.20929 gives 151.2093 and -0.12776 gives -0.1278. Zero keeps
// its decimals.
TEST(ManualLocationCoordinates, Table)
{
    const std::pair<Coordinates, const char*> cases[] = {
        {{30.0444, 31.2357}, "30.0444, 31.2357"},
        {{-33.86882, 151.20929}, "-33.8688, 151.2093"},
        {{0, -0.5}, "0.0000, -0.5000"},
        {{90, -180}, "90.0000, -180.0000"},
        {{51.50735, -0.12776}, "51.5074, -0.1278"},
    };
    for (const auto& [coordinates, text] : cases)
        EXPECT_EQ(ManualLocationView::coordinatesText(coordinates), text);
}

TEST(ManualLocationCoordinates, IgnoreTheUsersDecimalComma)
{
    const GermanNumericLocale german;
    ASSERT_TRUE(german.isActive());
    char written[32];
    // Under this locale printf writes a comma, which proves the locale is in effect before
    // coordinatesText is checked.
    std::snprintf(written, sizeof written, "%.4f", 30.0444);
    ASSERT_STREQ(written, "30,0444");  // what the locale-following format would show
    EXPECT_EQ(ManualLocationView::coordinatesText({30.0444, 31.2357}), "30.0444, 31.2357");
}

}  // namespace
}  // namespace zelmor
