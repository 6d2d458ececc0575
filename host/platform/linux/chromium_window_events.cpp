// The engine's events that are the window's own, and the end of its page; the engine host has every other.
#include "platform/linux/chromium_window.hpp"

#include <string_view>
#include <unordered_map>

namespace palumeno::platform::linuxos {

bool ChromiumWindow::onOwnEvent(const std::string& method, const Json& params) {
  using Handler = void (Downloads::*)(const Json& params);
  static const std::unordered_map<std::string_view, Handler> handlers = {
      {"Browser.downloadWillBegin", &Downloads::onWillBegin},
      {"Browser.downloadProgress", &Downloads::onProgress},
  };
  auto handler = handlers.find(method);
  if (handler == handlers.end()) return false;
  (downloads_.get()->*handler->second)(params);
  return true;
}

void ChromiumWindow::onPageDetached() {
  windowOps_->reportDestroyed();
  // The page went away without us closing it: the user closed the window.
  finished_ = true;
  if (events_.closed) events_.closed();
}

}  // namespace palumeno::platform::linuxos
