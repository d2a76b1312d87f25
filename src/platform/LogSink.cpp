#include "platform/LogSink.h"

namespace zelmor {

void StderrLogSink::write(const LogEntry&)
{
}

void JournalLogSink::write(const LogEntry&)
{
}

bool JournalLogSink::isAvailable()
{
    return false;
}

std::unique_ptr<LogSink> makeSystemLogSink()
{
    return std::make_unique<StderrLogSink>();
}

std::string stderrLogLine(const LogEntry& entry)
{
    return entry.message;
}

std::string formatLogMessage(std::string_view format, std::span<const LogArgument>)
{
    return std::string(format);
}

}  // namespace zelmor
