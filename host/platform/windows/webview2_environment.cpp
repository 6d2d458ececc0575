#include "platform/windows/webview2_environment.hpp"
#include "platform/windows/webview2_uuids.hpp"

#include "platform/windows/com_object.hpp"
#include "platform/windows/webview2_runtime.hpp"
#include "platform/windows/webview2_runtime_version.hpp"

namespace palumeno::platform::windowsos {
namespace {

LPWSTR coTaskCopy(const std::wstring& text) {
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  if (copy) wcscpy(copy, text.c_str());
  return copy;
}

HRESULT give(const std::wstring& text, LPWSTR* out) {
  if (!out) return E_POINTER;
  *out = coTaskCopy(text);
  return *out ? S_OK : E_OUTOFMEMORY;
}

// The runtime reads the options it is given through this interface; they are fixed when it is made.
class EnvironmentOptions final : public ComObject<ICoreWebView2EnvironmentOptions> {
 public:
  explicit EnvironmentOptions(std::wstring arguments)
      : arguments_(std::move(arguments)),
        target_(kMinimumWebView2Runtime, kMinimumWebView2Runtime + sizeof kMinimumWebView2Runtime - 1) {}
  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override { return give(arguments_, value); }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override { return set(arguments_, value); }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override { return give(language_, value); }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override { return set(language_, value); }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override { return give(target_, value); }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override { return set(target_, value); }
  // A till's web view never signs in with the Windows account.
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
    if (!allow) return E_POINTER;
    *allow = FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL) override { return S_OK; }

 private:
  static HRESULT set(std::wstring& field, LPCWSTR value) {
    field = value ? value : L"";
    return S_OK;
  }
  std::wstring arguments_, language_, target_;
};

}  // namespace

Microsoft::WRL::ComPtr<ICoreWebView2EnvironmentOptions> makeEnvironmentOptions(const std::wstring& browserArguments) {
  return adopt<ICoreWebView2EnvironmentOptions>(new EnvironmentOptions(browserArguments));
}

EnvironmentFactory loaderEnvironmentFactory(const std::filesystem::path& programFolder) {
  const std::filesystem::path loader = programFolder / kWebView2Loader;
  HMODULE module =
      LoadLibraryExW(loader.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!module) {
    const HRESULT error = HRESULT_FROM_WIN32(GetLastError());
    return [error](PCWSTR, ICoreWebView2EnvironmentOptions*,
                   ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*) { return error; };
  }
  auto create = reinterpret_cast<decltype(&CreateCoreWebView2EnvironmentWithOptions)>(
      reinterpret_cast<void (*)()>(GetProcAddress(module, "CreateCoreWebView2EnvironmentWithOptions")));
  if (!create)
    return [](PCWSTR, ICoreWebView2EnvironmentOptions*, ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*) {
      return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
    };
  return [create](PCWSTR folder, ICoreWebView2EnvironmentOptions* options,
                  ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) {
    return create(nullptr, folder, options, done);
  };
}

}  // namespace palumeno::platform::windowsos
