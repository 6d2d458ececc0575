#include "platform/windows/task_dialogs.hpp"

#include <windows.h>
#include <commctrl.h>

#include <chrono>
#include <system_error>

#include "platform/windows/item_dialog_picker.hpp"
#include "platform/windows/shell_launch.hpp"
#include "platform/windows/task_dialog_content.hpp"
#include "platform/windows/wide_text.hpp"

namespace palumeno::platform::windowsos {
namespace {

PCWSTR iconOf(DialogIcon icon) {
  switch (icon) {
    case DialogIcon::Info:
      return TD_INFORMATION_ICON;
    case DialogIcon::Warning:
      return TD_WARNING_ICON;
    case DialogIcon::Error:
      return TD_ERROR_ICON;
    case DialogIcon::None:
      break;
  }
  return nullptr;
}

// A click on a link of a notice opens its address; the notice stays open. A link that cannot be opened
// leaves it as it is: there is nobody else to tell.
HRESULT CALLBACK onNoticeEvent(HWND, UINT event, WPARAM, LPARAM lParam, LONG_PTR) {
  if (event == TDN_HYPERLINK_CLICKED && lParam) (void)shellOpen(toUtf8(reinterpret_cast<const wchar_t*>(lParam)));
  return S_OK;
}

// The pressed button's identifier; IDCANCEL when the dialog could not be shown.
int showTaskDialog(TASKDIALOGCONFIG& config) {
  int pressed = IDCANCEL;
  if (FAILED(TaskDialogIndirect(&config, &pressed, nullptr, nullptr))) return IDCANCEL;
  return pressed;
}

}  // namespace

TaskDialogs::~TaskDialogs() {
  closing_->store(true);
  std::list<std::unique_ptr<Running>> running;
  {
    std::lock_guard lock(mutex_);
    running.swap(running_);
  }
  for (auto& dialog : running) {
    // Asked to close until it has: a dialog may still be on its way to the screen.
    while (!dialog->finished.load()) {
      if (unsigned long id = dialog->threadId.load())
        EnumThreadWindows(
            id,
            [](HWND window, LPARAM) -> BOOL {
              // The dialog, not the thread's hidden helper windows (COM's among them).
              if (IsWindowVisible(window)) PostMessageW(window, WM_CLOSE, 0, 0);
              return TRUE;
            },
            0);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    dialog->thread.join();
  }
}

void TaskDialogs::keepOwnerModal(const Running* closed) {
  if (!closed->owner) return;
  bool stillOwned = false;
  {
    std::lock_guard lock(mutex_);
    for (const auto& other : running_)
      stillOwned |= other.get() != closed && !other->finished.load() && other->owner == closed->owner;
  }
  // Outside the lock: the owner's thread, which may be waiting for the lock, is the one that handles this.
  if (stillOwned) EnableWindow(reinterpret_cast<HWND>(closed->owner), FALSE);
}

void TaskDialogs::start(std::uintptr_t owner, std::function<std::function<void()>()> show,
                        std::function<void()> unshown) {
  {
    std::lock_guard lock(mutex_);
    // Threads whose dialogs have closed are joined as new ones start, so that they never pile up.
    running_.remove_if([](const std::unique_ptr<Running>& dialog) {
      if (!dialog->finished.load()) return false;
      dialog->thread.join();
      return true;
    });
    auto dialog = std::make_unique<Running>();
    dialog->owner = owner;
    Running* self = dialog.get();
    try {
      dialog->thread = std::thread([this, self, show = std::move(show), closing = closing_] {
        self->threadId = GetCurrentThreadId();
        std::function<void()> answer = show();
        if (!closing->load()) {
          keepOwnerModal(self);
          loop_.post(std::move(answer));
        }
        self->finished.store(true);
      });
      running_.push_back(std::move(dialog));
      return;
    } catch (const std::system_error&) {
      // No thread for it: answered as a dialog that could not be shown, below, outside the lock.
    }
  }
  unshown();
}

void TaskDialogs::showMessage(const MessageDialogSpec& dialog, std::function<void()> closed) {
  REQUIRE_MAIN_THREAD(mainThread_);
  auto caller = std::make_shared<std::function<void()>>(std::move(closed));
  auto answer = [caller] {
    if (*caller) (*caller)();
  };
  start(
      0,
      [dialog, answer]() -> std::function<void()> {
        std::wstring title = toWide(dialog.title);
        std::wstring content = toWide(linkedTaskDialogContent(dialog.text));
        TASKDIALOGCONFIG config{};
        config.cbSize = sizeof config;
        config.dwFlags = TDF_ENABLE_HYPERLINKS | TDF_ALLOW_DIALOG_CANCELLATION;
        config.dwCommonButtons = TDCBF_OK_BUTTON;
        config.pszWindowTitle = title.c_str();
        config.pszMainIcon = iconOf(dialog.icon);
        config.pszContent = content.c_str();
        config.pfCallback = onNoticeEvent;
        showTaskDialog(config);
        return answer;
      },
      answer);
}

void TaskDialogs::ask(const QuestionSpec& question, std::function<void(std::optional<std::size_t>)> answered) {
  REQUIRE_MAIN_THREAD(mainThread_);
  auto caller = std::make_shared<std::function<void(std::optional<std::size_t>)>>(std::move(answered));
  start(
      question.owner,
      [question, caller]() -> std::function<void()> {
        std::wstring title = toWide(question.title);
        // Shown as it is: without links enabled nothing in the text is read as markup.
        std::wstring content = toWide(question.text);
        std::vector<int> ids = taskDialogButtonIds(question.buttons);
        std::vector<std::wstring> labels;
        TASKDIALOG_COMMON_BUTTON_FLAGS common = 0;
        for (const auto& button : question.buttons) {
          // In StockButton's order.
          static constexpr TASKDIALOG_COMMON_BUTTON_FLAGS kFlags[] = {TDCBF_OK_BUTTON, TDCBF_CANCEL_BUTTON,
                                                                      TDCBF_YES_BUTTON, TDCBF_NO_BUTTON};
          if (button.stock)
            common |= kFlags[static_cast<std::size_t>(*button.stock)];
          else
            labels.push_back(toWide(button.label));
        }
        std::vector<TASKDIALOG_BUTTON> custom;
        for (std::size_t i = 0, label = 0; i < question.buttons.size(); ++i)
          if (!question.buttons[i].stock) custom.push_back({ids[i], labels[label++].c_str()});
        TASKDIALOGCONFIG config{};
        config.cbSize = sizeof config;
        config.hwndParent = reinterpret_cast<HWND>(question.owner);
        // Escape, Alt+F4 and the close button always dismiss it.
        config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_SIZE_TO_CONTENT;
        config.dwCommonButtons = common;
        config.pszWindowTitle = title.c_str();
        config.pszMainIcon = iconOf(question.icon);
        config.pszContent = content.c_str();
        config.cButtons = static_cast<UINT>(custom.size());
        config.pButtons = custom.empty() ? nullptr : custom.data();
        std::optional<std::size_t> pressed = pressedButton(ids, showTaskDialog(config));
        return [caller, pressed] { (*caller)(pressed); };
      },
      [caller] { (*caller)(std::nullopt); });
}

void TaskDialogs::pickFiles(const FilePickerSpec& picker,
                            std::function<void(std::optional<std::vector<std::string>>)> chosen) {
  REQUIRE_MAIN_THREAD(mainThread_);
  auto caller = std::make_shared<std::function<void(std::optional<std::vector<std::string>>)>>(std::move(chosen));
  start(
      picker.owner,
      [picker, caller]() -> std::function<void()> {
        auto paths = runItemDialog(picker);
        return [caller, paths = std::move(paths)]() mutable { (*caller)(std::move(paths)); };
      },
      [caller] { (*caller)(std::nullopt); });
}

}  // namespace palumeno::platform::windowsos
