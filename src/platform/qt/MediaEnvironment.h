#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QtGlobal>

namespace zelmor {

// What Qt's media stack reads when it starts: set before the first media object, and before any
// other thread could read the environment. Main thread only.
inline void prepareMediaEnvironment()
{
    // Qt's default media backend crashes without a display; ffmpeg's does not.
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    // The ffmpeg backend lists its codecs and probes for hardware decoders on every load, in
    // uncategorised debug lines (its own categories in later Qt versions) and in FFmpeg's log.
    // The application logs through its own channels, never qDebug; QT_LOGGING_RULES still
    // brings Qt's lines back. A file that does not play is reported as an error all the same.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\nqt.multimedia.ffmpeg*=false"));
}

}  // namespace zelmor
