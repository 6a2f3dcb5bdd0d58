#pragma once

// The relay's pre-shared key: made on the relay's first start from the system's random source and kept
// in a file that only its user may read (on Linux mode 0600 in a folder of mode 0700, on Windows a
// file whose access list names only its user). The file holds the key as one line of 64 hexadecimal
// digits; the console's machine needs a copy of that file.

#include <string>
#include <string_view>

#include "simlink/RelayProtocol.h"

namespace corvandel::relay {

// The key file's usual place: $XDG_CONFIG_HOME/corvandel/relay.key (else ~/.config/corvandel/relay.key)
// on Linux, %LOCALAPPDATA%\Corvandel\relay.key on Windows. Empty when the home folder is unknown.
std::string DefaultKeyFile();

std::string KeyToText(const TKey& key);
// 64 hexadecimal digits, blanks and line ends around them allowed; false for anything else.
bool KeyFromText(std::string_view text, TKey& key);

// Reads the key. The file must be the user's own and closed to everyone else (Linux); false with a
// message for the user otherwise.
bool LoadKeyFile(const std::string& path, TKey& key, std::string& error);

// Reads the key, or, when there is no file yet, makes a new key and writes it there (the folder and
// the file closed to everyone else); `created` tells which happened.
bool LoadOrCreateKeyFile(const std::string& path, TKey& key, bool& created, std::string& error);

}  // namespace corvandel::relay
