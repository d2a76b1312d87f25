#include "PrayerArtwork.h"

namespace zelmor {

PrayerArtwork::PrayerArtwork(std::filesystem::path folder, VideoBackend& videos, Executor& executor)
    : folder_(std::move(folder)), videos_(videos), executor_(executor)
{
}

const QImage& PrayerArtwork::still(PrayerInfo::Kind kind) const
{
    auto& still = stills_[static_cast<std::size_t>(kind)];
    if (!still) {
        const auto file = folder_ / ("prayer-" + std::string(rawValue(kind)) + ".png");
        still = QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    return *still;
}

const QImage& PrayerArtwork::scaledStill(PrayerInfo::Kind kind, QSize size) const
{
    const auto key = std::make_pair(static_cast<int>(kind), std::make_pair(size.width(), size.height()));
    auto found = scaled_.find(key);
    if (found != scaled_.end())
        return found->second;
    // Animated sizes (the pill growing) would otherwise pile up.
    if (scaled_.size() >= 64)
        scaled_.clear();
    const QImage& source = still(kind);
    QImage scaled;
    if (!source.isNull() && !size.isEmpty()) {
        scaled = source.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        scaled = scaled.copy(QRect(QPoint((scaled.width() - size.width()) / 2, (scaled.height() - size.height()) / 2), size));
    }
    return scaled_.emplace(key, std::move(scaled)).first->second;
}

std::optional<std::filesystem::path> PrayerArtwork::transitionVideoURL(PrayerInfo::Kind kind) const
{
    return zelmor::transitionVideoURL(kind, folder_);
}

}  // namespace zelmor
