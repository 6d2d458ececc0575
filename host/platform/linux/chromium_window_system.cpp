/*
 * Looks for an installed Chromium engine and opens web view windows on it. The engine check and
 * the creation of a window search the same configured locations, and a missing engine comes back
 * as an error result.
 */
#include "platform/linux/chromium_window_system.hpp"

#include "platform/linux/chromium_window.hpp"

namespace palumeno::platform::linuxos {

bool ChromiumWindowSystem::engineInstalled() const { return findEngine(options_.engineLocations).has_value(); }

MessageDialogSpec ChromiumWindowSystem::missingEngineNotice() const {
  return MessageDialogSpec{
      "Error", DialogIcon::Error,
      "Could not find the Chromium web engine.\n\n"
      "Make sure it is installed or download it from https://www.chromium.org/getting-involved/download-chromium/\n\n"
      "You may have it installed in another place, but it is not available where this program looks for it."};
}

Result<std::unique_ptr<WebViewWindow>> ChromiumWindowSystem::createWindow(const WindowSpec& window, WebViewSpec webView,
                                                                          WindowEvents events) {
  // Searched afresh for each window, so an earlier engineInstalled() answer is not relied on: an
  // engine removed since then gives the error below.
  auto engine = findEngine(options_.engineLocations);
  if (!engine) return Error{"no web engine is installed"};
  auto opened = ChromiumWindow::open(loop_, options_, *engine, window, std::move(webView), std::move(events));
  if (!opened) return opened.failure();
  return std::unique_ptr<WebViewWindow>(std::move(*opened));
}

}  // namespace palumeno::platform::linuxos
