#pragma once
// What the web view would otherwise ask a person or hand to the desktop, answered the way a till needs, through
// WebView2's own events: no other window, no permission prompt, no outside program, no page dialog waiting on the
// cashier, none of the engine's menus, none of its own pages. Downloads have rules of their own
// (webview2_downloads.hpp).
#include <windows.h>

#include <WebView2.h>
#include <wrl/client.h>

#include <string>
#include <vector>

#include "platform/web_view_window.hpp"

namespace palumeno::platform::windowsos {

// The name the host's grants use for a permission WebView2 asks about; none for a kind no grant can name.
const char* permissionName(COREWEBVIEW2_PERMISSION_KIND kind);

class PagePolicies {
 public:
  // The web view must offer ICoreWebView2_18.
  PagePolicies(ICoreWebView2_18* webView, std::vector<PermissionGrant> grants);
  ~PagePolicies();
  PagePolicies(const PagePolicies&) = delete;
  PagePolicies& operator=(const PagePolicies&) = delete;
  // The first registration the web view refused, if any.
  HRESULT status() const { return status_; }

 private:
  HRESULT onPermission(ICoreWebView2PermissionRequestedEventArgs* args) const;

  Microsoft::WRL::ComPtr<ICoreWebView2_18> webView_;
  std::vector<PermissionGrant> grants_;
  EventRegistrationToken newWindow_{}, permission_{}, outsideScheme_{}, dialog_{}, contextMenu_{}, navigation_{};
  HRESULT status_ = S_OK;
};

}  // namespace palumeno::platform::windowsos
