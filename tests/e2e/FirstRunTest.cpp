// The first run: the real binary with a fresh home walks through the onboarding on the test's X
// display, against loopback servers for the geocoder and the link API.
#include "AppProcess.h"
#include "QrCode.h"
#include "ScreenText.h"
#include "TestDesktop.h"
#include "Xdotool.h"

#include "link/DesktopAccountViewModel.h"
#include "notch/NotchGeometry.h"
#include "notch/NotchLayout.h"
#include "notch/NotchWindowController.h"
#include "notch/views/NotchTabBar.h"
#include "notch/views/QtTextMeasurer.h"
#include "panels/accessory/views/AccessoryWindowPlacement.h"
#include "panels/accessory/views/ManualLocationViewLayout.h"
#include "panels/views/ExpandedPanelContent.h"
#include "panels/views/OnboardingView.h"
#include "platform/qt/FontRegistry.h"
#include "platform/qt/QtLocationManager.h"
#include "platform/qt/X11Atoms.h"
#include "platform/qt/X11Connection.h"
#include "platform/qt/X11Windows.h"
#include "platform/settings/FileUserDefaults.h"
#include "settings/SettingsStore.h"
#include "support/CapturingLogSink.h"
#include "support/LoopbackHttpServer.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zelmor::e2e {
namespace {

using testing::LoopbackHttpServer;
using Json = nlohmann::json;

constexpr const char* pairingUrl = "https://zelmor.example/pair?t=first-run-7";
const LocationResult makkah{"", "Makkah, Makkah Province, Saudi Arabia", {21.4225, 39.8262}, "SA"};

LoopbackHttpServer::Response json(const Json& body)
{
    LoopbackHttpServer::Response response;
    response.body = body.dump();
    return response;
}

// The link API's answers, each inside its envelope.
LoopbackHttpServer::Response linkAnswer(Json data)
{
    return json({{"result", {{"data", std::move(data)}}}});
}

Json device()
{
    return {{"id", "device-1"}, {"displayName", "Studio"}, {"localizedName", "amal"}, {"platform", "macos"}};
}

// The screen's point at the middle of `area`, given relative to `origin`.
QPoint middle(const Rect& area, double originX = 0, double originY = 0)
{
    return {static_cast<int>(std::lround(originX + area.midX())), static_cast<int>(std::lround(originY + area.midY()))};
}

QRect screenRect(const Rect& area, double originX = 0, double originY = 0)
{
    return QRect(static_cast<int>(std::lround(originX + area.x)), static_cast<int>(std::lround(originY + area.y)),
                 static_cast<int>(std::lround(area.width)), static_cast<int>(std::lround(area.height)));
}

// A window the window manager lists as managed (_NET_CLIENT_LIST), as the X server and its
// properties tell it.
struct ManagedWindow {
    bool overrideRedirect = false;
    std::set<std::string> types;   // _NET_WM_WINDOW_TYPE, by name
    std::set<std::string> states;  // _NET_WM_STATE, by name
};

std::vector<std::uint32_t> valuesOf(xcb_connection_t* connection, xcb_window_t window, std::string_view property)
{
    return propertyValues(connection, window, internAtom(connection, property));
}

std::set<std::string> atomNames(xcb_connection_t* connection, const std::vector<xcb_atom_t>& atoms)
{
    std::set<std::string> names;
    for (const xcb_atom_t atom : atoms) {
        auto* reply = xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, atom), nullptr);
        if (reply)
            names.emplace(xcb_get_atom_name_name(reply), std::size_t(xcb_get_atom_name_name_length(reply)));
        std::free(reply);
    }
    return names;
}

// The managed window that covers `area` of the screen, if any.
std::optional<ManagedWindow> managedWindowOver(const QRect& area)
{
    xcb_connection_t* connection = applicationX11Connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    for (const xcb_window_t window : valuesOf(connection, root, "_NET_CLIENT_LIST")) {
        auto* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
        auto* origin = xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr);
        const bool there = geometry && origin
                           && QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height).contains(area);
        std::free(geometry);
        std::free(origin);
        if (!there)
            continue;
        auto* attributes = xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window),
                                                           nullptr);
        ManagedWindow found{attributes && attributes->override_redirect,
                            atomNames(connection, valuesOf(connection, window, "_NET_WM_WINDOW_TYPE")),
                            atomNames(connection, valuesOf(connection, window, "_NET_WM_STATE"))};
        std::free(attributes);
        return found;
    }
    return std::nullopt;
}

bool clickAt(QPoint point)
{
    return warpPointer(point.x(), point.y()) && click();
}

class FirstRunTest : public ::testing::Test {
protected:
    FirstRunTest()
    {
        LoopbackHttpServer::Response search = json(Json::array({{
            {"lat", "21.4225"},
            {"lon", "39.8262"},
            {"display_name", "Makkah, Makkah Province, Saudi Arabia"},
            {"address",
             {{"city", "Makkah"}, {"state", "Makkah Province"}, {"country", "Saudi Arabia"}, {"country_code", "sa"}}},
        }}));
        geocoder.script("GET", "/search", search);
        geocoder.script("GET", "/reverse", json({{"address", {{"city", "Makkah"}, {"country_code", "sa"}}}}));

        linkApi.script("POST", "/api/trpc/desktopLink.registerDevice",
                       linkAnswer({{"status", "created"}, {"device", device()}}));
        linkApi.script("GET", "/api/trpc/desktopLink.getStatus",
                       linkAnswer({{"status", {{"status", "unlinked"}, {"device", device()}}}}));
        linkApi.script("POST", "/api/trpc/desktopLink.createPairingSession",
                       linkAnswer({{"pairing",
                                    {{"pairingToken", "first-run-7"},
                                     {"qrUrl", pairingUrl},
                                     {"expiresAt", "2099-01-01T00:00:00.000Z"}}}}));
        linkApi.script("POST", "/api/trpc/desktopLink.requestDownloadLink", linkAnswer({{"status", "sent"}}));
    }

    QProcessEnvironment environment() const
    {
        auto environment = home.environment();
        environment.insert("ZELMOR_GEOCODER_BASE_URL", QString::fromStdString(geocoder.baseUrl()));
        environment.insert("ZELMOR_DESKTOP_API_BASE_URL", QString::fromStdString(linkApi.baseUrl()));
        // The realtime channel finds a closed port.
        environment.insert("ZELMOR_DESKTOP_SUPABASE_URL", "http://127.0.0.1:9");
        return environment;
    }

    static Rect screen()
    {
        const QRect area = QGuiApplication::primaryScreen()->geometry();
        return {double(area.x()), double(area.y()), double(area.width()), double(area.height())};
    }

    // The onboarding fills the panel that hangs from the virtual notch.
    static Rect panel()
    {
        ScreenDescription description;
        description.frame = screen();
        return NotchWindowController::panelRect(NotchGeometry(description));
    }

    OnboardingHitAreas onboarding() const
    {
        return layoutOnboardingHitAreas({panel().width, panel().height}, NotchLayout::notchContentTopPadding + 10,
                                        measurer);
    }

    // The expanded panel's page buttons, "Now" and "All Prayers".
    Rect tabBar() const
    {
        const Size tabs = layoutNotchTabBar(true, measurer).size;
        return {NotchLayout::contentHorizontalPadding,
                NotchLayout::notchContentTopPadding + (ExpandedPanelContent::headerHeight - tabs.height) / 2,
                std::ceil(tabs.width), std::ceil(tabs.height)};
    }

    static QPoint onPanel(const Rect& area) { return middle(area, panel().x, panel().y); }

    // The text in `area` of the panel, read with a margin of the panel's black around it.
    std::string readOnPanel(const Rect& area) const
    {
        return readLine(grabScreen(screenRect(area, panel().x, panel().y).adjusted(-3, -3, 3, 3)));
    }

    // The QR tile as shown, inverted back to dark modules on light, read.
    std::optional<std::string> readQrTile() const
    {
        QImage tile = grabScreen(screenRect(onboarding().qrTile, panel().x, panel().y).adjusted(-6, -6, 6, 6));
        tile.invertPixels();
        return decodeQrCode(tile);
    }

    // The city search window opened by a click at `pointer`: where it stands, by its own layout.
    ScreenPoint citySearchOrigin(QPoint pointer) const
    {
        const Size size = layoutManualLocationView({}, measurer).size;
        return accessoryWindowOrigin(size, ScreenPoint{double(pointer.x()), double(pointer.y())}, screen());
    }

    // Types `city` into the search window at `origin` and chooses the first place found.
    void searchAndChoose(ScreenPoint origin, const QString& city, const LocationResult& place)
    {
        ASSERT_TRUE(pollUntil([] { return shownWindows("^Set Location") == 1; }));
        const AccessoryDrawing empty = layoutManualLocationView({}, measurer);
        ASSERT_TRUE(empty.textField);
        ASSERT_TRUE(clickAt(middle(*empty.textField, origin.x, origin.y)));
        ASSERT_TRUE(typeText(city));

        const AccessoryDrawing found = layoutManualLocationView({false, false, true}, measurer);
        ASSERT_TRUE(found.scrollArea);
        const Rect list = *found.scrollArea;
        const AccessoryDrawing rows = layoutManualLocationResults({place}, list.width, std::nullopt, measurer);
        ASSERT_FALSE(rows.controls.empty());
        const Rect row = rows.controls.front().frame;
        std::string text;
        EXPECT_TRUE(pollUntil([&] {
            text = readLine(grabScreen(screenRect(row, origin.x + list.x, origin.y + list.y)));
            return text.find(place.label.substr(0, place.label.find(','))) != std::string::npos;
        })) << "read \"" << text << "\"";
        ASSERT_TRUE(clickAt(middle(row, origin.x + list.x, origin.y + list.y)));
        EXPECT_TRUE(pollUntil([] { return shownWindows("^Set Location") == 0; }));
    }

    std::vector<LoopbackHttpServer::Request> requestsTo(const LoopbackHttpServer& server, const std::string& path) const
    {
        std::vector<LoopbackHttpServer::Request> found;
        for (auto& request : server.requests())
            if (request.path == path)
                found.push_back(request);
        return found;
    }

    std::vector<LoopbackHttpServer::Request> emailsSent() const
    {
        return requestsTo(linkApi, "/api/trpc/desktopLink.requestDownloadLink");
    }

    FileUserDefaults storedSettings() { return FileUserDefaults(home.configFolder().toStdString(), log); }

    // The address waiting to be sent, as the settings file holds it now.
    std::optional<std::string> pendingEmail() { return storedSettings().stringValue(pendingDownloadEmailKey); }

    // Step 1 asks for the location.
    void awaitLocationStep() const
    {
        std::string text;
        ASSERT_TRUE(pollUntil([&] {
            text = readOnPanel(onboarding().dontAllow);
            return text == "Don't Allow" || text == "Don’t Allow";
        })) << "read \"" << text << "\"";
    }

    // Step 2's QR tile carries the served pairing URL.
    void awaitLinkCode() const
    {
        std::optional<std::string> code;
        EXPECT_TRUE(pollUntil([&] { return (code = readQrTile()) == pairingUrl; }))
            << "read " << code.value_or("nothing");
    }

    // Types `address` into step 2's field and submits it with the arrow, which it returns.
    QPoint submitEmail(const QString& address) const
    {
        const QPoint submit = onPanel(onboarding().submit);
        EXPECT_TRUE(clickAt(onPanel(onboarding().emailField)));
        EXPECT_TRUE(typeText(address));
        EXPECT_TRUE(clickAt(submit));
        return submit;
    }

    // The onboarding has ended: the panel shows its page buttons, the onboarding fades out, and
    // the address has been sent and forgotten.
    void expectPanelAfterOnboarding()
    {
        std::string text;
        EXPECT_TRUE(pollUntil([&] { return (text = readOnPanel(tabBar())) == "Now All Prayers"; }))
            << "read \"" << text << "\"";
        EXPECT_TRUE(pollUntil([&] { return !readQrTile(); })) << "the onboarding fades out";
        EXPECT_TRUE(pollUntil([&] { return !emailsSent().empty(); }));
        EXPECT_TRUE(pollUntil([&] { return !pendingEmail(); })) << "the sent address is forgotten";
    }

    static void quit(AppProcess& app)
    {
        app.terminate();
        ASSERT_TRUE(app.waitForExit());
        EXPECT_TRUE(app.exitedNormally());
        EXPECT_EQ(app.exitCode(), 0) << app.standardError().toStdString();
    }

    // What the onboarding leaves behind: the address sent once, the place, the finished
    // onboarding's version, no address waiting.
    void expectSettingsAfterOnboarding()
    {
        const auto emails = emailsSent();
        ASSERT_EQ(emails.size(), 1u);
        EXPECT_EQ(Json::parse(emails.front().body), Json({{"email", "amal@example.com"}}));
        FileUserDefaults defaults = storedSettings();
        SettingsStore settings(defaults);
        EXPECT_EQ(settings.manualPlaceLabel(), makkah.label);
        EXPECT_EQ(settings.manualLatitude(), 21.4225);
        EXPECT_EQ(settings.manualLongitude(), 39.8262);
        EXPECT_EQ(defaults.stringValue(SettingsKey::onboardingCompletedVersion), "2");
        EXPECT_EQ(defaults.stringValue(pendingDownloadEmailKey), std::nullopt);
    }

    AppHome home;
    LoopbackHttpServer geocoder;
    LoopbackHttpServer linkApi;
    CapturingLogSink log;
    FontRegistry fonts{log};
    QtTextMeasurer measurer{fonts};
};

TEST_F(FirstRunTest, DontAllowThenACityThenTheLinkCodeAndAnEmailEndTheOnboarding)
{
    AppProcess app(environment());
    ASSERT_NO_FATAL_FAILURE(awaitLocationStep());
    const QPoint dontAllow = onPanel(onboarding().dontAllow);
    ASSERT_TRUE(clickAt(dontAllow));
    ASSERT_NO_FATAL_FAILURE(searchAndChoose(citySearchOrigin(dontAllow), "Makkah", makkah));
    const auto searches = requestsTo(geocoder, "/search");
    ASSERT_FALSE(searches.empty());
    EXPECT_EQ(searches.back().target.substr(0, 16), "/search?q=Makkah");

    awaitLinkCode();
    submitEmail("Amal@Example.com");
    expectPanelAfterOnboarding();
    ASSERT_NO_FATAL_FAILURE(quit(app));
    expectSettingsAfterOnboarding();
    EXPECT_EQ(storedSettings().boolValue(QtLocationManager::consentKey), std::nullopt) << "never asked";
}

TEST_F(FirstRunTest, AllowThenDontAllowInTheConsentPromptLeavesTheCityToTheEndOfTheOnboarding)
{
    AppProcess app(environment());
    ASSERT_NO_FATAL_FAILURE(awaitLocationStep());
    // "Allow" moves on to step 2 and asks for a fix, so the consent prompt opens.
    const int windows = shownWindows("^Zelmor Prayer$");
    ASSERT_TRUE(clickAt(onPanel(onboarding().allow)));
    ASSERT_TRUE(pollUntil([&] { return shownWindows("^Zelmor Prayer$") == windows + 1; }));
    // Escape answers with the prompt's "Don't Allow".
    ASSERT_TRUE(pressKey("Escape"));
    EXPECT_TRUE(pollUntil([&] { return storedSettings().boolValue(QtLocationManager::consentKey) == false; }));
    EXPECT_TRUE(pollUntil([&] { return shownWindows("^Zelmor Prayer$") == windows; }));

    // Without a place, the e-mail that would end the onboarding asks for a city first.
    awaitLinkCode();
    const QPoint submit = submitEmail("amal@example.com");
    ASSERT_NO_FATAL_FAILURE(searchAndChoose(citySearchOrigin(submit), "Makkah", makkah));
    expectPanelAfterOnboarding();
    ASSERT_NO_FATAL_FAILURE(quit(app));
    expectSettingsAfterOnboarding();
    EXPECT_EQ(storedSettings().boolValue(QtLocationManager::consentKey), false);
}

// The first run under a window manager, which gives the keyboard to the windows it manages only.
class FirstRunOnDesktopTest : public FirstRunTest, public ::testing::WithParamInterface<TestDesktop::Kind> {};

TEST_P(FirstRunOnDesktopTest, AnEmailTypedInTheLinkStepReachesItsFieldAndReturnEndsTheOnboarding)
{
    TestDesktop desktop(GetParam(), environment());
    ASSERT_TRUE(desktop.failure().isEmpty()) << desktop.failure().toStdString();
    ASSERT_TRUE(desktop.showNativeWindow());
    // A place chosen and the location refused before: "Allow" leads straight to the link step.
    {
        FileUserDefaults defaults = storedSettings();
        SettingsStore(defaults).setManualLocation(makkah.coordinates.latitude, makkah.coordinates.longitude, makkah.label);
        defaults.setValue(QtLocationManager::consentKey, false);
    }
    AppProcess app(environment());
    ASSERT_NO_FATAL_FAILURE(awaitLocationStep());
    ASSERT_TRUE(clickAt(onPanel(onboarding().allow)));
    awaitLinkCode();

    // The window manager gives the keyboard to the other window; a click on the field takes it back.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    ASSERT_TRUE(clickAt({screen.center().x(), screen.bottom() - 100}));
    ASSERT_TRUE(clickAt(onPanel(onboarding().emailField)));
    ASSERT_TRUE(typeText("Amal@Example.com"));
    ASSERT_TRUE(pressKey("Return"));
    expectPanelAfterOnboarding();
    ASSERT_NO_FATAL_FAILURE(quit(app));
    expectSettingsAfterOnboarding();
}

// mutter keeps the windows it manages below every window that bypasses it: the panel is a dock it
// manages, and the city search, a dialog of the panel's, is drawn above it where they overlap, also
// after a click on the panel.
TEST_F(FirstRunTest, UnderMutterThePanelIsADockAndTheCitySearchIsDrawnAboveIt)
{
    TestDesktop desktop(TestDesktop::Kind::mutterX11, environment());
    ASSERT_TRUE(desktop.failure().isEmpty()) << desktop.failure().toStdString();
    ASSERT_TRUE(desktop.showNativeWindow());
    AppProcess app(environment());
    ASSERT_NO_FATAL_FAILURE(awaitLocationStep());
    const QPoint dontAllow = onPanel(onboarding().dontAllow);
    ASSERT_TRUE(clickAt(dontAllow));
    ASSERT_TRUE(pollUntil([] { return shownWindows("^Set Location") == 1; }));

    // The window's title bar (mutter places its frame where the window asks to be), where the
    // panel's lower right corner is.
    const ScreenPoint origin = citySearchOrigin(dontAllow);
    const QRect panelArea = screenRect({0, 0, panel().width, panel().height}, panel().x, panel().y);
    const QRect titleBar(QPoint(int(origin.x) + 4, int(origin.y) + 8),
                         QPoint(panelArea.right() - 4, int(origin.y) + 24));
    ASSERT_TRUE(panelArea.contains(titleBar)) << "the windows overlap";
    // The panel's window, out of the taskbar and the pager and on every workspace.
    const auto notchWindow = managedWindowOver(panelArea.adjusted(1, 1, -1, -1));
    ASSERT_TRUE(notchWindow) << "mutter manages the panel's window";
    EXPECT_FALSE(notchWindow->overrideRedirect);
    EXPECT_TRUE(notchWindow->types.count("_NET_WM_WINDOW_TYPE_DOCK"));
    for (const char* state : {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_STATE_STICKY"})
        EXPECT_TRUE(notchWindow->states.count(state)) << state;
    auto titleBarShown = [&] {
        const QImage shot = grabScreen(titleBar);
        int light = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                light += shot.pixelColor(x, y).lightness() >= 40;
        return light > shot.width() * shot.height() / 2;
    };
    EXPECT_TRUE(pollUntil(titleBarShown)) << "the title bar over the panel";
    ASSERT_TRUE(clickAt(onPanel({onboarding().dontAllow.x, onboarding().dontAllow.y - 60, 4, 4})));
    EXPECT_TRUE(pollUntil(titleBarShown)) << "the title bar over the panel after a click on it";
    ASSERT_NO_FATAL_FAILURE(quit(app));
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, FirstRunOnDesktopTest,
                         ::testing::Values(TestDesktop::Kind::xfwm4, TestDesktop::Kind::mutterX11),
                         [](const auto& info) { return TestDesktop::name(info.param); });

}  // namespace
}  // namespace zelmor::e2e
