/*
 * Tests the log sinks. The standard error sink writes one line per entry as [subsystem:category]
 * level: message, with control characters escaped. The journal sink hands each entry to an
 * injected send function as a list of fields, and falls back to a standard error line when that
 * function returns a negative status. makeSystemLogSink chooses between the two depending on
 * whether the journal can be reached. The capturing sink keeps its entries in write order for
 * other tests to inspect.
 */
#include "platform/logging/LogSink.h"
#include "support/CapturingLogSink.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <span>
#include <string>
#include <vector>

namespace zelmor {
namespace {

TEST(StderrLogSinkTest, WritesOneLineWithSubsystemCategoryAndLevel)
{
    const LogEntry entry{"com.zelmor.prayer", "location", LogLevel::error, "Nominatim search failed: 503"};
    EXPECT_EQ(stderrLogLine(entry), "[com.zelmor.prayer:location] error: Nominatim search failed: 503");

    // stderrLogLine builds the text without a newline; write adds one per entry, as the captured
    // output shows.
    testing::internal::CaptureStderr();
    StderrLogSink().write(entry);
    StderrLogSink().write({"com.zelmor.prayer", "prayer", LogLevel::debug, "Scheduled 2 prayer notifications"});
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[com.zelmor.prayer:location] error: Nominatim search failed: 503\n"
              "[com.zelmor.prayer:prayer] debug: Scheduled 2 prayer notifications\n");
}

struct EscapeCase {
    std::string message;
    std::string written;
};

TEST(StderrLogSinkTest, WritesControlCharactersAsEscapes)
{
    // Newline, carriage return and tab become a backslash and a letter. Other control bytes such
    // as escape, NUL and DEL become \x with two lower-case hex digits, so a message holding a
    // newline cannot print a second line that looks like an entry of its own. Non-ASCII text,
    // backslashes and percent signs are written unchanged.
    const EscapeCase cases[] = {
        {"answer: bad\n[com.zelmor.prayer:app] error: forged", "answer: bad\\n[com.zelmor.prayer:app] error: forged"},
        {"a\r\nb\tc", "a\\r\\nb\\tc"},
        {"\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},
        {std::string("nul\0del\x7f", 8), "nul\\x00del\\x7f"},
        {"/home/zoë/Prière \\ 100%", "/home/zoë/Prière \\ 100%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stderrLogLine({"com.zelmor.prayer", "app", LogLevel::info, c.message}),
                  "[com.zelmor.prayer:app] info: " + c.written);
    // The subsystem and category are escaped in the same way as the message.
    EXPECT_EQ(stderrLogLine({"com.zelmor\n", "a\npp", LogLevel::error, "m"}), "[com.zelmor\\n:a\\npp] error: m");
}

// Records every list of fields sent and answers with status, which the refusal test sets negative.
struct SentToJournal {
    std::vector<std::vector<std::string>> entries;
    int status = 0;

    JournalLogSink::Send sender()
    {
        // The lambda captures this, so the SentToJournal must outlive any sink holding the sender.
        return [this](std::span<const std::string> fields) {
            entries.emplace_back(fields.begin(), fields.end());
            return status;
        };
    }
};

TEST(JournalLogSinkTest, SendsTheMessageLevelSubsystemAndCategoryAsFields)
{
    SentToJournal journal;
    JournalLogSink sink(journal.sender());
    testing::internal::CaptureStderr();
    sink.write({"com.zelmor.prayer", "location", LogLevel::error, "Nominatim search failed:\n503"});
    sink.write({"com.zelmor.prayer", "app", LogLevel::info, "started"});
    sink.write({"com.zelmor.prayer", "notch", LogLevel::debug, "hover"});
    // Nothing reaches standard error while sends succeed.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    using Fields = std::vector<std::string>;
    // Fields come in this order, and the message's newline stays raw inside MESSAGE. The levels
    // error, info and debug map to priorities 3, 6 and 7.
    EXPECT_EQ(journal.entries,
              (std::vector<Fields>{
                  {"MESSAGE=Nominatim search failed:\n503", "PRIORITY=3", "ZELMOR_SUBSYSTEM=com.zelmor.prayer",
                   "ZELMOR_CATEGORY=location"},
                  {"MESSAGE=started", "PRIORITY=6", "ZELMOR_SUBSYSTEM=com.zelmor.prayer", "ZELMOR_CATEGORY=app"},
                  {"MESSAGE=hover", "PRIORITY=7", "ZELMOR_SUBSYSTEM=com.zelmor.prayer", "ZELMOR_CATEGORY=notch"},
              }));
}

TEST(JournalLogSinkTest, AnEntryTheJournalRefusesGoesToStandardError)
{
    SentToJournal journal;
    // A negative errno value returned from the send counts as a refusal.
    journal.status = -ENOENT;
    JournalLogSink sink(journal.sender());
    testing::internal::CaptureStderr();
    sink.write({"com.zelmor.prayer", "app", LogLevel::error, "no journal"});
    // The refused entry is written as the usual standard error line, and the send was still tried
    // exactly once.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[com.zelmor.prayer:app] error: no journal\n");
    EXPECT_EQ(journal.entries.size(), 1u);
}

TEST(SystemLogSinkTest, IsTheJournalWhenReachableAndStandardErrorOtherwise)
{
    const auto sink = makeSystemLogSink();
    // Which branch runs depends on the machine running the test; only the fallback's output is
    // checked.
    if (JournalLogSink::isAvailable()) {
        EXPECT_NE(dynamic_cast<JournalLogSink*>(sink.get()), nullptr);
        return;
    }
    ASSERT_NE(dynamic_cast<StderrLogSink*>(sink.get()), nullptr);
    testing::internal::CaptureStderr();
    for (const auto level : {LogLevel::debug, LogLevel::info, LogLevel::error})
        sink->write({"com.zelmor.prayer", "app", level, "system log sink test"});
    // Every level, debug included, is written when standard error is the sink.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[com.zelmor.prayer:app] debug: system log sink test\n"
                                                      "[com.zelmor.prayer:app] info: system log sink test\n"
                                                      "[com.zelmor.prayer:app] error: system log sink test\n");
}

TEST(CapturingLogSinkTest, KeepsEntriesInOrder)
{
    CapturingLogSink sink;
    sink.write({"com.zelmor.prayer", "app", LogLevel::error, "first"});
    sink.write({"com.zelmor.prayer", "notch", LogLevel::info, "second"});
    // messages() lists just the message texts in write order, while entries() keeps the other
    // fields.
    EXPECT_EQ(sink.messages(), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(sink.entries()[1].category, "notch");
}

}  // namespace
}  // namespace zelmor
