#pragma once
// The web view's own settings on a till: no browser interface of its own (status bar, prompts, swipe, password
// saving), zoom and form autofill only where the configuration allows them, developer tools only in builds that
// have them.
#include <windows.h>

#include <WebView2.h>

namespace palumeno::platform::windowsos {

struct ViewSettings {
  bool devTools = false;
  bool zoom = false;      // the zoom keys and pinch
  bool autofill = false;  // the general form autofill
};

// Applies every setting the runtime offers; the first one it refuses is the answer, and those after it are
// still applied.
HRESULT applyViewSettings(ICoreWebView2Settings* settings, const ViewSettings& wanted);

}  // namespace palumeno::platform::windowsos
