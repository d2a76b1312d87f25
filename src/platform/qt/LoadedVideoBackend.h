#pragma once

#include "platform/desktop/VideoBackend.h"
#include "platform/logging/LogSink.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <sys/types.h>

namespace zelmor {

// Video from the video module (VideoModule.h), loaded on the first `loadAsset` or `makePlayer`
// and never unloaded, since the players it made live in its code: until a video is wanted the
// program maps nothing of the media stack. A module that cannot be loaded is logged once, and
// every video then fails as a broken file does: `loadAsset` answers with an error and a player's
// item reports `failed`, each on a later turn. So does a module whose file an upgrade replaced
// after the backend was made: one of another build never comes into the running program.
// It leaves the environment and the heap alone: the program readies them at its start, before Qt
// starts other threads (prepareMediaEnvironment). Main thread only; needs a QCoreApplication.
class LoadedVideoBackend final : public VideoBackend {
public:
    LoadedVideoBackend(std::filesystem::path module, LogSink& log);
    ~LoadedVideoBackend() override;

    // The running program's module: the path from the installed program's folder to the installed
    // module, from the program's own folder (the build tree mirrors the installed layout). Empty
    // when the program's own path is unknown.
    static std::filesystem::path installedModule();

    void loadAsset(const std::filesystem::path& file, AssetResult done) override;
    std::unique_ptr<VideoPlayer> makePlayer() override;

private:
    // The module's backend, loaded on first use; null when it could not be loaded.
    VideoBackend* backend();

    std::filesystem::path module_;
    LogSink& log_;
    std::optional<std::pair<dev_t, ino_t>> moduleAtStart_;  // the file it named when made, if any
    bool loadTried_ = false;
    std::unique_ptr<VideoBackend> backend_;
    std::string failure_;  // why the module could not be loaded
};

}  // namespace zelmor
