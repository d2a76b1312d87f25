// The installed program: `cmake --install` into a scratch prefix, the tree moved elsewhere, and the
// binary started from there with no XDG data folder holding anything. It must find its data beside
// its own prefix: a border city gets its zone from the boundary file, the pill shows a still.
#include "AppProcess.h"
#include "PanelPoints.h"
#include "ScreenText.h"
#include "StoredSettings.h"

#include "core/LocationService.h"
#include "platform/settings/FileUserDefaults.h"
#include "platform/timezones/PlaceTimeZones.h"
#include "support/CapturingLogSink.h"
#include "support/LoopbackHttpServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace zelmor::e2e {
namespace {

// El Paso lies in Mountain Time; the nearest principal city of the country's zones is Phoenix's.
constexpr double latitude = 31.7587;
constexpr double longitude = -106.4869;
const std::string borderZone = "America/Denver";

struct ToolRun {
    int exitCode = -1;
    QByteArray output;
};

ToolRun run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(120'000) || process.exitStatus() != QProcess::NormalExit)
        return {-1, process.readAll()};
    return {process.exitCode(), process.readAll()};
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The Icon key of a desktop entry.
QString iconOf(const QByteArray& entry)
{
    for (const QByteArray& line : entry.split('\n')) {
        if (line.startsWith("Icon="))
            return QString::fromUtf8(line.mid(5));
    }
    return {};
}

std::optional<std::string> storedZone(const AppHome& home)
{
    CapturingLogSink log;
    FileUserDefaults defaults(home.configFolder().toStdString(), log);
    return defaults.stringValue(LocationService::cachedTimeZoneKey);
}

// Whether the process `pid` maps `file` (a path as the mappings name it, or a part of one).
bool mapsFile(qint64 pid, const QString& file)
{
    return contents(QStringLiteral("/proc/%1/maps").arg(pid)).contains(file.toUtf8());
}

// A still has colour; the pill around it is black.
bool hasColour(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).value() > 60)
                return true;
    return false;
}

TEST(InstalledProgramTest, AMovedInstallationFindsItsZonesAndItsArtwork)
{
    // Without the boundary file the country's table would answer otherwise: the zone tells them apart.
    {
        CapturingLogSink log;
        EXPECT_EQ(PlaceTimeZones(TimeZoneBoundaries::bundledFile(), CountryZoneTable(), log)
                      .zoneAt("us", latitude, longitude),
                  borderZone);
        EXPECT_NE(PlaceTimeZones("absent.bin", CountryZoneTable(), log).zoneAt("us", latitude, longitude),
                  borderZone);
    }

    QTemporaryDir scratch;
    const QString staged = scratch.filePath("staged");
    const QString moved = scratch.filePath("moved");
    const ToolRun install = run(ZELMOR_CMAKE_COMMAND, {"--install", ZELMOR_BUILD_DIR, "--prefix", staged, "--strip"});
    ASSERT_EQ(install.exitCode, 0) << install.output.toStdString();
    ASSERT_TRUE(QDir().rename(staged, moved));
    ASSERT_TRUE(QDir().mkpath(scratch.filePath("no-data")));

    for (const char* file : {"share/zelmor-prayer/timezone-boundaries/timezone-boundaries.bin",
                             "share/zelmor-prayer/timezone-boundaries/README.md",
                             "share/zelmor-prayer/prayer-artwork/prayer-isha.png",
                             "share/zelmor-prayer/prayer-artwork/06 - Isha-Fajr.mp4",
                             "share/zelmor-prayer/prayer-artwork/README.md"})
        EXPECT_TRUE(QFile::exists(QDir(moved).filePath(file))) << file;
    const QString program = QDir(moved).filePath("bin/zelmor-prayer");
    const QByteArray binary = contents(program);
    ASSERT_FALSE(binary.isEmpty());
    EXPECT_FALSE(binary.contains(ZELMOR_SOURCE_DIR "/resources")) << "no source path compiled in";
    EXPECT_FALSE(binary.contains(ZELMOR_BUILD_DIR "/share")) << "no build path compiled in";

    // The desktop entry passes the validator and names an installed icon, the one notifications send.
    const QString entry = QDir(moved).filePath("share/applications/com.zelmor.prayer.desktop");
    const ToolRun validate = run("desktop-file-validate", {entry});
    EXPECT_EQ(validate.exitCode, 0);
    EXPECT_EQ(validate.output.toStdString(), "");
    const QString icon = iconOf(contents(entry));
    EXPECT_EQ(icon, "com.zelmor.prayer");
    EXPECT_TRUE(QFile::exists(QDir(moved).filePath("share/icons/hicolor/48x48/apps/" + icon + ".png")));

    const auto backdrop = showBackdrop();
    AppHome home;
    storeReturningUser(home, latitude, longitude, "El Paso");
    testing::LoopbackHttpServer geocoder;
    testing::LoopbackHttpServer::Response place;
    place.body = R"({"address": {"city": "El Paso", "country_code": "us"}})";
    geocoder.script("GET", "/reverse", place);
    auto environment = home.environment();
    environment.insert("ZELMOR_GEOCODER_BASE_URL", QString::fromStdString(geocoder.baseUrl()));
    environment.insert("XDG_DATA_DIRS", scratch.filePath("no-data"));
    AppProcess app(environment, program);

    std::optional<std::string> zone;
    EXPECT_TRUE(pollUntil([&] { return (zone = storedZone(home)) == borderZone; }))
        << "stored " << zone.value_or("nothing");
    const PanelPoints points;
    EXPECT_TRUE(pollUntil([&] { return hasColour(grabScreen(points.idlePillArtwork())); })) << "no still in the pill";

    // The media stack comes with the first video, the panel's, from the module beside the program.
    const QString module = QFileInfo(QDir(moved).filePath(ZELMOR_VIDEO_MODULE_INSTALLED)).canonicalFilePath();
    ASSERT_FALSE(module.isEmpty()) << "no video module installed";
    EXPECT_FALSE(mapsFile(app.processId(), "libQt6Multimedia")) << "the media stack came before a video";
    ASSERT_TRUE(openPanel(points));
    EXPECT_TRUE(pollUntil([&] { return mapsFile(app.processId(), module) && mapsFile(app.processId(), "libQt6Multimedia"); }));

    app.terminate();
    ASSERT_TRUE(app.waitForExit());
    EXPECT_EQ(app.exitCode(), 0) << app.standardError().toStdString();
}

}  // namespace
}  // namespace zelmor::e2e
