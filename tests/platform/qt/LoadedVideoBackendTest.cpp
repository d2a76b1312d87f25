#include "platform/qt/FileMappings.h"
#include "platform/qt/LoadedVideoBackend.h"
#include "support/CapturingLogSink.h"
#include "support/ProcessEventsUntil.h"
#include "support/ResidentPages.h"
#include "support/TemporaryFolder.h"

#include <QByteArray>
#include <QTimer>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>

using namespace zelmor;
using zelmor::testing::processEventsUntil;
using zelmor::testing::cleanResidentKb;

// Read by LeakSanitizer at start-up (sanitizer builds only).
extern "C" const char* __lsan_default_options()
{
    return "suppressions=" ZELMOR_LSAN_SUPPRESSIONS;
}

namespace {

const std::filesystem::path videoModule = ZELMOR_VIDEO_MODULE;
const std::filesystem::path dhuhrVideo = std::filesystem::path(ZELMOR_ARTWORK_FOLDER) / "03 - Dhuhr-Asr.mp4";

struct AssetAnswer {
    bool answered = false;
    std::optional<VideoAsset> asset;
    std::string error;
};

// Asks for `file`; the answer is filled in when it comes.
std::shared_ptr<AssetAnswer> askForAsset(VideoBackend& backend, const std::filesystem::path& file)
{
    auto answer = std::make_shared<AssetAnswer>();
    backend.loadAsset(file, [answer](std::optional<VideoAsset> asset, std::exception_ptr error) {
        answer->answered = true;
        answer->asset = asset;
        try {
            if (error)
                std::rethrow_exception(error);
        } catch (const std::exception& thrown) {
            answer->error = thrown.what();
        }
    });
    return answer;
}

bool isMapped(std::string_view library)
{
    for (const std::string& file : mappedFiles())
        if (file.find(library) != std::string::npos)
            return true;
    return false;
}

struct Playback {
    int frames = 0;
    bool ended = false;
};

// Plays the Dhuhr video from 2.5 s to its end (3 s), or until it fails.
Playback playTheLastHalfSecond(VideoPlayer& player)
{
    Playback playback;
    bool failed = false, sought = false;
    const Subscription events = player.observeEvents([&](VideoPlayerEvent event) {
        playback.frames += event == VideoPlayerEvent::frameChanged;
        playback.ended = playback.ended || event == VideoPlayerEvent::ended;
        failed = failed || event == VideoPlayerEvent::failed;
    });
    player.replaceItem(dhuhrVideo);
    player.seek(2.5, [&] { sought = true; });
    EXPECT_TRUE(processEventsUntil([&] { return sought; }, 10'000));
    player.play();
    EXPECT_TRUE(processEventsUntil([&] { return playback.ended || failed; }, 10'000));
    EXPECT_FALSE(failed);
    return playback;
}

}  // namespace

// As the program plays the artwork: the media stack comes with the first video, from the build
// tree's module, and its pages go once no player is left, also those of the libraries that came
// with the module (mapped before the first media object, but not before the module was loaded).
TEST(LoadedVideoBackend, PlaysAVideoToItsEndThroughTheModule)
{
    CapturingLogSink log;
    const QByteArray chosenBackend = qgetenv("QT_MEDIA_BACKEND");
    LoadedVideoBackend backend(videoModule, log);
    EXPECT_FALSE(isMapped("libQt6Multimedia")) << "loaded before the first video";
    EXPECT_EQ(qgetenv("QT_MEDIA_BACKEND"), chosenBackend) << "the program's to set, before Qt's threads start";

    const auto answer = askForAsset(backend, dhuhrVideo);
    ASSERT_TRUE(processEventsUntil([&] { return answer->answered; }, 10'000));
    ASSERT_TRUE(answer->asset) << answer->error;
    ASSERT_TRUE(answer->asset->duration);
    EXPECT_NEAR(*answer->asset->duration, 3.0, 0.05);
    EXPECT_TRUE(isMapped("libQt6Multimedia"));

    auto player = backend.makePlayer();
    const Playback playback = playTheLastHalfSecond(*player);
    EXPECT_TRUE(playback.ended);
    EXPECT_GT(playback.frames, 0);
    EXPECT_FALSE(player->currentFrame().isEmpty()) << "the last frame stays";
    EXPECT_TRUE(log.entries().empty());

    // PulseAudio comes with Qt Multimedia, with the module: no video plays sound through it.
    ASSERT_TRUE(isMapped("libpulse.so"));
    player.reset();
    EXPECT_TRUE(processEventsUntil([] {
        return cleanResidentKb("libQt6Multimedia") == 0 && cleanResidentKb("libavcodec") == 0 && cleanResidentKb("libpulse.so") == 0;
    }, 10'000));
}

// The module's code stays loaded: a player it made plays on, and goes, after its backend has gone.
TEST(LoadedVideoBackend, APlayerOutlivesItsBackend)
{
    CapturingLogSink log;
    auto backend = std::make_unique<LoadedVideoBackend>(videoModule, log);
    auto player = backend->makePlayer();
    backend.reset();
    EXPECT_TRUE(playTheLastHalfSecond(*player).ended);
    player.reset();
    bool turned = false;
    QTimer::singleShot(0, [&] { turned = true; });  // what the player's end posted runs first
    EXPECT_TRUE(processEventsUntil([&] { return turned; }));
}

// An upgrade may replace the installed module while the program runs: a module of another build
// is not loaded into it, and its videos fail as broken files do until it is started again.
TEST(LoadedVideoBackend, AModuleReplacedAfterStartIsNotLoaded)
{
    const TemporaryFolder folder;
    const std::filesystem::path installed = folder.path() / "zelmor-prayer-video.so";
    std::filesystem::copy_file(videoModule, installed);
    CapturingLogSink log;
    LoadedVideoBackend backend(installed, log);
    // As package managers do it: the new file is written beside the old one and renamed over it.
    std::filesystem::copy_file(videoModule, folder.path() / "new.so");
    std::filesystem::rename(folder.path() / "new.so", installed);

    const auto answer = askForAsset(backend, dhuhrVideo);
    ASSERT_TRUE(processEventsUntil([&] { return answer->answered; }));
    EXPECT_FALSE(answer->asset);
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_NE(log.entries()[0].message.find("replaced"), std::string::npos) << log.entries()[0].message;
}

// Without its module the program runs on, and its videos fail as broken files do.
TEST(LoadedVideoBackend, WithoutItsModuleEveryVideoFailsOnALaterTurn)
{
    const TemporaryFolder folder;
    const std::filesystem::path junk = folder.path() / "junk.so";
    std::ofstream(junk) << "not a library";
    // Neither holds the main thread: the loader would wait for a writer to open the FIFO.
    const std::filesystem::path fifo = folder.path() / "fifo.so";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(folder.path() / "folder.so");
    for (const std::filesystem::path& module :
         {folder.path() / "missing.so", junk, std::filesystem::path(), fifo, folder.path() / "folder.so"}) {
        SCOPED_TRACE(module);
        CapturingLogSink log;
        LoadedVideoBackend backend(module, log);

        const auto answer = askForAsset(backend, dhuhrVideo);
        EXPECT_FALSE(answer->answered) << "answered inside the call";
        ASSERT_TRUE(processEventsUntil([&] { return answer->answered; }));
        EXPECT_FALSE(answer->asset);
        EXPECT_FALSE(answer->error.empty());
        ASSERT_EQ(log.entries().size(), 1u);
        EXPECT_EQ(log.entries()[0].level, LogLevel::error);
        EXPECT_NE(log.entries()[0].message.find(module.string()), std::string::npos) << log.entries()[0].message;

        const auto player = backend.makePlayer();
        ASSERT_NE(player, nullptr);
        bool failed = false, sought = false;
        const Subscription events = player->observeEvents([&](VideoPlayerEvent event) {
            failed = failed || event == VideoPlayerEvent::failed;
        });
        player->replaceItem(dhuhrVideo);
        player->seek(1.5, [&] { sought = true; });
        player->play();
        EXPECT_FALSE(failed || sought) << "told inside the call";
        EXPECT_TRUE(processEventsUntil([&] { return failed && sought; }));
        EXPECT_TRUE(player->currentFrame().isEmpty());
        EXPECT_EQ(log.entries().size(), 1u) << "logged once";
    }
}

// A player that has gone tells nothing more.
TEST(LoadedVideoBackend, WithoutItsModuleAGonePlayerTellsNothing)
{
    CapturingLogSink log;
    LoadedVideoBackend backend("", log);
    auto player = backend.makePlayer();
    bool told = false;
    const Subscription events = player->observeEvents([&](VideoPlayerEvent) { told = true; });
    player->replaceItem(dhuhrVideo);
    player->seek(0, [&] { told = true; });
    player.reset();
    const auto answer = askForAsset(backend, dhuhrVideo);  // a later turn for all that was queued
    ASSERT_TRUE(processEventsUntil([&] { return answer->answered; }));
    EXPECT_FALSE(told);
}
