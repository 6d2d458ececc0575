#include "platform/windows/task_dialogs.hpp"

#include <windows.h>
#include <commctrl.h>

#include <chrono>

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
              PostMessageW(window, WM_CLOSE, 0, 0);
              return TRUE;
            },
            0);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    dialog->thread.join();
  }
}

void TaskDialogs::start(std::function<std::function<void()>()> show) {
  std::lock_guard lock(mutex_);
  // Threads whose dialogs have closed are joined as new ones start, so that they never pile up.
  running_.remove_if([](const std::unique_ptr<Running>& dialog) {
    if (!dialog->finished.load()) return false;
    dialog->thread.join();
    return true;
  });
  auto& dialog = *running_.emplace_back(std::make_unique<Running>());
  Running* self = &dialog;
  dialog.thread = std::thread([this, self, show = std::move(show), closing = closing_] {
    self->threadId = GetCurrentThreadId();
    std::function<void()> answer = show();
    if (!closing->load()) loop_.post(std::move(answer));
    self->finished.store(true);
  });
}

void TaskDialogs::showMessage(const MessageDialogSpec& dialog, std::function<void()> closed) {
  REQUIRE_MAIN_THREAD(mainThread_);
  start([dialog, closed = std::move(closed)]() mutable -> std::function<void()> {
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
    return [closed = std::move(closed)] {
      if (closed) closed();
    };
  });
}

void TaskDialogs::ask(const QuestionSpec& question, std::function<void(std::optional<std::size_t>)> answered) {
  REQUIRE_MAIN_THREAD(mainThread_);
  start([question, answered = std::move(answered)]() mutable -> std::function<void()> {
    std::wstring title = toWide(question.title);
    // Shown as it is: without links enabled nothing in the text is read as markup.
    std::wstring content = toWide(question.text);
    std::vector<int> ids = taskDialogButtonIds(question.buttons);
    std::vector<std::wstring> labels;
    std::vector<TASKDIALOG_BUTTON> custom;
    TASKDIALOG_COMMON_BUTTON_FLAGS common = 0;
    for (std::size_t i = 0; i < question.buttons.size(); ++i) {
      if (const auto& stock = question.buttons[i].stock) {
        // In StockButton's order.
        static constexpr TASKDIALOG_COMMON_BUTTON_FLAGS kFlags[] = {TDCBF_OK_BUTTON, TDCBF_CANCEL_BUTTON,
                                                                    TDCBF_YES_BUTTON, TDCBF_NO_BUTTON};
        common |= kFlags[static_cast<std::size_t>(*stock)];
      } else {
        labels.push_back(toWide(question.buttons[i].label));
      }
    }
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
    return [answered = std::move(answered), pressed] { answered(pressed); };
  });
}

void TaskDialogs::pickFiles(const FilePickerSpec& picker,
                            std::function<void(std::optional<std::vector<std::string>>)> chosen) {
  REQUIRE_MAIN_THREAD(mainThread_);
  start([picker, chosen = std::move(chosen)]() mutable -> std::function<void()> {
    auto paths = runItemDialog(picker);
    return [chosen = std::move(chosen), paths = std::move(paths)]() mutable { chosen(std::move(paths)); };
  });
}

}  // namespace palumeno::platform::windowsos
