#pragma once
// The host's dialogs on Windows: notices and questions as task dialogs, file and folder pickers as the
// Common Item Dialogs.
#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/dialogs.hpp"
#include "platform/event_loop.hpp"
#include "platform/main_thread.hpp"

namespace palumeno::platform::windowsos {

// Each dialog runs on a thread of its own, and its answer is posted to the main loop, which runs the caller's
// callback. A Win32 modal dialog runs a message loop of its own until it closes; had it run on the main thread,
// that inner loop would have dispatched the host's posted tasks (they are messages to the loop's window), but
// a second dialog opened from such a task would nest inside the first, and the first could not return its
// answer before the second had closed. On threads of their own neither waits for the other, the main loop never
// runs inside a dialog, and each answers its own caller as soon as it closes. The owner window, on the main
// thread, takes no input while a dialog modal to it is open; the system attaches the two threads' input for
// that.
class TaskDialogs final : public Dialogs {
 public:
  explicit TaskDialogs(EventLoop& loop) : loop_(loop) {}
  // Closes the dialogs still open and waits for their threads; their answers are dropped, as nobody waits for
  // them any more.
  ~TaskDialogs() override;
  TaskDialogs(const TaskDialogs&) = delete;
  TaskDialogs& operator=(const TaskDialogs&) = delete;

  // A notice with one OK button and no owner; its http(s) addresses are links, which open with the default
  // handler while the notice stays open.
  void showMessage(const MessageDialogSpec& dialog, std::function<void()> closed) override;
  void ask(const QuestionSpec& question, std::function<void(std::optional<std::size_t>)> answered) override;
  void pickFiles(const FilePickerSpec& picker,
                 std::function<void(std::optional<std::vector<std::string>>)> chosen) override;

 private:
  struct Running {
    std::thread thread;
    std::atomic<unsigned long> threadId{0};  // set by the thread itself, before it shows anything
    std::atomic<bool> finished{false};
    std::uintptr_t owner = 0;
  };
  // Runs `show`, a dialog modal to `owner`, on a thread of its own and posts its answer to the loop; runs
  // `unshown` at once when no thread can be had.
  void start(std::uintptr_t owner, std::function<std::function<void()>()> show, std::function<void()> unshown);
  // A dialog closing gives its owner back its input; while another dialog modal to it is still open, it is
  // taken away again.
  void keepOwnerModal(const Running* closed);

  EventLoop& loop_;
  MainThreadAffinity mainThread_;
  std::mutex mutex_;
  std::list<std::unique_ptr<Running>> running_;
  std::shared_ptr<std::atomic<bool>> closing_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace palumeno::platform::windowsos
