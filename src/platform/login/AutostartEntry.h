#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zelmor {

// The fields of an XDG autostart file (a desktop entry) that the login item writes and reads.
struct AutostartEntry {
    std::string name;
    std::string icon;
    std::string program;  // the program Exec starts: its first argument, unquoted and unescaped
    bool hidden = false;                // Hidden=true: the user removed the entry
    bool gnomeAutostartEnabled = true;  // X-GNOME-Autostart-enabled=false: the user switched it off

    friend bool operator==(const AutostartEntry&, const AutostartEntry&) = default;
};

// A program path that Exec cannot hold.
struct UnwritableProgramPath : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

// The entry's text, with Type=Application. Throws UnwritableProgramPath for a program path with a
// line break or another control character (a tab is written escaped).
std::string encodeAutostartEntry(const AutostartEntry& entry);

// The fields read from the "[Desktop Entry]" group; other groups, comments, localised keys and
// unknown keys are skipped. An Exec that is absent or cannot be read leaves `program` empty.
AutostartEntry decodeAutostartEntry(std::string_view text);

// One Exec argument as a desktop entry file writes it: quoted when it holds a reserved
// character, with '"', '`', '$' and '\' escaped inside the quotes, and '%' doubled. The general
// escaping of string values applies on top when the entry is written.
std::string quoteExecArgument(std::string_view argument);

}  // namespace zelmor
