/*
 * Runs xdotool once per helper; a zero exit status counts as success.
 */
#include "Keyboard.h"

#include <QProcess>

namespace zelmor::e2e {

bool typeText(const QString& text)
{
    return QProcess::execute("xdotool", {"type", "--", text}) == 0;
}

bool pressKey(const QString& key)
{
    return QProcess::execute("xdotool", {"key", key}) == 0;
}

bool isWindowShown(const QString& title)
{
    QProcess search;
    search.start("xdotool", {"search", "--onlyvisible", "--name", title});
    // A nonzero exit means no visible window matched; a search not finished within 10 s also
    // counts as not shown.
    return search.waitForFinished(10'000) && search.exitCode() == 0;
}

}  // namespace zelmor::e2e
