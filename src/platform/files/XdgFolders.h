#pragma once

#include <filesystem>
#include <optional>

namespace zelmor {

// The user's XDG base folders. A variable that is unset, empty
// or relative is ignored: only an absolute path counts.
std::filesystem::path homeFolder();       // $HOME, else the password database's entry, else "."
std::filesystem::path xdgConfigHome();    // $XDG_CONFIG_HOME, else ~/.config
std::filesystem::path xdgStateHome();     // $XDG_STATE_HOME, else ~/.local/state
std::optional<std::filesystem::path> xdgRuntimeDir();  // $XDG_RUNTIME_DIR; it has no fallback

}  // namespace zelmor
