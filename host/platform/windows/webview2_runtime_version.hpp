#pragma once
// Which WebView2 runtimes the program can drive: the version it needs at least, and the comparison of the
// runtime's version texts ("114.0.1823.32", perhaps followed by a channel's name).
#include <string_view>

namespace palumeno::platform::windowsos {

// The first runtime with every event the program relies on: the launch of outside schemes, the DevTools
// protocol's sessions for framed processes, the browser keys' setting.
inline constexpr char kMinimumWebView2Runtime[] = "114.0.1823.32";

// Whether `version` is `minimum` or later; a text that is no version is not.
bool runtimeAtLeast(std::string_view version, std::string_view minimum = kMinimumWebView2Runtime);

}  // namespace palumeno::platform::windowsos
