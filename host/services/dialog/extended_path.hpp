#pragma once
// Paths that a Windows picker reports in extended-length form (\\?\C:\...) and the page expects plain.
#include <string>
#include <string_view>

namespace palumeno::dialog {

// The path without its \\?\ prefix when the rest is a plain absolute drive path that Windows takes as it is:
// at most 260 UTF-16 units with the prefix, every component an ordinary name (at most 255 UTF-16 units, no
// control character, none of " * / : < > ? \ |, not ending in a dot or a blank, not a reserved device name).
// Any other path, every path of this platform among them, comes back as it is. UTF-8 in and out.
std::string withoutExtendedPrefix(std::string_view path);

}  // namespace palumeno::dialog
