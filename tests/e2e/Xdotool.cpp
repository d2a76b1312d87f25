#include "Xdotool.h"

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

int shownWindows(const QString& title)
{
    QProcess search;
    search.start("xdotool", {"search", "--onlyvisible", "--name", title});
    if (!search.waitForFinished(10'000))
        return 0;
    // One window id a line; none found is exit status 1 and no output.
    return static_cast<int>(search.readAllStandardOutput().count('\n'));
}

}  // namespace zelmor::e2e
