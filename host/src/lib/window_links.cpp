/*
 * Carries calls from worker threads to the window and its dialogs on the main thread, and brings
 * the answers back. Scripts are sent without waiting for a result; window commands and dialogs go
 * through MainThreadWaits::wait, which posts a task and blocks the caller until it is answered, a
 * limit passes or shutDown() is called. Each wait registers a cancel function under a shared
 * mutex, and that is how shutDown() reaches the callers still blocked.
 */
#include "src/lib/window_links.hpp"

#include <chrono>
#include <future>
#include <map>
#include <utility>

namespace palumeno {

void WindowPageLink::runScript(const std::string& frameId, const std::string& script) {
  auto run = [this, alive = alive_, frameId, script] {
    // Tested before window_ is touched, because window_ is read through `this` and a queued call
    // runs some time after runScript has returned.
    if (!*alive) return;
    if (auto* window = window_()) window->evaluate(script, frameId, [](Result<std::string>) {});
  };
  // Calls answered on the main thread are answered at once; a hop through the loop would only add a wait.
  if (loop_.onMainThread()) return run();
  loop_.post(std::move(run));
}

namespace {

// One answer from the main thread, settled once: by the main thread, or by the program's end.
template <typename T>
struct PendingAnswer {
  std::mutex mutex;
  bool settled = false;
  std::promise<T> promise;
  void settle(T result) {
    std::lock_guard lock(mutex);
    // The main thread and shutDown() can both answer; setting a promise twice would throw, so the
    // later answer is dropped.
    if (std::exchange(settled, true)) return;
    promise.set_value(std::move(result));
  }
};

}  // namespace

template <typename T>
T MainThreadWaits::wait(std::function<void(std::function<void(T)>)> task, T ended,
                        std::optional<std::chrono::milliseconds> limit, T late) {
  // Shared with the posted task and the cancel function, so an answer that comes after the caller
  // has given up still finds a live promise. Call this off the main thread: blocking there would
  // stop the loop that has to run the task.
  auto pending = std::make_shared<PendingAnswer<T>>();
  auto future = pending->promise.get_future();
  std::uint64_t id;
  {
    std::lock_guard lock(mutex_);
    // Checked and registered under one lock, so a call either sees the flag or is in the map that
    // shutDown() takes; none can slip between and wait unanswered.
    if (shutDown_) return ended;
    id = next_++;
    cancels_[id] = [pending, ended] { pending->settle(ended); };
  }
  loop_.post([task, pending] { task([pending](T result) { pending->settle(std::move(result)); }); });
  bool ready = true;
  // Running out of time does not withdraw the task: it may still run later, and its answer is then
  // ignored.
  if (limit) ready = future.wait_for(*limit) == std::future_status::ready;
  else future.wait();
  {
    std::lock_guard lock(mutex_);
    cancels_.erase(id);
  }
  return ready ? future.get() : late;
}

void MainThreadWaits::shutDown() {
  std::map<std::uint64_t, std::function<void()>> cancels;
  {
    std::lock_guard lock(mutex_);
    shutDown_ = true;
    // Taken out under the lock but called after it is released, so the woken callers can lock the
    // mutex to erase their entries. Erasing an id that is already gone does nothing.
    cancels.swap(cancels_);
  }
  for (auto& [id, cancel] : cancels) cancel();
}

template <typename T>
Result<T> WindowControlLink::onMainThread(
    std::function<void(platform::WebViewWindow&, std::function<void(Result<T>)>)> task) {
  // A copy of the lookup, so a task that runs after a timeout does not depend on this object for
  // it.
  auto window = window_;
  // A window that does not answer must not hold the worker for ever.
  return waits_.wait<Result<T>>(
      [window, task](std::function<void(Result<T>)> done) {
        auto* found = window();
        if (!found) return done(Error{"the window is gone"});
        task(*found, std::move(done));
      },
      Error{"the window is gone"}, std::chrono::seconds(20), Error{"the window does not answer"});
}

void WindowControlLink::shutDown() { waits_.shutDown(); }

Result<bridge::WindowStatus> WindowControlLink::status() {
  auto status = onMainThread<platform::WindowStatus>(
      [](platform::WebViewWindow& window, auto done) { window.status(std::move(done)); });
  if (!status) return Error{status.error()};
  auto rect = [](const platform::WindowRect& r) { return bridge::Rect{r.x, r.y, r.width, r.height}; };
  bridge::WindowStatus result;
  {
    // The title comes from the copy kept here, not from the window. The lock is needed because
    // setTitle writes it on the main thread while workers read it.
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
    // Not waited for: success means only that the close was queued.
    loop_.post(close_);
    return Unit{};
  }
  if (action == WindowAction::ToggleMaximize) {
    // Takes two trips to the main thread, each with its own 20-second limit, so a toggle can block
    // for about 40 seconds. The state may also change between them.
    auto current = status();
    if (!current) return Error{current.error()};
    action = current->maximized ? WindowAction::Unmaximize : WindowAction::Maximize;
  }
  static const std::map<WindowAction, platform::WindowAction> kActions = {
      {WindowAction::Show, platform::WindowAction::Show},         {WindowAction::Hide, platform::WindowAction::Hide},
      {WindowAction::Minimize, platform::WindowAction::Minimize}, {WindowAction::Maximize, platform::WindowAction::Maximize},
      {WindowAction::Unmaximize, platform::WindowAction::Unmaximize}, {WindowAction::Focus, platform::WindowAction::Focus},
      {WindowAction::ToggleDevTools, platform::WindowAction::ToggleDevTools},
  };
  // Close and ToggleMaximize are missing from the map because they are dealt with above; at()
  // throws for any other action without an entry.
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

// Reads the window, so it is called inside the posted tasks; 0 means there is no window to own the
// dialog.
std::uintptr_t WindowDialogLink::owner() const {
  auto* window = window_();
  return window ? window->nativeHandle() : 0;
}

// No time limit: a dialog stays open as long as the user leaves it open.
std::optional<std::size_t> WindowDialogLink::ask(platform::QuestionSpec question) {
  using Answer = std::optional<std::size_t>;
  return waits_.wait<Answer>(
      [this, question](std::function<void(Answer)> done) mutable {
        // Filled in on the captured copy once the task runs, so the owner is the window present at
        // that moment.
        question.owner = owner();
        dialogs_.ask(question, std::move(done));
      },
      std::nullopt);
}

std::optional<std::vector<std::string>> WindowDialogLink::pickFiles(platform::FilePickerSpec picker) {
  using Answer = std::optional<std::vector<std::string>>;
  return waits_.wait<Answer>(
      [this, picker](std::function<void(Answer)> done) mutable {
        picker.owner = owner();
        dialogs_.pickFiles(picker, std::move(done));
      },
      std::nullopt);
}

}  // namespace palumeno
