#include "platform/windows/webview2_runtime.hpp"

#include <windows.h>

#include <WebView2.h>

#include "platform/windows/wide_text.hpp"

namespace palumeno::platform::windowsos {

std::optional<std::string> installedWebView2Version(const std::filesystem::path& programFolder) {
  // By its full path, and its own dependencies from the system only: never a loader that the search order would
  // take from the working folder or PATH.
  const std::filesystem::path loader = programFolder / kWebView2Loader;
  HMODULE module =
      LoadLibraryExW(loader.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!module) return std::nullopt;
  // The SDK's own declaration gives the type; FARPROC becomes it by way of the plain function pointer.
  auto getVersion = reinterpret_cast<decltype(&GetAvailableCoreWebView2BrowserVersionString)>(
      reinterpret_cast<void (*)()>(GetProcAddress(module, "GetAvailableCoreWebView2BrowserVersionString")));
  std::optional<std::string> found;
  LPWSTR version = nullptr;
  if (getVersion && SUCCEEDED(getVersion(nullptr, &version)) && version) found = toUtf8(version);
  CoTaskMemFree(version);
  FreeLibrary(module);
  return found;
}

}  // namespace palumeno::platform::windowsos
