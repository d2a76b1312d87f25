#pragma once

#include <filesystem>

namespace zelmor {

// The user's base folders of the XDG Base Directory specification. A variable that is unset, empty
// or relative is ignored, as the specification asks.
std::filesystem::path homeFolder();       // $HOME, else the password database's entry, else "."
std::filesystem::path xdgConfigHome();    // $XDG_CONFIG_HOME, else ~/.config
std::filesystem::path xdgStateHome();     // $XDG_STATE_HOME, else ~/.local/state

}  // namespace zelmor
