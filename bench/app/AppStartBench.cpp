// The application as a user meets it: from start until the pill is painted, and what it costs
// while it rests. Run on a private display: tests/support/run-on-own-display app_bench
//
// Every figure counts all of the process's threads. Each run has a home and a private session bus
// of its own that activates nothing, so no keyring or other desktop service answers or prompts.
#include "e2e/AppProcess.h"
#include "e2e/PanelPoints.h"
#include "e2e/ScreenText.h"
#include "e2e/ScreenWords.h"
#include "e2e/StoredSettings.h"
#include "e2e/Xdotool.h"
#include "async/Executor.h"
#include "platform/settings/FileUserDefaults.h"
#include "settings/SettingsStore.h"
#include "support/CapturingLogSink.h"
#include "support/LoopbackHttpServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <unistd.h>

namespace zelmor::e2e {
namespace {

using Json = nlohmann::json;
using testing::LoopbackHttpServer;

// The countdown stands at the right of the pill at the top centre.
const QRect countdownArea(640, 4, 200, 32);

bool pillIsPainted()
{
    const QImage image = grabScreen(countdownArea);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).lightness() > 200)
                return true;
    return false;
}


LoopbackHttpServer::Response linkAnswer(Json data)
{
    LoopbackHttpServer::Response response;
    response.body = Json{{"result", {{"data", std::move(data)}}}}.dump();
    return response;
}

// A Phoenix server on loopback that accepts every join and answers every heartbeat.
class HeartbeatServer {
public:
    HeartbeatServer()
    {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QWebSocketServer::newConnection, &server_, [this] {
            peer_.reset(server_.nextPendingConnection());
            QObject::connect(peer_.get(), &QWebSocket::textMessageReceived, peer_.get(), [this](const QString& text) {
                const Json frame = Json::parse(text.toStdString(), nullptr, false);
                if (!frame.is_array() || frame.size() != 5 || (frame[3] != "phx_join" && frame[3] != "heartbeat"))
                    return;
                if (frame[3] == "phx_join")
                    ++joins;
                const Json reply{frame[0], frame[1], frame[2], "phx_reply", {{"status", "ok"}, {"response", Json::object()}}};
                peer_->sendTextMessage(QString::fromStdString(reply.dump()));
            });
        });
    }
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(server_.serverPort()); }
    int joins = 0;

private:
    QWebSocketServer server_{"zelmor-bench-realtime", QWebSocketServer::NonSecureMode};
    std::unique_ptr<QWebSocket> peer_;
};

// How the phone link is configured for a run.
enum class Link {
    notConfigured,  // the build's placeholder hosts
    unreachable,    // an API that answers, a realtime address where nothing listens
    heartbeats,     // an API that answers and a realtime server that answers heartbeats only
};

// A returning user in London with the place service answering on loopback.
struct ReturningUser {
    explicit ReturningUser(Link link = Link::notConfigured) : link(link)
    {
        CapturingLogSink log;
        FileUserDefaults defaults(home.configFolder().toStdString(), log);
        SettingsStore settings(defaults);
        settings.markOnboardingComplete();
        settings.setManualLocation(51.5074, -0.1278, "London");
        LoopbackHttpServer::Response place;
        place.body = R"({"address": {"city": "London", "country_code": "gb"}})";
        geocoder.script("GET", "/reverse", place);
        const Json device = {{"id", "device-1"}, {"displayName", "Studio"}, {"localizedName", "amal"}, {"platform", "macos"}};
        linkApi.script("POST", "/api/trpc/desktopLink.registerDevice", linkAnswer({{"status", "created"}, {"device", device}}));
        linkApi.script("GET", "/api/trpc/desktopLink.getStatus",
                       linkAnswer({{"status", {{"status", "unlinked"}, {"device", device}}}}));
    }

    QProcessEnvironment environment() const
    {
        auto environment = home.environment();
        environment.insert("ZELMOR_GEOCODER_BASE_URL", QString::fromStdString(geocoder.baseUrl()));
        // The maker's services at the build's placeholders: not configured.
        for (const char* name : {"ZELMOR_DESKTOP_API_BASE_URL", "ZELMOR_DESKTOP_SUPABASE_URL", "ZELMOR_UPDATE_FEED_URL"})
            environment.remove(name);
        if (link != Link::notConfigured) {
            environment.insert("ZELMOR_DESKTOP_API_BASE_URL", QString::fromStdString(linkApi.baseUrl()));
            environment.insert("ZELMOR_DESKTOP_SUPABASE_PUBLISHABLE_KEY", "sb_publishable_bench");
            environment.insert("ZELMOR_DESKTOP_SUPABASE_URL", link == Link::heartbeats
                                                                  ? QString::fromStdString(realtime.baseUrl())
                                                                  : QStringLiteral("http://127.0.0.1:9"));
        }
        return environment;
    }

    Link link;
    AppHome home;
    LoopbackHttpServer geocoder;
    LoopbackHttpServer linkApi;
    HeartbeatServer realtime;
};

// /proc/<pid>[/task/<tid>]/status fields in kB or counts; -1 when absent.
long statusField(const QString& statusFile, const QByteArray& name)
{
    QFile file(statusFile);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(name + ":"))
            return line.mid(name.size() + 1).trimmed().split(' ').front().toLong();
    return -1;
}

// Every thread's wake-ups (voluntary and involuntary context switches) since it was made. Each
// thread is read every quarter of a second while time passes, so one that ends (a pool's idle
// worker, a name lookup's) still counts what it did, up to its last quarter second.
class Wakeups {
public:
    explicit Wakeups(qint64 pid) : tasks_(QString("/proc/%1/task").arg(pid)) { start(); }

    // From now on.
    void start()
    {
        read();
        start_ = last_;
    }
    void read()
    {
        for (const QString& task : QDir(tasks_).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString status = tasks_ + "/" + task + "/status";
            const long voluntary = statusField(status, "voluntary_ctxt_switches");
            const long involuntary = statusField(status, "nonvoluntary_ctxt_switches");
            if (voluntary >= 0 && involuntary >= 0)
                last_[task.toLong()] = voluntary + involuntary;
        }
    }
    // Since start().
    long count()
    {
        read();
        long total = 0;
        for (const auto& [thread, switches] : last_) {
            const auto started = start_.find(thread);
            total += switches - (started == start_.end() ? 0 : started->second);
        }
        return total;
    }

private:
    QString tasks_;
    std::map<long, long> start_;
    std::map<long, long> last_;
};

// Lets `seconds` pass with this process's own events handled (the loopback servers answer),
// reading `wakeups` meanwhile.
void pass(double seconds, Wakeups* wakeups = nullptr)
{
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    QTimer reader;
    if (wakeups) {
        QObject::connect(&reader, &QTimer::timeout, &loop, [wakeups] { wakeups->read(); });
        reader.start(250);
    }
    loop.exec();
}

double residentMB(qint64 pid)
{
    return double(statusField(QString("/proc/%1/status").arg(pid), "VmRSS")) / 1024;
}

// CPU time of the process, all threads, in seconds.
double cpuSeconds(qint64 pid)
{
    QFile file(QString("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = file.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    // utime and stime are fields 14 and 15 of the line, 12 and 13 after the command.
    return double(fields.at(11).toLong() + fields.at(12).toLong()) / double(sysconf(_SC_CLK_TCK));
}

// The application started for `user`, once its pill is painted; none (the run skipped) when the
// pill never comes.
std::unique_ptr<AppProcess> startApp(const ReturningUser& user, benchmark::State& state)
{
    auto app = std::make_unique<AppProcess>(user.environment());
    if (pollUntil(pillIsPainted))
        return app;
    state.SkipWithError("the pill was not painted");
    return nullptr;
}

void startUntilPillPainted(benchmark::State& state)
{
    for (auto _ : state) {
        ReturningUser user;
        QElapsedTimer timer;
        timer.start();
        AppProcess app(user.environment());
        if (!pollUntil(pillIsPainted)) {
            state.SkipWithError("the pill was not painted");
            return;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        app.terminate();
        app.waitForExit();
    }
}
BENCHMARK(startUntilPillPainted)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The wake-ups of all threads in the minute that starts `settle` seconds from now, and those of
// the settling before it; none when the application ended meanwhile.
struct MinuteOfWakeups {
    long settling = 0;
    long minute = 0;
};

std::optional<MinuteOfWakeups> wakeupsInTheMinuteAfter(AppProcess& app, double settle)
{
    Wakeups wakeups(app.processId());
    pass(settle, &wakeups);
    const long settling = wakeups.count();
    wakeups.start();
    pass(60, &wakeups);
    if (!app.isRunning())
        return std::nullopt;
    return MinuteOfWakeups{settling, wakeups.count()};
}

// Resident memory after one idle minute, and the wake-ups of all threads in that minute. The
// minute starts once the start-up has settled (the pill's reveal, the first requests), which is
// counted apart: 40 seconds with a link, by when the realtime back-off has reached 30 s, the
// start's HTTP connections have closed and idle pool threads have ended.
void idleMinute(benchmark::State& state, Link link)
{
    for (auto _ : state) {
        ReturningUser user(link);
        const auto app = startApp(user, state);
        if (!app)
            return;
        const qint64 pid = app->processId();
        const auto wakeups = wakeupsInTheMinuteAfter(*app, link == Link::notConfigured ? 5 : 40);
        if (!wakeups) {
            state.SkipWithError("the application ended during the idle minute");
            return;
        }
        state.counters["startup_tail_wakeups"] = double(wakeups->settling);
        state.counters["wakeups_per_minute"] = double(wakeups->minute);
        state.counters["resident_MB"] = residentMB(pid);
        // Of which private (heap, stacks) and mapped from files (libraries, fonts, data).
        state.counters["anonymous_MB"] = double(statusField(QString("/proc/%1/status").arg(pid), "RssAnon")) / 1024;
        state.counters["file_MB"] = double(statusField(QString("/proc/%1/status").arg(pid), "RssFile")) / 1024;
        if (link == Link::heartbeats)
            state.counters["realtime_joins"] = user.realtime.joins;
        app->terminate();
        app->waitForExit();
    }
}
BENCHMARK_CAPTURE(idleMinute, noLinkConfigured, Link::notConfigured)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(idleMinute, realtimeAnsweringHeartbeats, Link::heartbeats)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(idleMinute, realtimeUnreachable, Link::unreachable)->Iterations(1)->Unit(benchmark::kSecond);

// The pointer leaves for the desktop below the panel and clicks there.
bool clickBelowPanel(const PanelPoints& points)
{
    const QPoint below(points.panel().center().x(), points.panel().bottom() + 200);
    return warpPointer(below.x(), below.y()) && click();
}

// The panel opens; then the pointer leaves for the desktop below, and the panel closes.
bool openAndClosePanel(const PanelPoints& points)
{
    const bool opened = openPanel(points);
    pass(4);  // the transition video plays to its end
    return opened && clickBelowPanel(points) && pollUntil([&] { return !panelShown(points); });
}

// Resident memory before the panel was opened, just after it was closed, and a minute later;
// the wake-ups of that minute.
void panelOpenedAndClosed(benchmark::State& state)
{
    const auto backdrop = showBackdrop();
    PanelPoints points;
    for (auto _ : state) {
        ReturningUser user;
        const auto app = startApp(user, state);
        if (!app)
            return;
        pass(5);
        const qint64 pid = app->processId();
        state.counters["resident_MB_before"] = residentMB(pid);
        if (!openAndClosePanel(points)) {
            state.SkipWithError("the panel did not open and close");
            return;
        }
        state.counters["resident_MB_closed"] = residentMB(pid);
        pass(5);
        Wakeups wakeups(pid);
        pass(60, &wakeups);
        state.counters["resident_MB_minute_later"] = residentMB(pid);
        state.counters["anonymous_MB_minute_later"] = double(statusField(QString("/proc/%1/status").arg(pid), "RssAnon")) / 1024;
        state.counters["file_MB_minute_later"] = double(statusField(QString("/proc/%1/status").arg(pid), "RssFile")) / 1024;
        state.counters["wakeups_per_minute"] = double(wakeups.count());
        app->terminate();
        app->waitForExit();
    }
}
BENCHMARK(panelOpenedAndClosed)->Iterations(1)->Unit(benchmark::kSecond);

// Settles a returning user on 30 degrees north where Dhuhr comes at the first whole minute
// `seconds` or more from now: Dhuhr comes 4 minutes earlier per degree east.
void settleWhereDhuhrComesIn(const AppHome& home, double seconds)
{
    const double now = SystemWallClock().now();
    const double instant = std::ceil((now + seconds) / 60) * 60;
    double longitude = 0;
    for (int step = 0; step < 10; ++step) {
        storeReturningUser(home, 30, longitude, "Meridian");
        double nearest = std::numeric_limits<double>::infinity();
        for (const PrayerInfo& prayer : prayersAround(home, now, 30, longitude, TimeZone::utc()))
            if (prayer.id == PrayerInfo::Kind::dhuhr && std::abs(prayer.time - instant) < std::abs(nearest - instant))
                nearest = prayer.time;
        if (nearest == instant)
            return;
        longitude = std::remainder(longitude + (nearest - instant) / 240, 360.0);
    }
}

// The last minutes before a prayer: the pill shows the sticky reminder and counts the seconds.
// CPU (share of one core) and wake-ups per second over half a minute of it.
void stickyReminder(benchmark::State& state)
{
    for (auto _ : state) {
        ReturningUser user;
        settleWhereDhuhrComesIn(user.home, 240);
        const auto app = startApp(user, state);
        if (!app)
            return;
        pass(5);
        const qint64 pid = app->processId();
        Wakeups wakeups(pid);
        const double cpuBefore = cpuSeconds(pid);
        pass(30, &wakeups);
        state.counters["cpu_percent_of_a_core"] = (cpuSeconds(pid) - cpuBefore) / 30 * 100;
        state.counters["wakeups_per_second"] = double(wakeups.count()) / 30;
        app->terminate();
        app->waitForExit();
    }
}
BENCHMARK(stickyReminder)->Iterations(1)->Unit(benchmark::kSecond);

bool requested(const LoopbackHttpServer& server, const std::string& path)
{
    const auto requests = server.requests();
    return std::ranges::any_of(requests, [&](const auto& request) { return request.path == path; });
}

// Clicks the menu entry whose first word reads `word`, once a menu below and right of the "…"
// button shows it.
bool chooseInMenu(const PanelPoints& points, const std::string& word)
{
    const QRect menus(points.ellipsisButton().bottomLeft(), QGuiApplication::primaryScreen()->geometry().bottomRight());
    std::optional<QRect> found;
    if (!pollUntil([&] { return (found = findWord(grabScreen(menus), word)).has_value(); }, 10'000))
        return false;
    const QPoint entry = menus.topLeft() + found->center();
    return warpPointer(entry.x(), entry.y()) && click();
}

// One pairing session from the panel's settings menu: the pairing window opens and asks the
// link API for a code and shows it a while; then the pointer clicks on the desktop, the desktop
// takes the focus, and the window closes, which calls the session off.
bool pairOnce(const PanelPoints& points, const ReturningUser& user, QWindow& desktop)
{
    const char* const title = "^Link Zelmor App$";
    if (!openPanel(points))
        return false;
    const QPoint ellipsis = points.ellipsisButton().center();
    if (!warpPointer(ellipsis.x(), ellipsis.y()) || !click() || !chooseInMenu(points, "Account") ||
        !chooseInMenu(points, "Link"))
        return false;
    if (!pollUntil([&] { return shownWindows(title) == 1; }) ||
        !pollUntil([&] { return requested(user.linkApi, "/api/trpc/desktopLink.createPairingSession"); }))
        return false;
    pass(3);
    if (!clickBelowPanel(points))
        return false;
    desktop.requestActivate();
    return pollUntil([&] { return shownWindows(title) == 0 && !panelShown(points); });
}

// The wake-ups of all threads in the minute after a pairing session, with the realtime address
// unreachable. The minute starts 40 seconds after the session, as the unreachable idle minute does.
void afterPairingSession(benchmark::State& state)
{
    const auto backdrop = showBackdrop();
    PanelPoints points;
    for (auto _ : state) {
        ReturningUser user(Link::unreachable);
        user.linkApi.script("POST", "/api/trpc/desktopLink.createPairingSession",
                            linkAnswer({{"pairing",
                                         {{"pairingToken", "bench-1"},
                                          {"qrUrl", "https://zelmor.example/pair?t=bench-1"},
                                          {"expiresAt", "2099-01-01T00:00:00.000Z"}}}}));
        const auto app = startApp(user, state);
        if (!app)
            return;
        if (!pairOnce(points, user, *backdrop)) {
            state.SkipWithError("no pairing session was opened and closed");
            return;
        }
        const auto wakeups = wakeupsInTheMinuteAfter(*app, 40);
        if (!wakeups) {
            state.SkipWithError("the application ended during the minute");
            return;
        }
        state.counters["session_tail_wakeups"] = double(wakeups->settling);
        state.counters["wakeups_per_minute"] = double(wakeups->minute);
        state.counters["resident_MB"] = residentMB(app->processId());
        app->terminate();
        app->waitForExit();
    }
}
BENCHMARK(afterPairingSession)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace zelmor::e2e

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
