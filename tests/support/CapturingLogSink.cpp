/*
 * Stores a copy of each written entry in a vector and returns their messages in the order they
 * were written.
 */
#include "support/CapturingLogSink.h"

namespace zelmor {

void CapturingLogSink::write(const LogEntry& entry)
{
    entries_.push_back(entry);
}

std::vector<std::string> CapturingLogSink::messages() const
{
    std::vector<std::string> result;
    result.reserve(entries_.size());
    for (const auto& entry : entries_)
        result.push_back(entry.message);
    return result;
}

}  // namespace zelmor
