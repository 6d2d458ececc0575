#pragma once
// The switches the web view's engine starts with, as the one text WebView2 takes them in: the configuration's, then
// what a till's engine leaves out, each feature list given once.
#include <string>
#include <vector>

namespace palumeno::platform::windowsos {

// Each configured text may hold several switches, split as the runtime splits its command line; the result splits
// back into the same switches.
std::wstring webView2BrowserArguments(const std::vector<std::string>& configured);

}  // namespace palumeno::platform::windowsos
