#include "QtVideoBackend.h"

#include <QImage>
#include <QMediaPlayer>
#include <QMetaObject>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <QtGlobal>

extern "C" {
#include <libavutil/log.h>
}

#include "FileMappings.h"
#include "MediaEnvironment.h"

#include <malloc.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <stdexcept>
#include <utility>

namespace zelmor {

namespace {

QUrl urlOf(const std::filesystem::path& file)
{
    return QUrl::fromLocalFile(QString::fromStdString(file.string()));
}

std::atomic<QtMessageHandler> handlerBeforeVideo = nullptr;

// Qt converts a video frame to an image on the GPU where it can make a context for it, and where
// it cannot (no OpenGL, as under Xvfb) warns once per thread, uncategorised, that it converts on
// the processor: how every frame here would end anyway (frameOf). That warning alone is dropped;
// every other message goes on to the handler that was there before.
void dropProcessorConversionWarning(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.endsWith(QLatin1String("No RHI backend. Using CPU conversion.")))
        return;
    if (const QtMessageHandler before = handlerBeforeVideo.load())
        before(type, context, message);
    else  // another thread's message while the filter is being installed
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

VideoFrame frameOf(const QVideoFrame& videoFrame)
{
    auto image = std::make_shared<const QImage>(videoFrame.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied));
    if (image->isNull())
        return {};
    // The frame shares the image's pixels and keeps the image alive.
    return {image->width(), image->height(), static_cast<int>(image->bytesPerLine()),
            std::shared_ptr<const unsigned char>(image, image->constBits())};
}

}  // namespace

// Counts the media objects alive. When the last one has gone, the memory the media stack took
// goes back: the heap's free pages, and the pages of the libraries only the stack uses (Qt's
// multimedia, FFmpeg and the codec libraries its plugin loads, some 20 MB), which Qt keeps loaded
// for the next video. They are unmapped where that loses nothing (see releaseUnchangedPages) and
// come back from the page cache when a video plays again.
class QtVideoBackend::Residency : public std::enable_shared_from_this<Residency> {
public:
    // Null `mappedBefore`: what is mapped when the first media object comes.
    explicit Residency(std::shared_ptr<const std::set<std::string>> mappedBefore) : mappedBefore_(std::move(mappedBefore)) {}

    // Held by a media object for its life.
    class Use {
    public:
        explicit Use(std::weak_ptr<Residency> residency) : residency_(std::move(residency)) {}
        ~Use()
        {
            if (auto residency = residency_.lock())
                residency->ended();
        }
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        std::weak_ptr<Residency> residency_;
    };

    std::unique_ptr<Use> use()
    {
        if (!mappedBefore_) {
            // Once per process: Qt loads the media plugin with the first media object and keeps it.
            static const auto atFirstMediaObject = std::make_shared<const std::set<std::string>>(mappedFiles());
            mappedBefore_ = atFirstMediaObject;
        }
        static const std::set<std::string> stackLibraries = {
            libraryHolding(&QMediaPlayer::staticMetaObject),
            libraryHolding(reinterpret_cast<const void*>(&av_log_set_level))};
        stackLibraries_ = &stackLibraries;
        ++alive_;
        return std::make_unique<Use>(weak_from_this());
    }

private:
    // Hands back on a later turn, outside the last object's destructor, unless a new one came.
    void ended()
    {
        if (--alive_ > 0)
            return;
        QTimer::singleShot(0, [weak = weak_from_this()] {
            if (auto self = weak.lock(); self && self->alive_ == 0)
                self->handBack();
        });
    }

    void handBack()
    {
        malloc_trim(0);
        releaseUnchangedPages([this](const std::string& path, const void* start) -> MappingHold {
            const bool chosen = !mappedBefore_->contains(path) || stackLibraries_->contains(path);
            return chosen ? heldLibrary(path, start) : nullptr;
        });
    }

    // A library is held from its first release on, for as long as the backend lives: letting go
    // of one reads its pages back, and Qt never unloads the media plugin or what it loaded anyway.
    MappingHold heldLibrary(const std::string& path, const void* start)
    {
        MappingHold& held = libraries_[path];
        if (!held)
            return held = holdLoadedLibrary(path, start);
        return libraryHolding(start) == path ? held : nullptr;
    }

    int alive_ = 0;
    std::map<std::string, MappingHold> libraries_;
    std::shared_ptr<const std::set<std::string>> mappedBefore_;  // before the media stack came
    const std::set<std::string>* stackLibraries_ = nullptr;  // mapped before it, used by the stack alone
};

namespace {

class QtVideoPlayer final : public VideoPlayer {
public:
    explicit QtVideoPlayer(std::unique_ptr<QtVideoBackend::Residency::Use> use) : use_(std::move(use))
    {
        player_.setVideoSink(&sink_);
        QObject::connect(&sink_, &QVideoSink::videoFrameChanged, &player_, [this](const QVideoFrame& frame) {
            // The end of an item and a stop hand over an empty frame: the last real one stays.
            if (!frame.isValid())
                return;
            frame_ = frameOf(frame);
            notify(VideoPlayerEvent::frameChanged);
        });
        QObject::connect(&player_, &QMediaPlayer::mediaStatusChanged, &player_, [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::LoadedMedia)
                applyPendingSeek();
            else if (status == QMediaPlayer::EndOfMedia)
                reachedEnd();
            else if (status == QMediaPlayer::InvalidMedia)
                notify(VideoPlayerEvent::failed);
        });
        QObject::connect(&player_, &QMediaPlayer::errorOccurred, &player_, [this] {
            finishPendingSeek();
            notify(VideoPlayerEvent::failed);
        });
    }

    void replaceItem(const std::filesystem::path& file) override
    {
        finishPendingSeek();
        ++position_;
        ended_ = false;
        loaded_ = false;
        player_.setSource(urlOf(file));
    }

    void seek(double seconds, std::function<void()> done) override
    {
        finishPendingSeek();
        ++position_;
        pendingSeek_ = PendingSeek{seconds, std::move(done)};
        // A position set before the media has loaded is dropped, so it waits for the load.
        if (loaded_ || player_.mediaStatus() == QMediaPlayer::LoadedMedia || player_.mediaStatus() == QMediaPlayer::EndOfMedia
            || player_.mediaStatus() == QMediaPlayer::BufferedMedia)
            applyPendingSeek();
    }

    void play() override
    {
        ended_ = false;
        player_.play();
    }

    // Qt starts a finished item over when it is paused (its first frame would show): an
    // ended item stays as it is.
    void pause() override
    {
        if (!ended_)
            player_.pause();
    }

    VideoFrame currentFrame() const override { return frame_; }

    Subscription observeEvents(std::function<void(VideoPlayerEvent)> onEvent) override
    {
        const auto id = observers_->next++;
        observers_->callbacks.emplace(id, std::move(onEvent));
        return Subscription([weak = std::weak_ptr<Observers>(observers_), id] {
            if (auto observers = weak.lock())
                observers->callbacks.erase(id);
        });
    }

private:
    struct PendingSeek {
        double seconds;
        std::function<void()> done;
    };
    struct Observers {
        std::map<int, std::function<void(VideoPlayerEvent)>> callbacks;
        int next = 0;
    };

    // Told on a later turn (a seek inside the status signal is lost), unless a seek or a new
    // item came first: that end belongs to a playback that is over.
    void reachedEnd()
    {
        ended_ = true;
        QMetaObject::invokeMethod(&player_, [this, position = position_] {
            if (position == position_)
                notify(VideoPlayerEvent::ended);
        }, Qt::QueuedConnection);
    }

    void applyPendingSeek()
    {
        loaded_ = true;
        if (!pendingSeek_)
            return;
        // A player stopped at the end of its item ignores a new position until it is paused.
        if (player_.playbackState() == QMediaPlayer::StoppedState)
            player_.pause();
        ended_ = false;
        player_.setPosition(static_cast<qint64>(pendingSeek_->seconds * 1000));
        finishPendingSeek();
    }

    // Calls the pending seek's `done` on a later turn, as a seek that ended or was interrupted.
    void finishPendingSeek()
    {
        if (!pendingSeek_)
            return;
        QMetaObject::invokeMethod(&player_, std::move(pendingSeek_->done), Qt::QueuedConnection);
        pendingSeek_.reset();
    }

    void notify(VideoPlayerEvent event)
    {
        auto copy = observers_->callbacks;  // an observer may end its subscription while called
        for (auto& [id, callback] : copy)
            callback(event);
    }

    std::unique_ptr<QtVideoBackend::Residency::Use> use_;  // ends after the player and its threads
    QMediaPlayer player_;
    QVideoSink sink_;
    VideoFrame frame_;
    bool loaded_ = false;
    bool ended_ = false;            // at the end of the item, stopped there
    std::uint64_t position_ = 0;    // raised by every seek and new item
    std::optional<PendingSeek> pendingSeek_;
    std::shared_ptr<Observers> observers_ = std::make_shared<Observers>();
};

}  // namespace

QtVideoBackend::QtVideoBackend() : QtVideoBackend(std::shared_ptr<const std::set<std::string>>()) {}

QtVideoBackend::QtVideoBackend(std::set<std::string> mappedBefore)
    : QtVideoBackend(std::make_shared<const std::set<std::string>>(std::move(mappedBefore)))
{
}

QtVideoBackend::QtVideoBackend(std::shared_ptr<const std::set<std::string>> mappedBefore)
    : residency_(std::make_shared<Residency>(std::move(mappedBefore)))
{
    // A program that loads this backend late has prepared all this at its start already.
    prepareMediaEnvironment();
    // FFmpeg's own log, where its hardware probing prints on every load.
    av_log_set_level(AV_LOG_QUIET);
    // Once per process: Qt hands back the handler it had, its own default at first.
    static const bool filtered = [] {
        handlerBeforeVideo = qInstallMessageHandler(dropProcessorConversionWarning);
        return true;
    }();
    (void)filtered;
}

void QtVideoBackend::loadAsset(const std::filesystem::path& file, AssetResult done)
{
    // A player of its own reads the file; Qt reports a missing or broken file as an error
    // (followed by LoadedMedia), so the error is the failure.
    auto use = residency_->use();
    auto* probe = new QMediaPlayer;
    auto finish = [probe, done = std::move(done), answered = false](std::optional<VideoAsset> asset,
                                                                     std::exception_ptr error) mutable {
        if (answered)
            return;
        answered = true;
        probe->deleteLater();
        done(std::move(asset), std::move(error));
    };
    auto shared = std::make_shared<decltype(finish)>(std::move(finish));
    QObject::connect(probe, &QObject::destroyed, [use = std::shared_ptr(std::move(use))]() mutable { use.reset(); });
    QObject::connect(probe, &QMediaPlayer::errorOccurred, probe, [shared](QMediaPlayer::Error, const QString& message) {
        (*shared)(std::nullopt, std::make_exception_ptr(std::runtime_error(message.toStdString())));
    });
    QObject::connect(probe, &QMediaPlayer::mediaStatusChanged, probe, [shared, probe](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::InvalidMedia)
            return (*shared)(std::nullopt, std::make_exception_ptr(std::runtime_error("not a playable media file")));
        if (status != QMediaPlayer::LoadedMedia)
            return;
        // The error, if any, is queued behind this status: answer on the next turn.
        QMetaObject::invokeMethod(probe, [shared, probe] {
            if (!probe->hasVideo())
                return (*shared)(std::nullopt, std::make_exception_ptr(std::runtime_error("no video track")));
            const qint64 milliseconds = probe->duration();
            VideoAsset asset;
            if (milliseconds > 0)
                asset.duration = static_cast<double>(milliseconds) / 1000;
            (*shared)(asset, nullptr);
        }, Qt::QueuedConnection);
    });
    // Set on a later turn, so that even an error Qt reports at once reaches `done` after this returns.
    QMetaObject::invokeMethod(probe, [probe, url = urlOf(file)] { probe->setSource(url); }, Qt::QueuedConnection);
}

std::unique_ptr<VideoPlayer> QtVideoBackend::makePlayer()
{
    return std::make_unique<QtVideoPlayer>(residency_->use());
}

}  // namespace zelmor
