#include "LoadedVideoBackend.h"

#include "FileMappings.h"
#include "VideoModule.h"
#include "async/Listeners.h"
#include "platform/files/DataFiles.h"
#include "platform/logging/AppLogSubsystem.h"

#include <QObject>
#include <QTimer>

#include <dlfcn.h>
#include <sys/stat.h>

#include <optional>
#include <set>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace zelmor {

namespace {

// The player of a backend that could not be loaded: every item fails.
class UnplayableVideoPlayer final : public VideoPlayer {
public:
    void replaceItem(const std::filesystem::path&) override
    {
        later([this] { events_.call(VideoPlayerEvent::failed); });
    }
    void seek(double, std::function<void()> done) override { later(std::move(done)); }
    void play() override {}
    void pause() override {}
    VideoFrame currentFrame() const override { return {}; }
    Subscription observeEvents(std::function<void(VideoPlayerEvent)> onEvent) override
    {
        return events_.add(std::move(onEvent));
    }

private:
    // Dropped with the player: nothing is told after it has gone.
    void later(std::function<void()> call) { QMetaObject::invokeMethod(&context_, std::move(call), Qt::QueuedConnection); }

    QObject context_;
    Listeners<VideoPlayerEvent> events_;
};

std::string loaderError()
{
    const char* text = dlerror();
    return text ? text : "unknown error";
}

// Which file a path names now; nothing when it names none.
std::optional<std::pair<dev_t, ino_t>> fileAt(const std::filesystem::path& path)
{
    struct stat status {};
    if (path.empty() || ::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return std::make_pair(status.st_dev, status.st_ino);
}

// A FIFO, a folder or a device at the module's name: the loader would wait on a FIFO for good.
// A missing file is left to the loader, whose error says so.
bool isThereButNotARegularFile(const std::filesystem::path& path)
{
    std::error_code error;
    const auto type = std::filesystem::status(path, error).type();
    return type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::regular;
}

}  // namespace

LoadedVideoBackend::LoadedVideoBackend(std::filesystem::path module, LogSink& log)
    : module_(std::move(module)), log_(log), moduleAtStart_(fileAt(module_))
{
}

LoadedVideoBackend::~LoadedVideoBackend() = default;

std::filesystem::path LoadedVideoBackend::installedModule()
{
    const std::filesystem::path program = runningProgram();
    if (program.empty())
        return {};
    return (program.parent_path() / ZELMOR_VIDEO_MODULE_FROM_PROGRAM).lexically_normal();
}

VideoBackend* LoadedVideoBackend::backend()
{
    if (std::exchange(loadTried_, true))
        return backend_.get();
    // Taken before the module comes, so that all it brings counts as the media stack's.
    const std::set<std::string> mappedBefore = mappedFiles();
    if (module_.empty()) {
        failure_ = "the program's own folder is unknown";  // and dlopen("") would answer the program itself
    } else if (fileAt(module_) != moduleAtStart_) {
        // An upgrade replaced it while the program ran: a module of another build is not let in.
        failure_ = "its file was replaced after the program started; a restart loads the new one";
    } else if (isThereButNotARegularFile(module_)) {
        failure_ = "it is not a regular file";
    } else if (void* library = dlopen(module_.c_str(), RTLD_NOW | RTLD_LOCAL); library == nullptr) {
        failure_ = loaderError();
    } else if (auto make = reinterpret_cast<MakeVideoBackend>(dlsym(library, videoModuleEntryPoint)); make == nullptr) {
        failure_ = loaderError();
    } else if (backend_.reset(make(&mappedBefore)); !backend_) {
        failure_ = "it made no video backend";
    }
    if (!backend_)
        log_.write({std::string(appLogSubsystem), "app", LogLevel::error,
                    "The video module " + module_.string() + " could not be loaded (" + failure_ + "); videos will not play"});
    return backend_.get();
}

void LoadedVideoBackend::loadAsset(const std::filesystem::path& file, AssetResult done)
{
    if (VideoBackend* loaded = backend())
        return loaded->loadAsset(file, std::move(done));
    QTimer::singleShot(0, [done = std::move(done), error = std::make_exception_ptr(std::runtime_error("videos cannot play: " + failure_))] {
        done(std::nullopt, error);
    });
}

std::unique_ptr<VideoPlayer> LoadedVideoBackend::makePlayer()
{
    if (VideoBackend* loaded = backend())
        return loaded->makePlayer();
    return std::make_unique<UnplayableVideoPlayer>();
}

}  // namespace zelmor
