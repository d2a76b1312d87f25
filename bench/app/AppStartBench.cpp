// The application as a user meets it: from start until the pill is painted, and what it costs
// while it rests. Run on a private display: tests/support/run-on-own-display app_bench
#include "e2e/AppProcess.h"
#include "e2e/ScreenText.h"
#include "platform/FileUserDefaults.h"
#include "settings/SettingsStore.h"
#include "support/CapturingLogSink.h"
#include "support/LoopbackHttpServer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace zelmor::e2e {
namespace {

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

// A returning user in London with the place service answering on loopback.
struct ReturningUser {
    ReturningUser()
    {
        CapturingLogSink log;
        FileUserDefaults defaults(home.configFolder().toStdString(), log);
        SettingsStore settings(defaults);
        settings.markOnboardingComplete();
        settings.setManualLocation(51.5074, -0.1278, "London");
        testing::LoopbackHttpServer::Response place;
        place.body = R"({"address": {"city": "London", "country_code": "gb"}})";
        geocoder.script("GET", "/reverse", place);
    }

    QProcessEnvironment environment() const
    {
        auto environment = home.environment();
        environment.insert("ZELMOR_GEOCODER_BASE_URL", QString::fromStdString(geocoder.baseUrl()));
        return environment;
    }

    AppHome home;
    testing::LoopbackHttpServer geocoder;
};

// /proc/<pid>/status fields in kB or counts.
long statusField(qint64 pid, const QByteArray& name)
{
    QFile file(QString("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(name + ":"))
            return line.mid(name.size() + 1).trimmed().split(' ').front().toLong();
    return -1;
}

// The main thread's wake-ups, where all of the application's own work runs: the process's own
// status file counts only that thread.
long mainThreadWakeups(qint64 pid)
{
    return statusField(pid, "voluntary_ctxt_switches") + statusField(pid, "nonvoluntary_ctxt_switches");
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

// Resident memory after one idle minute, and the wake-ups (context switches) in that minute. The
// minute starts once the start-up has settled (the pill's reveal, the first requests), which
// is counted apart; the realtime back-off is still growing towards its 30 s then.
void idleMinute(benchmark::State& state)
{
    for (auto _ : state) {
        ReturningUser user;
        AppProcess app(user.environment());
        if (!pollUntil(pillIsPainted)) {
            state.SkipWithError("the pill was not painted");
            return;
        }
        const qint64 pid = app.processId();
        const long painted = mainThreadWakeups(pid);
        std::this_thread::sleep_for(std::chrono::seconds(5));
        const long settled = mainThreadWakeups(pid);
        std::this_thread::sleep_for(std::chrono::minutes(1));
        const long residentKB = statusField(pid, "VmRSS");
        if (residentKB < 0) {  // a zombie has no memory left
            state.SkipWithError("the application ended during the idle minute");
            return;
        }
        state.counters["startup_tail_wakeups"] = double(settled - painted);
        state.counters["wakeups_per_minute"] = double(mainThreadWakeups(pid) - settled);
        state.counters["resident_MB"] = double(residentKB) / 1024;
        app.terminate();
        app.waitForExit();
    }
}
BENCHMARK(idleMinute)->Iterations(1)->Unit(benchmark::kSecond);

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
