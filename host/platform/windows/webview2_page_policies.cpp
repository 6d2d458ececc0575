#include "platform/windows/webview2_page_policies.hpp"
#include "platform/windows/webview2_uuids.hpp"

#include <algorithm>
#include <utility>

#include "platform/engine/internal_addresses.hpp"
#include "platform/windows/com_callback.hpp"
#include "platform/windows/wide_text.hpp"
#include "support/url.hpp"

namespace palumeno::platform::windowsos {
namespace {

// The origin of an address the runtime hands over as a COM text; "null" when it has none.
std::string originOf(LPWSTR address) {
  std::string text = address ? toUtf8(address) : std::string();
  CoTaskMemFree(address);
  auto url = parseUrl(text);
  return url ? url->origin() : "null";
}

template <typename Handler, typename Args>
using Callback = ComCallback<Handler, ICoreWebView2*, Args*>;

}  // namespace

const char* permissionName(COREWEBVIEW2_PERMISSION_KIND kind) {
  static constexpr std::pair<COREWEBVIEW2_PERMISSION_KIND, const char*> kNames[] = {
      {COREWEBVIEW2_PERMISSION_KIND_MICROPHONE, "microphone"},
      {COREWEBVIEW2_PERMISSION_KIND_CAMERA, "camera"},
      {COREWEBVIEW2_PERMISSION_KIND_GEOLOCATION, "geolocation"},
      {COREWEBVIEW2_PERMISSION_KIND_NOTIFICATIONS, "notifications"},
      {COREWEBVIEW2_PERMISSION_KIND_OTHER_SENSORS, "sensors"},
      {COREWEBVIEW2_PERMISSION_KIND_CLIPBOARD_READ, "clipboard-read"},
      {COREWEBVIEW2_PERMISSION_KIND_MULTIPLE_AUTOMATIC_DOWNLOADS, "automatic-downloads"},
      {COREWEBVIEW2_PERMISSION_KIND_FILE_READ_WRITE, "file-system"},
      {COREWEBVIEW2_PERMISSION_KIND_AUTOPLAY, "autoplay"},
      {COREWEBVIEW2_PERMISSION_KIND_LOCAL_FONTS, "local-fonts"},
      {COREWEBVIEW2_PERMISSION_KIND_MIDI_SYSTEM_EXCLUSIVE_MESSAGES, "midi-sysex"},
      {COREWEBVIEW2_PERMISSION_KIND_WINDOW_MANAGEMENT, "window-management"},
  };
  for (const auto& [known, name] : kNames)
    if (known == kind) return name;
  return nullptr;
}

PagePolicies::PagePolicies(ICoreWebView2_18* webView, std::vector<PermissionGrant> grants)
    : webView_(webView), grants_(std::move(grants)) {
  auto keep = [this](HRESULT result) {
    if (FAILED(result) && SUCCEEDED(status_)) status_ = result;
  };
  // The one window is the till: a page's window.open or a link aimed at a new window opens nothing.
  auto newWindow =
      Callback<ICoreWebView2NewWindowRequestedEventHandler, ICoreWebView2NewWindowRequestedEventArgs>::make(
          [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) { return args->put_Handled(TRUE); });
  keep(webView_->add_NewWindowRequested(newWindow.Get(), &newWindow_));

  auto permission =
      Callback<ICoreWebView2PermissionRequestedEventHandler, ICoreWebView2PermissionRequestedEventArgs>::make(
          [this](ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* args) { return onPermission(args); });
  keep(webView_->add_PermissionRequested(permission.Get(), &permission_));

  // mailto:, tel: or a program's own scheme is never handed to the desktop from a page, and no prompt asks;
  // opening things outside is the link service's job.
  auto outside =
      Callback<ICoreWebView2LaunchingExternalUriSchemeEventHandler, ICoreWebView2LaunchingExternalUriSchemeEventArgs>::
          make([](ICoreWebView2*, ICoreWebView2LaunchingExternalUriSchemeEventArgs* args) {
            return args->put_Cancel(TRUE);
          });
  keep(webView_->add_LaunchingExternalUriScheme(outside.Get(), &outsideScheme_));

  // With the engine's own dialogs off, a dialog that is not accepted counts as dismissed. Leaving a page is the
  // host's to decide: no page holds a reload or the window's close with its question.
  auto dialog = Callback<ICoreWebView2ScriptDialogOpeningEventHandler, ICoreWebView2ScriptDialogOpeningEventArgs>::make(
      [](ICoreWebView2*, ICoreWebView2ScriptDialogOpeningEventArgs* args) {
        COREWEBVIEW2_SCRIPT_DIALOG_KIND kind{};
        if (SUCCEEDED(args->get_Kind(&kind)) && kind == COREWEBVIEW2_SCRIPT_DIALOG_KIND_BEFOREUNLOAD)
          return args->Accept();
        return S_OK;
      });
  keep(webView_->add_ScriptDialogOpening(dialog.Get(), &dialog_));

  // The engine's menu (back, reload, save, print, the page's source, inspect) is a browser's way out of the till.
  // The host's script in every document holds it back and draws the field menu instead; this holds it back where
  // that script did not run.
  auto menu = Callback<ICoreWebView2ContextMenuRequestedEventHandler, ICoreWebView2ContextMenuRequestedEventArgs>::make(
      [](ICoreWebView2*, ICoreWebView2ContextMenuRequestedEventArgs* args) { return args->put_Handled(TRUE); });
  keep(webView_->add_ContextMenuRequested(menu.Get(), &contextMenu_));

  // The top document is the shell page or the service's: never one of the engine's own pages, whoever asks. Nor the
  // blank one: this window never sends its top document there (its first document is the runtime's own, before any
  // navigation).
  auto navigation =
      Callback<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2NavigationStartingEventArgs>::make(
          [](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
            LPWSTR address = nullptr;
            const bool read = SUCCEEDED(args->get_Uri(&address));
            const std::string text = read && address ? toUtf8(address) : std::string();
            CoTaskMemFree(address);
            // An address the runtime does not tell is not let through either.
            return !read || engine::internalAddress(text) ? args->put_Cancel(TRUE) : S_OK;
          });
  keep(webView_->add_NavigationStarting(navigation.Get(), &navigation_));
}

PagePolicies::~PagePolicies() {
  webView_->remove_NewWindowRequested(newWindow_);
  webView_->remove_PermissionRequested(permission_);
  webView_->remove_LaunchingExternalUriScheme(outsideScheme_);
  webView_->remove_ScriptDialogOpening(dialog_);
  webView_->remove_ContextMenuRequested(contextMenu_);
  webView_->remove_NavigationStarting(navigation_);
}

// What the host grants is granted, to the framed origin under the top document's; everything else is refused
// without a prompt.
HRESULT PagePolicies::onPermission(ICoreWebView2PermissionRequestedEventArgs* args) const {
  COREWEBVIEW2_PERMISSION_KIND kind{};
  LPWSTR requester = nullptr, top = nullptr;
  bool granted = false;
  if (SUCCEEDED(args->get_PermissionKind(&kind)) && SUCCEEDED(args->get_Uri(&requester)) &&
      SUCCEEDED(webView_->get_Source(&top))) {
    const char* name = permissionName(kind);
    const std::string framed = originOf(std::exchange(requester, nullptr));
    const std::string topOrigin = originOf(std::exchange(top, nullptr));
    granted = name && std::any_of(grants_.begin(), grants_.end(), [&](const PermissionGrant& grant) {
                return grant.topOrigin == topOrigin && grant.framedOrigin == framed &&
                       std::find(grant.names.begin(), grant.names.end(), name) != grant.names.end();
              });
  }
  CoTaskMemFree(requester);
  CoTaskMemFree(top);
  return args->put_State(granted ? COREWEBVIEW2_PERMISSION_STATE_ALLOW : COREWEBVIEW2_PERMISSION_STATE_DENY);
}

}  // namespace palumeno::platform::windowsos
