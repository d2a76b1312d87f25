#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>

namespace zelmor {

enum class LogLevel { debug, info, error };

// One message as the application hands it to the log.
struct LogEntry {
    std::string subsystem;  // "com.zelmor.prayer"
    std::string category;   // "app", "notch", "prayer", "location"
    LogLevel level = LogLevel::info;
    std::string message;    // already formatted
    friend bool operator==(const LogEntry&, const LogEntry&) = default;
};

// Where log messages go. Implementations must accept any text and never throw.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(const LogEntry& entry) = 0;
};

// Writes one line per message to standard error.
class StderrLogSink final : public LogSink {
public:
    void write(const LogEntry& entry) override;
};

// Writes to the systemd journal, with the subsystem and category as fields of their own; an entry
// the journal refuses goes to standard error instead.
class JournalLogSink final : public LogSink {
public:
    // Hands one entry's fields ("MESSAGE=...", "PRIORITY=6", ...) to the journal; negative on failure.
    using Send = std::function<int(std::span<const std::string> fields)>;

    explicit JournalLogSink(Send send = sendToSystemJournal);
    void write(const LogEntry& entry) override;
    // True when this build has journal support and the journal socket exists.
    static bool isAvailable();
    // The journal's own client; -ENOSYS in a build without journal support.
    static int sendToSystemJournal(std::span<const std::string> fields);

private:
    Send send_;
};

// The journal when it is reachable, standard error otherwise.
std::unique_ptr<LogSink> makeSystemLogSink();

// The text of a standard-error line: "[subsystem:category] level: message", with control characters
// written as escapes ("\n", "\x1b"), so that no text can start a line of its own or drive the terminal.
std::string stderrLogLine(const LogEntry& entry);

}  // namespace zelmor
