#include "link/DesktopDeviceNames.h"

#include "core/UnicodeText.h"

#include <optional>

namespace zelmor {

namespace {

// The first of `candidates` that is not empty once trimmed, trimmed.
std::optional<std::string> firstNonBlank(std::initializer_list<std::string_view> candidates)
{
    for (std::string_view candidate : candidates) {
        const std::string_view trimmed = trimmingWhitespace(candidate);
        if (!trimmed.empty())
            return std::string(trimmed);
    }
    return std::nullopt;
}

std::optional<std::string> textValue(const AppInfoDictionary& info, std::string_view key)
{
    const auto found = info.find(key);
    if (found == info.end())
        return std::nullopt;
    if (const auto* text = std::get_if<std::string>(&found->second))
        return *text;
    return std::nullopt;
}

}  // namespace

std::string desktopDeviceName(const SystemNames& names)
{
    // What an unnamed system answers for its host name: the kernel's default, or what a
    // distribution sets when the user gave none.
    const std::string_view hostName = trimmingWhitespace(names.localHostName);
    const bool unnamed = hostName == "(none)" || hostName == "localhost" || hostName == "localhost.localdomain";
    return firstNonBlank({names.computerName, unnamed ? std::string_view() : hostName, names.systemName})
        .value_or("Linux computer");
}

std::string desktopDeviceName()
{
    return desktopDeviceName(readSystemNames());
}

std::string desktopUserName(const SystemNames& names)
{
    return firstNonBlank({names.fullUserName, names.userName}).value_or(desktopDeviceName(names));
}

std::string desktopUserName()
{
    return desktopUserName(readSystemNames());
}

Components::Schemas::RegisterDeviceRequest makeRegisterDeviceRequest(const SystemNames& names,
                                                                     const AppInfoDictionary& info)
{
    using Request = Components::Schemas::RegisterDeviceRequest;
    return {
        .displayName = desktopDeviceName(names),
        .hostName = firstNonBlank({names.localHostName}),
        .localizedName = desktopUserName(names),
        // The server knows one platform; this is the value every desktop registers with.
        .platform = Request::platformPayload::macos,
        .osVersion = names.osVersion,
        .appVersion = textValue(info, "CFBundleShortVersionString"),
        .appBuild = textValue(info, "CFBundleVersion"),
    };
}

}  // namespace zelmor
