// Where things are on this system. All paths are UTF-8; folders have no final slash.
//
// VYRDAX_ROOT moves everything that the library shares with other processes or reads from the system
// into one folder. It is read anew on every call.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vyrdax::os {

// The value of VYRDAX_ROOT, unless it is unset or empty.
std::optional<std::string> RootFolder();

// The user's configuration folder: the root, else $XDG_CONFIG_HOME, else ~/.config.
std::optional<std::string> ConfigFolder();

// The folder of the files behind named objects: the root, else /dev/shm.
std::string NamedObjectFolder();

// An absolute path such as "/sys/bus/usb" or "/dev/ttyUSB0" as the library sees it: below the root if set.
std::string SystemPath(std::string_view path);

// The host program's file, and the file that holds this code. Empty when unknown.
std::string ExecutablePath();
std::string LibraryPath();

}  // namespace vyrdax::os
