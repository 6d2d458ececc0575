#pragma once
// The WebView2 environment of the window: the runtime the loader finds, started with the window's profile folder
// and browser switches. The loader's entry is reached through a function so that tests can stand in for it.
#include <windows.h>

#include <WebView2.h>
#include <wrl/client.h>

#include <filesystem>
#include <functional>
#include <string>

namespace palumeno::platform::windowsos {

// CreateCoreWebView2EnvironmentWithOptions, or a stand-in with its contract.
using EnvironmentFactory = std::function<HRESULT(PCWSTR userDataFolder, ICoreWebView2EnvironmentOptions* options,
                                                 ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done)>;

// The loader's own entry, from WebView2Loader.dll in `programFolder`; the loader stays loaded from then on.
// A missing loader or entry makes a factory that fails with that error.
EnvironmentFactory loaderEnvironmentFactory(const std::filesystem::path& programFolder);

// The options the environment is created with: the browser switches, as one text, and the runtime version the
// program needs at least.
Microsoft::WRL::ComPtr<ICoreWebView2EnvironmentOptions> makeEnvironmentOptions(const std::wstring& browserArguments);

}  // namespace palumeno::platform::windowsos
