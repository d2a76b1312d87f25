#pragma once

#include "platform/logging/LogSink.h"

#include <vector>

namespace zelmor {

// Keeps every message written to it, in order.
class CapturingLogSink final : public LogSink {
public:
    void write(const LogEntry& entry) override;

    const std::vector<LogEntry>& entries() const { return entries_; }
    // The messages alone, in order.
    std::vector<std::string> messages() const;
    void clear() { entries_.clear(); }

private:
    std::vector<LogEntry> entries_;
};

}  // namespace zelmor
