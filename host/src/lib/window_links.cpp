#include "src/lib/window_links.hpp"

#include <chrono>
#include <future>
#include <map>

namespace palumeno {

void WindowPageLink::runScript(const std::string& frameId, const std::string& script) {
  auto run = [this, frameId, script] {
    if (auto* window = window_()) window->evaluate(script, frameId, [](Result<std::string>) {});
  };
  // Calls answered on the main thread are answered at once; a hop through the loop would only add a wait.
  if (loop_.onMainThread()) return run();
  loop_.post(std::move(run));
}

template <typename T>
Result<T> WindowControlLink::onMainThread(
    std::function<void(platform::WebViewWindow&, std::function<void(Result<T>)>)> task) {
  auto promise = std::make_shared<std::promise<Result<T>>>();
  auto future = promise->get_future();
  loop_.post([this, task, promise] {
    auto* window = window_();
    if (!window) return promise->set_value(Error{"the window is gone"});
    task(*window, [promise](Result<T> result) { promise->set_value(std::move(result)); });
  });
  // A window that does not answer must not hold the worker for ever.
  if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) return Error{"the window does not answer"};
  return future.get();
}

Result<bridge::WindowStatus> WindowControlLink::status() {
  auto status = onMainThread<platform::WindowStatus>(
      [](platform::WebViewWindow& window, auto done) { window.status(std::move(done)); });
  if (!status) return Error{status.error()};
  auto rect = [](const platform::WindowRect& r) { return bridge::Rect{r.x, r.y, r.width, r.height}; };
  bridge::WindowStatus result;
  {
    std::lock_guard lock(titleMutex_);
    result.title = title_;
  }
  result.inner = rect(status->inner);
  result.outer = rect(status->outer);
  result.screen = rect(status->screen);
  result.scaleFactor = status->scaleFactor;
  result.visible = status->visible;
  result.focused = status->focused;
  result.maximized = status->maximized;
  result.minimized = status->minimized;
  result.fullscreen = status->fullscreen;
  result.theme = status->dark ? "dark" : "light";
  return result;
}

Result<Unit> WindowControlLink::perform(bridge::WindowAction action) {
  using bridge::WindowAction;
  if (action == WindowAction::Close) {
    loop_.post(close_);
    return Unit{};
  }
  if (action == WindowAction::ToggleMaximize) {
    auto current = status();
    if (!current) return Error{current.error()};
    action = current->maximized ? WindowAction::Unmaximize : WindowAction::Maximize;
  }
  static const std::map<WindowAction, platform::WindowAction> kActions = {
      {WindowAction::Show, platform::WindowAction::Show},         {WindowAction::Hide, platform::WindowAction::Hide},
      {WindowAction::Minimize, platform::WindowAction::Minimize}, {WindowAction::Maximize, platform::WindowAction::Maximize},
      {WindowAction::Unmaximize, platform::WindowAction::Unmaximize}, {WindowAction::Focus, platform::WindowAction::Focus},
  };
  platform::WindowAction platformAction = kActions.at(action);
  return onMainThread<Unit>([platformAction](platform::WebViewWindow& window, auto done) {
    window.perform(platformAction, std::move(done));
  });
}

Result<Unit> WindowControlLink::setTitle(const std::string& title) {
  return onMainThread<Unit>([this, title](platform::WebViewWindow& window, auto done) {
    {
      std::lock_guard lock(titleMutex_);
      title_ = title;
    }
    window.setTitle(title);
    done(Unit{});
  });
}

}  // namespace palumeno
