#include "platform/FileUserDefaults.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <pwd.h>
#include <iterator>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace zelmor {

namespace {

using nlohmann::json;

// Kind names in the file; each entry is an object with one member named after its kind.
constexpr const char* stringKind = "string";
constexpr const char* integerKind = "integer";
constexpr const char* boolKind = "bool";
constexpr const char* doubleKind = "double";
constexpr const char* dateKind = "date";
constexpr const char* dataKind = "data";

constexpr const char* base64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string encodeBase64(const UserDefaultsData& data)
{
    std::string text;
    text.reserve((data.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < data.size(); i += 3) {
        const std::size_t count = std::min<std::size_t>(3, data.size() - i);
        std::uint32_t group = static_cast<std::uint32_t>(data[i]) << 16;
        if (count > 1)
            group |= static_cast<std::uint32_t>(data[i + 1]) << 8;
        if (count > 2)
            group |= data[i + 2];
        for (std::size_t j = 0; j < 4; ++j)
            text += j <= count ? base64Alphabet[(group >> (18 - 6 * j)) & 0x3F] : '=';
    }
    return text;
}

UserDefaultsData decodeBase64(const std::string& text)
{
    if (text.size() % 4 != 0)
        throw std::runtime_error("data is not base64");
    UserDefaultsData data;
    data.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        std::uint32_t group = 0;
        int padding = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            const char c = text[i + j];
            const bool isLastGroup = i + 4 == text.size();
            if (c == '=' && isLastGroup && j >= 2 && (j == 3 || text[i + 3] == '=')) {
                ++padding;
                group <<= 6;
                continue;
            }
            const char* found = c != '\0' ? std::strchr(base64Alphabet, c) : nullptr;
            if (!found || padding > 0)
                throw std::runtime_error("data is not base64");
            group = (group << 6) | static_cast<std::uint32_t>(found - base64Alphabet);
        }
        data.push_back(static_cast<std::uint8_t>(group >> 16));
        if (padding < 2)
            data.push_back(static_cast<std::uint8_t>(group >> 8));
        if (padding < 1)
            data.push_back(static_cast<std::uint8_t>(group));
    }
    return data;
}

// JSON has no NaN or infinity; those are written as text.
json encodeDouble(double value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    return value;
}

double decodeDouble(const json& value)
{
    if (value.is_number())
        return value.get<double>();
    if (value == "nan")
        return std::nan("");
    if (value == "inf")
        return HUGE_VAL;
    if (value == "-inf")
        return -HUGE_VAL;
    throw std::runtime_error("not a number");
}

json encodeValue(const UserDefaultsValue& value)
{
    struct Visitor {
        json operator()(const std::string& v) const { return {{stringKind, v}}; }
        json operator()(std::int64_t v) const { return {{integerKind, v}}; }
        json operator()(bool v) const { return {{boolKind, v}}; }
        json operator()(double v) const { return {{doubleKind, encodeDouble(v)}}; }
        json operator()(const UserDefaultsDate& v) const { return {{dateKind, encodeDouble(v.secondsSince1970)}}; }
        json operator()(const UserDefaultsData& v) const { return {{dataKind, encodeBase64(v)}}; }
    };
    return std::visit(Visitor{}, value);
}

UserDefaultsValue decodeValue(const json& entry)
{
    if (!entry.is_object() || entry.size() != 1)
        throw std::runtime_error("an entry is not an object with one member");
    const auto member = entry.begin();
    const std::string& kind = member.key();
    const json& value = member.value();
    if (kind == stringKind && value.is_string())
        return value.get<std::string>();
    if (kind == integerKind && value.is_number_integer()) {
        if (value.is_number_unsigned() && value.get<std::uint64_t>() > INT64_MAX)
            throw std::runtime_error("an integer is too large");
        return value.get<std::int64_t>();
    }
    if (kind == boolKind && value.is_boolean())
        return value.get<bool>();
    if (kind == doubleKind)
        return decodeDouble(value);
    if (kind == dateKind)
        return UserDefaultsDate{decodeDouble(value)};
    if (kind == dataKind && value.is_string())
        return decodeBase64(value.get<std::string>());
    throw std::runtime_error("an entry of kind \"" + kind + "\" cannot be read");
}

InMemoryUserDefaults::Values decodeFile(const std::string& text)
{
    const json document = json::parse(text);
    if (!document.is_object() || !document.contains("values") || !document["values"].is_object())
        throw std::runtime_error("no \"values\" object");
    InMemoryUserDefaults::Values values;
    for (const auto& [key, entry] : document["values"].items())
        values.emplace(key, decodeValue(entry));
    return values;
}

std::string encodeFile(const InMemoryUserDefaults::Values& values)
{
    json entries = json::object();
    for (const auto& [key, value] : values)
        entries[key] = encodeValue(value);
    const json document = {{"format", 1}, {"values", std::move(entries)}};
    // Strings are UTF-8; invalid sequences are stored as U+FFFD rather than failing the write.
    return document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

std::string systemError(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

void writeAll(int fd, const std::string& text)
{
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t count = ::write(fd, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            throw std::runtime_error(systemError("write"));
        written += static_cast<std::size_t>(count);
    }
}

// Writes `text` to `path` so that the file holds either its old or its new content, even after a crash.
void replaceFileAtomically(const std::filesystem::path& path, const std::string& text)
{
    const auto temporary = path.string() + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error(systemError("open " + temporary));
    try {
        writeAll(fd, text);
        if (::fsync(fd) != 0)
            throw std::runtime_error(systemError("fsync"));
    } catch (...) {
        ::close(fd);
        ::unlink(temporary.c_str());
        throw;
    }
    if (::close(fd) != 0 || ::rename(temporary.c_str(), path.c_str()) != 0) {
        const auto message = systemError("replace " + path.string());
        ::unlink(temporary.c_str());
        throw std::runtime_error(message);
    }
    const int folder = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

std::string homeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return ".";
}

}  // namespace

FileUserDefaults::FileUserDefaults(std::filesystem::path folder, LogSink& log)
    : folder_(std::move(folder)), log_(log)
{
    load();
}

std::filesystem::path FileUserDefaults::defaultFolder()
{
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    if (configHome && std::filesystem::path(configHome).is_absolute())
        return std::filesystem::path(configHome) / "zelmor-prayer";
    return std::filesystem::path(homeFolder()) / ".config" / "zelmor-prayer";
}

std::optional<UserDefaultsValue> FileUserDefaults::value(std::string_view key) const
{
    return memory_.value(key);
}

void FileUserDefaults::setValue(std::string_view key, UserDefaultsValue value)
{
    memory_.setValue(key, std::move(value));
    save();
}

void FileUserDefaults::removeValue(std::string_view key)
{
    if (!memory_.hasValue(key))
        return;
    memory_.removeValue(key);
    save();
}

void FileUserDefaults::load()
{
    const auto path = filePath();
    std::error_code error;
    if (!std::filesystem::exists(path, error) && !error)
        return;
    try {
        std::ifstream file(path, std::ios::binary);
        if (!file)
            throw std::runtime_error(systemError("open"));
        const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        if (file.bad())
            throw std::runtime_error("the file cannot be read");
        memory_ = InMemoryUserDefaults(decodeFile(text));
    } catch (const std::exception& failure) {
        logError("User defaults file " + path.string() + " is unusable (" + failure.what() + ")");
        writable_ = setAside();
    }
}

// Moves the unusable file out of the way, so that nothing we write replaces it.
bool FileUserDefaults::setAside()
{
    const auto path = filePath();
    for (int number = 1; number < 1000; ++number) {
        const auto aside = path.string() + ".corrupt-" + std::to_string(number);
        std::error_code error;
        if (std::filesystem::exists(aside, error) || error)
            continue;
        std::filesystem::rename(path, aside, error);
        if (error)
            break;
        logError("Set it aside as " + aside + "; starting with empty user defaults");
        return true;
    }
    logError("Could not set aside " + path.string() + "; user defaults will not be saved this run");
    return false;
}

void FileUserDefaults::save()
{
    if (!writable_)
        return;
    try {
        std::error_code error;
        std::filesystem::create_directories(folder_.parent_path(), error);
        // Only the user may look into the folder: it holds an e-mail address.
        if (::mkdir(folder_.c_str(), 0700) != 0 && errno != EEXIST)
            throw std::runtime_error(systemError("create " + folder_.string()));
        replaceFileAtomically(filePath(), encodeFile(memory_.values()));
    } catch (const std::exception& failure) {
        logError(std::string("Could not save user defaults: ") + failure.what());
    }
}

void FileUserDefaults::logError(std::string message)
{
    log_.write({"com.zelmor.prayer", "app", LogLevel::error, std::move(message)});
}

}  // namespace zelmor
