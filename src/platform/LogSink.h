#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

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

// One typed argument of a log message.
using LogArgument = std::variant<std::string, std::int64_t, std::uint64_t, double, bool>;

// Expands the log formats the application uses ("%s", "%@", "%ld", "%f", "%{public}s",
// "%{bool}d", "%%") with typed arguments; nothing reaches printf as written. Privacy markers
// such as {public} are accepted and dropped. A specifier without an argument, or one that is
// not understood, stays in the text as written; surplus arguments are ignored.
std::string formatLogMessage(std::string_view format, std::span<const LogArgument> arguments);

template <typename T>
concept LogArgumentConvertible =
    std::convertible_to<T, std::string_view> || std::is_arithmetic_v<std::remove_cvref_t<T>>;

template <typename T>
LogArgument makeLogArgument(const T& value)
{
    using Plain = std::remove_cvref_t<T>;
    if constexpr (std::is_pointer_v<Plain> && std::convertible_to<const T&, std::string_view>)
        return value ? std::string(value) : std::string("(null)");
    else if constexpr (std::convertible_to<const T&, std::string_view>)
        return std::string(std::string_view(value));
    else if constexpr (std::same_as<Plain, bool>)
        return value;
    else if constexpr (std::is_floating_point_v<Plain>)
        return static_cast<double>(value);
    else if constexpr (std::is_signed_v<Plain>)
        return static_cast<std::int64_t>(value);
    else
        return static_cast<std::uint64_t>(value);
}

template <LogArgumentConvertible... Args>
std::string formatLogMessage(std::string_view format, const Args&... args)
{
    const std::array<LogArgument, sizeof...(Args)> arguments{makeLogArgument(args)...};
    return formatLogMessage(format, std::span<const LogArgument>(arguments));
}

}  // namespace zelmor
