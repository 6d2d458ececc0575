#pragma once
// Text at the Windows API's edge: UTF-8 inside the host, UTF-16 in the system's calls.
#include <optional>
#include <string>
#include <string_view>

namespace palumeno::platform::windowsos {

// Bytes that are not UTF-8 become U+FFFD.
std::wstring toWide(std::string_view text);

// Unpaired surrogates become U+FFFD.
std::string toUtf8(std::wstring_view text);

// None when the text holds an unpaired surrogate.
std::optional<std::string> toUtf8Strict(std::wstring_view text);

}  // namespace palumeno::platform::windowsos
