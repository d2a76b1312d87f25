#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QtGlobal>

#include <malloc.h>

namespace zelmor {

// What Qt's media stack reads when it starts, and how the heap serves it: set before the first
// media object, and before any other thread could read the environment or take a heap arena. The
// program calls it first, before its QApplication starts Qt's threads; QtVideoBackend calls it
// again for programs that make one directly (tests). Main thread only.
inline void prepareMediaEnvironment()
{
    // The decoders' threads would each take a heap arena of their own, which keeps its last
    // megabytes after the threads have gone; with one heap for all, malloc_trim hands it back.
    // Frames and other large blocks are mapped apart and go back when freed: left to itself,
    // glibc raises that threshold to the largest block freed, and the heap keeps as much free.
    // Set at start, when no other thread has an arena yet and no large block has been freed.
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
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
