#pragma once

#include "api/DeviceSchemas.h"
#include "core/AppBuildIdentity.h"
#include "platform/desktop/SystemNames.h"

#include <string>

namespace zelmor {

// This computer's name: the computer name, else the host name unless it is a placeholder such as
// "localhost", else the system's pretty name, trimmed and not empty; else "Linux computer".
std::string desktopDeviceName(const SystemNames& names);
std::string desktopDeviceName();  // from fresh reads of the system's names

// The user's name: the full name, else the login name, trimmed and not empty; else the device name.
std::string desktopUserName(const SystemNames& names);
std::string desktopUserName();  // from fresh reads of the system's names

// How this computer introduces itself when it registers: its names, the platform, the system's
// version (untrimmed) and the application's "CFBundleShortVersionString" and "CFBundleVersion"
// when they are text.
Components::Schemas::RegisterDeviceRequest makeRegisterDeviceRequest(const SystemNames& names,
                                                                     const AppInfoDictionary& info);

}  // namespace zelmor
