#include "app/window_links.hpp"

#include <chrono>
#include <map>
#include <utility>

namespace palumeno {

void WindowPageLink::runScript(const std::string& frameId, const std::string& script) {
  auto run = whileAlive_([this, frameId, script] {
    if (auto* window = window_()) window->evaluate(script, frameId, [](Result<std::string>) {});
  });
  // Calls answered on the main thread are answered at once; a hop through the loop would only add a wait.
  if (loop_.onMainThread()) return run();
  loop_.post(std::move(run));
}

template <typename T>
Result<T> WindowControlLink::onMainThread(
    std::function<void(platform::WebViewWindow&, std::function<void(Result<T>)>)> task) {
  auto window = window_;
  // A window that does not answer must not hold the worker for ever.
  return loop_.invoke<Result<T>>(
      [window, task](std::function<void(Result<T>)> done) {
        auto* found = window();
        if (!found) return done(Error{"the window is gone"});
        task(*found, std::move(done));
      },
      Error{"the window is gone"}, std::chrono::seconds(20), Error{"the window does not answer"});
}

Result<bridge::WindowStatus> WindowControlLink::status() {
  auto status = onMainThread<platform::WindowStatus>(
      [](platform::WebViewWindow& window, auto done) { window.status(std::move(done)); });
  if (!status) return status.failure();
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
    if (!current) return current.failure();
    action = current->maximized ? WindowAction::Unmaximize : WindowAction::Maximize;
  }
  static const std::map<WindowAction, platform::WindowAction> kActions = {
      {WindowAction::Show, platform::WindowAction::Show},
      {WindowAction::Hide, platform::WindowAction::Hide},
      {WindowAction::Minimize, platform::WindowAction::Minimize},
      {WindowAction::Maximize, platform::WindowAction::Maximize},
      {WindowAction::Unmaximize, platform::WindowAction::Unmaximize},
      {WindowAction::Focus, platform::WindowAction::Focus},
      {WindowAction::ToggleDevTools, platform::WindowAction::ToggleDevTools},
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

namespace palumeno {

std::uintptr_t WindowDialogLink::owner() const {
  auto* window = window_();
  return window ? window->nativeHandle() : 0;
}

// No time limit: a dialog stays open as long as the user leaves it open.
std::optional<std::size_t> WindowDialogLink::ask(platform::QuestionSpec question) {
  using Answer = std::optional<std::size_t>;
  return loop_.invoke<Answer>(
      [this, question](std::function<void(Answer)> done) mutable {
        question.owner = owner();
        dialogs_.ask(question, std::move(done));
      },
      std::nullopt);
}

std::optional<std::vector<std::string>> WindowDialogLink::pickFiles(platform::FilePickerSpec picker) {
  using Answer = std::optional<std::vector<std::string>>;
  return loop_.invoke<Answer>(
      [this, picker](std::function<void(Answer)> done) mutable {
        picker.owner = owner();
        dialogs_.pickFiles(picker, std::move(done));
      },
      std::nullopt);
}

}  // namespace palumeno
