#pragma once

// Text from the network made fit to show and to keep.

#include <string>
#include <string_view>

namespace corvandel::multiplayer {

// `raw` as valid UTF-8 on one line: control characters become spaces, bytes that are no UTF-8 '?',
// and the ends are trimmed.
std::string ShowableText(std::string_view raw);

}  // namespace corvandel::multiplayer
