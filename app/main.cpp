// Zelmor Prayer: builds the Qt and Linux backends, hands them to the application delegate, and
// runs the event loop.
#include "AppDelegate.h"
#include "AppDesktopAccount.h"
#include "QtPresentationFactory.h"
#include "core/Analytics.h"
#include "core/AppLog.h"
#include "link/DesktopDeviceNames.h"
#include "link/DesktopRealtime.h"
#include "link/KeychainDesktopCredentialStore.h"
#include "notch/views/NotchRootView.h"
#include "notch/views/PrayerArtwork.h"
#include "platform/login/AutostartLoginItemService.h"
#include "platform/timezones/CountryZoneTable.h"
#include "platform/files/DataFiles.h"
#include "platform/secrets/FallbackPasswordStore.h"
#include "platform/files/InstanceLock.h"
#include "platform/secrets/FilePasswordStore.h"
#include "platform/settings/FileUserDefaults.h"
#include "platform/notifications/InProcessNotificationCenter.h"
#include "platform/logging/LogSink.h"
#include "platform/location/NominatimReverseGeocoder.h"
#include "platform/realtime/PhoenixRealtimeClient.h"
#include "platform/http/PlaceholderHostGuard.h"
#include "platform/timezones/PlaceTimeZones.h"
#include "platform/analytics/PostHogAnalyticsClient.h"
#include "platform/timezones/TimeZoneBoundaries.h"
#include "platform/http/URLText.h"
#include "platform/files/XdgFolders.h"
#include "platform/updates/FeedUpdater.h"
#include "platform/linux/CrashReporter.h"
#include "platform/desktop/WallClockMonitor.h"
#include "platform/qt/DBusNotificationDisplay.h"
#include "platform/qt/FontRegistry.h"
#include "platform/qt/LoadedVideoBackend.h"
#include "platform/qt/MediaEnvironment.h"
#include "platform/qt/QtAppHost.h"
#include "platform/qt/QtClockSetNotifier.h"
#include "platform/qt/QtExecutor.h"
#include "platform/qt/QtHttpTransport.h"
#include "platform/qt/QtLocationConsentPrompt.h"
#include "platform/qt/QtLocationManager.h"
#include "platform/qt/QtMenuTracker.h"
#include "platform/qt/QtQuitSignals.h"
#include "platform/qt/QtScreenSource.h"
#include "platform/qt/QtSystemEvents.h"
#include "platform/qt/QtTrayHostMonitor.h"
#include "platform/qt/QtUpdateWindow.h"
#include "platform/qt/QtWebSocketConnection.h"
#include "platform/qt/SecretServicePasswordStore.h"
#include "platform/qt/TransientParents.h"
#include "platform/qt/X11OverheardMessages.h"
#include "platform/qt/X11PointerMonitor.h"
#include "platform/qt/X11TaskbarSkip.h"
#include "panels/DesktopAccountPanel.h"
#include "panels/accessory/views/AccessoryMessageWindow.h"
#include "panels/accessory/views/ArtworkImage.h"
#include "panels/views/PanelContents.h"
#include "settings/SettingsStore.h"
#include "updates/BuildVersion.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QUrl>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

namespace zelmor {
namespace {

constexpr const char* desktopId = "com.zelmor.prayer";

std::string environmentText(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Exact placement and stacking need X11 (XWayland on a Wayland session); without a display Qt
// would abort with a core dump.
bool prepareDisplay()
{
    if (environmentText("QT_QPA_PLATFORM").empty())
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    if (environmentText("QT_QPA_PLATFORM") == "xcb" && environmentText("DISPLAY").empty()) {
        std::fputs("zelmor-prayer: no display. Start it in a desktop session, or on a virtual display: "
                   "xvfb-run -a scripts/run\n",
                   stderr);
        return false;
    }
    return true;
}

// One instance per user: two would draw two pills, deliver every notification twice and overwrite
// each other's settings file. The runtime folder may be unusable (one left from another user after
// `su`): the settings folder serves then.
InstanceLock lockOneInstance()
{
    std::vector<std::filesystem::path> folders;
    if (auto runtime = xdgRuntimeDir())
        folders.push_back(*runtime);
    folders.push_back(FileUserDefaults::defaultFolder());
    return takeInstanceLock(folders, "com.zelmor.prayer.lock");
}

// SIGTERM, SIGINT and SIGHUP wait while the application starts up, and reach the orderly quit
// once its handlers are in place: a quit requested early is not a kill.
void holdQuitSignals(int how)
{
    sigset_t quitSignals;
    sigemptyset(&quitSignals);
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&quitSignals, signal);
    sigprocmask(how, &quitSignals, nullptr);
}

std::string geocoderBaseUrl()
{
    return overriddenHttpUrl(processEnvironment(NominatimClient::baseUrlVariable), NominatimClient::defaultBaseUrl);
}

// The Linux and Qt services the application runs on, made in this order, over the log and the
// executor `run()` made first.
struct Backends {
    Backends(LogSink& log, QtExecutor& executor) : log(log), executor(executor) {}
    Backends(const Backends&) = delete;
    Backends& operator=(const Backends&) = delete;

    LogSink& log;
    QtExecutor& executor;
    const AppBuildIdentity& identity = AppBuildIdentity::shared();
    QString displayName = QString::fromStdString(identity.displayName);
    SystemWallClock wallClock;
    FileUserDefaults defaults{FileUserDefaults::defaultFolder(), log, FileUserDefaults::defaultLockWait,
                              SettingsStore::unusableEntryReason};
    // Services left at their placeholder hosts are not configured: nothing is sent to them.
    std::shared_ptr<PlaceholderHostGuard> http =
        std::make_shared<PlaceholderHostGuard>(std::make_shared<QtHttpTransport>());

    FontRegistry fonts{log};
    QtTextMeasurer measurer{fonts};
    // The consent question and the update error in the accessory windows' look.
    QtLocationConsentPrompt consentPrompt{displayName, accessoryMessagePresenter(measurer, executor)};
    std::unique_ptr<QtLocationManager> locationManager = QtLocationManager::makingSourceOnFirstUse(
        defaults, executor, consentPrompt, [] { return QtLocationManager::systemPositionSource(desktopId); });
    std::shared_ptr<NominatimClient> geocoding = std::make_shared<NominatimClient>(http, executor, geocoderBaseUrl());
    std::shared_ptr<const PlaceTimeZones> zones =
        std::make_shared<const PlaceTimeZones>(TimeZoneBoundaries::bundledFile(), CountryZoneTable(), log);

    SystemEvents systemEvents;
    QtSystemEvents systemEventSource{systemEvents, QDBusConnection::systemBus(), log};
    WallClockMonitor clockMoves{executor, wallClock, systemEvents};
    QtClockSetNotifier clockSets{clockMoves, log};
    // The desktop entry's Icon is its own name.
    DBusNotificationDisplay notificationDisplay{QDBusConnection::sessionBus(), {displayName, desktopId, desktopId}};
    InProcessNotificationCenter notifications{executor, wallClock, defaults, notificationDisplay, systemEvents, log};
    AutostartLoginItemService loginItems{AutostartLoginItemService::defaultAutostartFolder(),
                                         {desktopId, identity.displayName},
                                         AutostartLoginItemService::runningProgram()};
    std::shared_ptr<FallbackPasswordStore> passwords = std::make_shared<FallbackPasswordStore>(
        std::make_shared<SecretServicePasswordStore>(),
        std::make_shared<FilePasswordStore>(FilePasswordStore::defaultFolder(), log, isWellFormedInstallToken));
    const AppInfoDictionary& info = applicationInfo();
    // The system's names are read once per run: they change rarely, and reading them costs file reads.
    SystemNames names = readSystemNames();
    CrashReporter crashReporter{{identity.displayName, currentBuildVersion(info), currentBuildVersion(info),
                                 names.userName, names.localHostName},
                                CrashReportSpool(CrashReportSpool::defaultFolder()),
                                http,
                                executor};

    QtAppHost appHost;
    QtUpdaterWindows updateWindows;
    QtScreenSource screens{executor};
    QtTrayHostMonitor trayHost{QDBusConnection::sessionBus()};
    QtMenuTracker menus{executor};
    TransientParents transientParents;
    PostHogAnalyticsClient analyticsClient{executor, wallClock, http, defaults};
    Analytics analytics{analyticsClient, defaults, identity, [this] { return desktopDeviceName(names); },
                        [this] { return desktopUserName(names); }};
    NoopHaptics haptics;
    // The media stack is loaded with the first video, not at start.
    LoadedVideoBackend videos{LoadedVideoBackend::installedModule(), log};
    PrayerArtwork artwork{findDataFile("prayer-artwork"), videos, executor};
};

// The presentations over the backends: the notch and tray factory and the panels' views. The
// account model and the settings store are made by the delegate, so the panels' views are made on
// first use, when both exist.
struct Presentations {
    Presentations(Backends& backends, PointerMonitor& pointer)
        : backends(backends),
          factory({
              .executor = backends.executor,
              .wallClock = backends.wallClock,
              .screens = backends.screens,
              .trayHost = backends.trayHost,
              .pointer = pointer,
              .menus = backends.menus,
              .analytics = backends.analytics,
              .measurer = backends.measurer,
              .openURL = [](const std::string& url) { QDesktopServices::openUrl(QUrl(QString::fromStdString(url))); },
              .logo = artworkImage("zelmor-logo"),
              .makeNotchContent =
                  [this](NotchViewModel& model, const NotchGeometry& geometry) -> std::unique_ptr<QWidget> {
                  auto& b = this->backends;
                  return std::make_unique<NotchRootView>(
                      model, geometry,
                      NotchRootView::Services{b.executor, b.wallClock, b.measurer, b.artwork, panelContents(model)});
              },
              .appHost = backends.appHost,
              .displayName = backends.identity.displayName,
              .panels = [this](NotchViewModel& model) -> PanelContents& { return panelContents(model); },
              .account = [this] { return accountModel.get(); },
          })
    {
    }
    Presentations(const Presentations&) = delete;
    Presentations& operator=(const Presentations&) = delete;

    PanelContents& panelContents(NotchViewModel& model)
    {
        if (!panels)
            panels.emplace(PanelContents::Services{
                .panel = {model, model.settingsStore(), accountPanel.get(), backends.identity, backends.executor,
                          backends.measurer, backends.artwork, backends.haptics},
                .analytics = backends.analytics,
            });
        return *panels;
    }

    Backends& backends;
    std::shared_ptr<DesktopAccountViewModel> accountModel;
    std::unique_ptr<DesktopAccountPanel> accountPanel;
    std::optional<PanelContents> panels;
    QtPresentationFactory factory;
};

// The account model (with its panel, kept by the presentations) and the updater, made by the
// delegate when it launches.
AppComponents makeComponents(Backends& backends, Presentations& presentations)
{
    return {
        .makeAccountModel =
            [&](std::shared_ptr<DesktopLinkClientProviding> client, SettingsStore& settings) {
                auto& executor = backends.executor;
                std::shared_ptr<DesktopRealtime> realtime;
                if (desktopLinkRealtimeIsConfigured()) {
                    auto session = DesktopRealtime::defaultSession(executor, [&](std::string url, RealtimeClientOptions options) {
                        return std::make_shared<PhoenixRealtimeClient>(
                            executor, [] { return std::make_unique<QtWebSocketConnection>(); }, std::move(url),
                            std::move(options), backends.log);
                    });
                    realtime = std::make_shared<DesktopRealtime>(client, std::move(session), DesktopRealtime::defaultSleep(),
                                                                 [&wallClock = backends.wallClock] { return wallClock.now(); });
                }
                auto& analytics = backends.analytics;
                presentations.accountModel = DesktopAccountViewModel::create({
                    .client = std::move(client),
                    .settings = settings,
                    .realtime = std::move(realtime),
                    .currentAnalyticsId = [&analytics] { return analytics.currentAnonymousAnalyticsId(); },
                    .identifyEmail = [&analytics](std::string email) { return analytics.identifyAnalyticsEmail(email); },
                    .executor = executor,
                    .wallClock = backends.wallClock,
                    .defaults = backends.defaults,
                    .analytics = analytics,
                });
                presentations.accountPanel = std::make_unique<DesktopAccountPanel>(*presentations.accountModel);
                return std::make_shared<AppDesktopAccount>(presentations.accountModel);
            },
        .makeUpdater =
            [&](UpdaterDelegate& delegate, SettingsStore& settings) -> std::shared_ptr<Updater> {
            auto& b = backends;
            auto updater = std::make_shared<FeedUpdater>(
                b.http, b.executor, FeedUpdater::feedUrlFromEnvironment(), currentBuildVersion(b.info), delegate,
                std::make_shared<QtUpdateWindow>(b.displayName, accessoryMessagePresenter(b.measurer, b.executor)));
            updater->startScheduledChecks({b.wallClock, [&settings] { return settings.lastUpdateCheckAt(); },
                                           [&settings](double at) { settings.setLastUpdateCheckAt(at); }});
            return updater;
        },
    };
}

AppPlatform makePlatform(Backends& b)
{
    return {
        .executor = b.executor,
        .wallClock = b.wallClock,
        .info = b.info,
        .environment = processEnvironment,
        .appHost = b.appHost,
        .updateWindows = b.updateWindows,
        .screens = b.screens,
        .systemEvents = b.systemEvents,
        .defaults = b.defaults,
        .locationManager = std::move(b.locationManager),
        .geocoder = std::make_shared<NominatimReverseGeocoder>(b.geocoding, b.zones),
        .citySearch = b.geocoding,
        .loginItems = b.loginItems,
        .notificationCenter = b.notifications,
        .passwords = b.passwords,
        .random = std::make_shared<SystemSecureRandom>(),
        .readNames = [names = b.names] { return names; },
        .http = b.http,
        .analytics = b.analytics,
        .haptics = b.haptics,
        .configureAnalytics = [&analytics = b.analytics] { analytics.configureAnalytics(); },
        .startCrashReporting =
            [&crashReporter = b.crashReporter] {
                try {
                    crashReporter.start(CrashReporter::builtInDestination(), true);
                } catch (const std::filesystem::filesystem_error&) {
                    // No spool folder: the application runs without crash reports.
                }
            },
    };
}

int run(int argc, char** argv)
{
    // Everything is painted with QPainter; without this, Qt turns every video frame into an image
    // through an OpenGL context of its own on the main thread (a software one without a GPU).
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    // Made while this is the only thread: the application brings Qt's display and D-Bus threads.
    prepareMediaEnvironment();
    // Windows are drawn without X shared memory: through it, Qt waits for a round trip to the X
    // server before repainting what it last sent (the server might still be reading it), which made
    // the once a minute repaint of the countdown wake the application three times instead of once.
    // What is sent is small (a pill's line, or the 375 x 352 panel). Qt reads the switch when it
    // connects to the display; programs started later (a browser for a link) do not inherit it.
    // Qt's own lock guards the removal: Qt's threads are running by then.
    const bool sharedMemoryChosen = qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM");
    if (!sharedMemoryChosen)
        qputenv("QT_XCB_NO_MITSHM", "1");
    QApplication application(argc, argv);
    if (!sharedMemoryChosen)
        qunsetenv("QT_XCB_NO_MITSHM");
    QApplication::setQuitOnLastWindowClosed(false);
    // The application lives in its pill or tray item: none of its windows goes into a taskbar.
    X11TaskbarSkip offTaskbar;
    // Requests for the window manager heard on the root window are not Qt's to log as unhandled.
    const auto overheardMessages = X11OverheardMessages::create();
    QGuiApplication::setDesktopFileName(desktopId);
    QGuiApplication::setApplicationDisplayName(QString::fromStdString(AppBuildIdentity::shared().displayName));

    std::shared_ptr<LogSink> log = makeSystemLogSink();
    AppLog::setSink(log);
    QtExecutor executor;
    // What a callback, an observer or an unawaited task threw is logged as a fault; the application goes on.
    executor.setUnhandledErrorHandler([](std::exception_ptr error) {
        AppLog::app.log(LogLevel::error, "Unhandled error: %s", describeError(error));
    });
    // Checked before anything else is made: without it the pill cannot follow the pointer.
    auto pointer = X11PointerMonitor::create(executor);
    if (!pointer) {
        std::fputs("zelmor-prayer: the display offers no XInput 2.2 pointer events.\n", stderr);
        return 2;
    }

    Backends backends(*log, executor);
    Presentations presentations(backends, *pointer);
    auto delegate = AppDelegate::create(makePlatform(backends), presentations.factory,
                                        makeComponents(backends, presentations));

    QObject::connect(&application, &QCoreApplication::aboutToQuit, [&] { delegate->applicationWillTerminate(); });
    QtQuitSignals quitSignals([&] { backends.appHost.terminate(); });
    holdQuitSignals(SIG_UNBLOCK);
    executor.post([&] { delegate->applicationDidFinishLaunching(); });
    return application.exec();
}

}  // namespace
}  // namespace zelmor

int main(int argc, char** argv)
{
    zelmor::holdQuitSignals(SIG_BLOCK);
    if (!zelmor::prepareDisplay())
        return 2;
    const auto instance = zelmor::lockOneInstance();
    if (instance.heldByAnother) {
        std::puts("zelmor-prayer: already running.");
        return 0;
    }
    if (!instance.lock) {
        std::fprintf(stderr, "zelmor-prayer: cannot take the lock that keeps to one instance (%s).\n",
                     instance.failure.c_str());
        return 1;
    }
    return zelmor::run(argc, argv);
}
