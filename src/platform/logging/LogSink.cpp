/*
 * Sends formatted log entries either as one escaped line on standard error or as separate fields
 * to the systemd journal. makeSystemLogSink picks the journal only when the build has journal
 * support and the journal socket exists. The journal sink sends through a replaceable callable and
 * writes the standard-error line instead whenever that call returns a negative value. A journal
 * sink built without journal support therefore still logs, because every send fails over to
 * standard error.
 */
#include "platform/logging/LogSink.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#ifdef ZELMOR_HAVE_JOURNAL
#include <sys/uio.h>
#include <systemd/sd-journal.h>
#endif

namespace zelmor {

namespace {

const char* levelName(LogLevel level)
{
    switch (level) {
    case LogLevel::debug:
        return "debug";
    case LogLevel::info:
        return "info";
    case LogLevel::error:
        return "error";
    }
    // Reached only by a value outside the three enumerators.
    return "info";
}

std::string escapingControlCharacters(std::string_view text)
{
    static constexpr char hex[] = "0123456789abcdef";
    std::string result;
    result.reserve(text.size());
    // Bytes from 0x20 up are kept except DEL, so UTF-8 sequences pass intact; ESC (0x1b) is
    // written as "\x1b" from its high and low nibble.
    for (const unsigned char c : text) {
        if (c >= 0x20 && c != 0x7F)
            result += char(c);
        else if (c == '\n')
            result += "\\n";
        else if (c == '\r')
            result += "\\r";
        else if (c == '\t')
            result += "\\t";
        else
            result += {'\\', 'x', hex[c >> 4], hex[c & 0x0F]};
    }
    return result;
}

// The syslog priorities the journal files entries under: 3 error, 6 informational, 7 debug.
int journalPriority(LogLevel level)
{
    return level == LogLevel::error ? 3 : level == LogLevel::debug ? 7 : 6;
}

void writeToStderr(const LogEntry& entry)
{
    const auto line = stderrLogLine(entry) + "\n";
    // The whole line, newline included, goes out in a single fwrite call.
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace

std::string stderrLogLine(const LogEntry& entry)
{
    return "[" + escapingControlCharacters(entry.subsystem) + ":" + escapingControlCharacters(entry.category) + "] " +
           levelName(entry.level) + ": " + escapingControlCharacters(entry.message);
}

void StderrLogSink::write(const LogEntry& entry)
{
    writeToStderr(entry);
}

JournalLogSink::JournalLogSink(Send send) : send_(std::move(send)) {}

// The journal keeps every field as sent, line breaks included: it needs no escaping.
void JournalLogSink::write(const LogEntry& entry)
{
    // Each field is a complete "NAME=value" string, and the array lives until write returns, which
    // covers the send_ call.
    const std::string fields[] = {
        "MESSAGE=" + entry.message,
        "PRIORITY=" + std::to_string(journalPriority(entry.level)),
        "ZELMOR_SUBSYSTEM=" + entry.subsystem,
        "ZELMOR_CATEGORY=" + entry.category,
    };
    if (send_(fields) < 0)
        writeToStderr(entry);
}

#ifdef ZELMOR_HAVE_JOURNAL

int JournalLogSink::sendToSystemJournal(std::span<const std::string> fields)
{
    std::vector<iovec> parts;
    // Each iovec points into a field string without copying it; the const_cast exists only because
    // iovec's base pointer is not const.
    for (const auto& field : fields)
        parts.push_back({const_cast<char*>(field.data()), field.size()});
    return sd_journal_sendv(parts.data(), int(parts.size()));
}

bool JournalLogSink::isAvailable()
{
    std::error_code error;
    // With the error_code overload, a failed check reads as "unavailable" rather than throwing.
    return std::filesystem::exists("/run/systemd/journal/socket", error);
}

#else

int JournalLogSink::sendToSystemJournal(std::span<const std::string>)
{
    // This is negative just like a failure from the journal itself, so write falls back to
    // standard error.
    return -ENOSYS;
}

bool JournalLogSink::isAvailable()
{
    return false;
}

#endif

std::unique_ptr<LogSink> makeSystemLogSink()
{
    if (JournalLogSink::isAvailable())
        return std::make_unique<JournalLogSink>();
    return std::make_unique<StderrLogSink>();
}

}  // namespace zelmor
