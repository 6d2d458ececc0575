#include "platform/windows/webview2_settings.hpp"
#include "platform/windows/webview2_uuids.hpp"

#include <wrl/client.h>

#include <initializer_list>

namespace palumeno::platform::windowsos {
namespace {

template <typename Interface>
Microsoft::WRL::ComPtr<Interface> as(ICoreWebView2Settings* settings) {
  Microsoft::WRL::ComPtr<Interface> found;
  if (FAILED(settings->QueryInterface(IID_PPV_ARGS(&found)))) return nullptr;
  return found;
}

}  // namespace

HRESULT applyViewSettings(ICoreWebView2Settings* settings, const ViewSettings& wanted) {
  HRESULT first = S_OK;
  auto apply = [&first](std::initializer_list<HRESULT> results) {
    for (HRESULT result : results)
      if (FAILED(result) && SUCCEEDED(first)) first = result;
  };
  // The link-address bubble would show the service's addresses over the till.
  apply({settings->put_IsStatusBarEnabled(FALSE), settings->put_IsZoomControlEnabled(wanted.zoom ? TRUE : FALSE),
         settings->put_AreDevToolsEnabled(wanted.devTools ? TRUE : FALSE),
         // A page's alert, confirm and prompt never wait on a person: the host's dialogs come from its services.
         settings->put_AreDefaultScriptDialogsEnabled(FALSE),
         // Pages reach the host through its own binding only.
         settings->put_IsWebMessageEnabled(FALSE), settings->put_AreHostObjectsAllowed(FALSE),
         settings->put_IsBuiltInErrorPageEnabled(TRUE)});
  // The keys a web view keeps (reload, find, print, back and forward) work as on Linux; those that would open
  // browser interface are held back by the host's key guard in every frame, and the developer keys by the
  // developer tools' setting. A runtime without this setting is older than the program supports.
  if (auto keys = as<ICoreWebView2Settings3>(settings)) {
    apply({keys->put_AreBrowserAcceleratorKeysEnabled(TRUE)});
  } else {
    apply({E_NOINTERFACE});
  }
  // A till offers to save no password: whoever stands at it next would sign in with it. Form autofill is the
  // window's setting, as the engine's own default is on Linux.
  if (auto autofill = as<ICoreWebView2Settings4>(settings)) {
    apply({autofill->put_IsPasswordAutosaveEnabled(FALSE),
           autofill->put_IsGeneralAutofillEnabled(wanted.autofill ? TRUE : FALSE)});
  }
  if (auto pinch = as<ICoreWebView2Settings5>(settings)) {
    apply({pinch->put_IsPinchZoomEnabled(wanted.zoom ? TRUE : FALSE)});
  }
  // A swipe on a touch screen would go back in the history, away from the till.
  if (auto swipe = as<ICoreWebView2Settings6>(settings)) {
    apply({swipe->put_IsSwipeNavigationEnabled(FALSE)});
  }
  return first;
}

}  // namespace palumeno::platform::windowsos
