#pragma once
// The Microsoft Edge WebView2 runtime as the loader (WebView2Loader.dll, shipped beside the program) finds it for
// the current user.
#include <filesystem>
#include <optional>
#include <string>

namespace palumeno::platform::windowsos {

// The loader's file name; the program loads it from its own folder only.
inline constexpr wchar_t kWebView2Loader[] = L"WebView2Loader.dll";

// The version of the runtime that the loader in `programFolder` would start, or nothing when it finds none (not
// installed, or installed only for another user) or there is no usable loader.
std::optional<std::string> installedWebView2Version(const std::filesystem::path& programFolder);

}  // namespace palumeno::platform::windowsos
