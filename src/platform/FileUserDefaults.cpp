#include "platform/FileUserDefaults.h"

namespace zelmor {

FileUserDefaults::FileUserDefaults(std::filesystem::path folder, LogSink& log)
    : folder_(std::move(folder)), log_(log)
{
}

std::optional<UserDefaultsValue> FileUserDefaults::value(std::string_view key) const
{
    return memory_.value(key);
}

void FileUserDefaults::setValue(std::string_view key, UserDefaultsValue value)
{
    memory_.setValue(key, std::move(value));
}

void FileUserDefaults::removeValue(std::string_view key)
{
    memory_.removeValue(key);
}

}  // namespace zelmor
