// The host's dialogs as the system shows them, under a real display, driven from another thread of the test as
// a user would drive them.
#include "platform/windows/task_dialogs.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "dialog_driver.hpp"
#include "platform/windows/wide_text.hpp"
#include "recorded_start.hpp"
#include "thread_message_loop.hpp"

namespace palumeno::platform::windowsos {
namespace {

namespace fs = std::filesystem;
using namespace palumeno::testing;
using Pressed = std::optional<std::size_t>;
using Paths = std::optional<std::vector<std::string>>;

constexpr int kDriverFailed = 99;
constexpr int kIdOk = 1, kIdCancel = 2, kIdYes = 6, kIdNo = 7, kClose = -1;

// Runs the loop while `drive` works the dialogs from a thread of its own; a driver that finds no dialog ends
// the loop with kDriverFailed, so that a test fails instead of waiting for ever.
int runDriven(ThreadMessageLoop& loop, const std::function<bool()>& drive) {
  std::thread driver([&] {
    if (!drive()) loop.quit(kDriverFailed);
  });
  int status = loop.run();
  driver.join();
  return status;
}

const DialogButton kOk{StockButton::Ok, ""}, kCancel{StockButton::Cancel, ""}, kYes{StockButton::Yes, ""},
    kNo{StockButton::No, ""};

DialogButton labelled(const std::string& label) { return {std::nullopt, label}; }

struct AskCase {
  const char* name;
  std::vector<DialogButton> buttons;
  int press;  // a button's identifier, or kClose for Alt+F4
  Pressed answer;
  std::vector<std::wstring> labels;  // the buttons' texts, where the page gave them
};

// Each button set of a message, each of its buttons and Alt+F4, answer as the host expects.
TEST(TaskDialogs, QuestionsAnswerWithThePressedButton) {
  const AskCase kCases[] = {
      {"Ok pressed", {kOk}, kIdOk, 0, {}},
      {"Ok dismissed", {kOk}, kClose, std::nullopt, {}},
      {"OkCancel cancel", {kOk, kCancel}, kIdCancel, 1, {}},
      {"YesNo yes", {kYes, kNo}, kIdYes, 0, {}},
      {"YesNo no", {kYes, kNo}, kIdNo, 1, {}},
      {"YesNo dismissed", {kYes, kNo}, kClose, std::nullopt, {}},
      {"YesNoCancel no", {kYes, kNo, kCancel}, kIdNo, 1, {}},
      {"YesNoCancel cancel", {kYes, kNo, kCancel}, kIdCancel, 2, {}},
      {"one label", {labelled("Print receipt")}, 1000, 0, {L"Print receipt"}},
      {"two labels, second", {labelled("Pay"), labelled("Back")}, 1001, 1, {L"Pay", L"Back"}},
      {"two labels dismissed", {labelled("Pay"), labelled("Back")}, kClose, std::nullopt, {L"Pay", L"Back"}},
      {"three labels, middle",
       {labelled("S\xC3\xAC"), labelled("No"), labelled("Annulla")},
       1008,
       1,
       {L"S\u00ec", L"No", L"Annulla"}},
  };
  int round = 0;
  for (const auto& row : kCases) {
    ThreadMessageLoop loop;
    TaskDialogs dialogs(loop);
    std::string title = "Question " + std::to_string(++round);
    Pressed answer = 99;
    std::vector<std::wstring> shown;
    dialogs.ask({title, "Close the till now?", DialogIcon::Warning, row.buttons, 0}, [&](Pressed pressed) {
      answer = pressed;
      loop.quit(0);
    });
    int status = runDriven(loop, [&] {
      HWND dialog = awaitDialog(toWide(title));
      if (!dialog) return false;
      shown = buttonTexts(dialog);
      if (row.press == kClose)
        closeAsAltF4(dialog);
      else
        pressTaskDialogButton(dialog, row.press);
      return true;
    });
    ASSERT_EQ(status, 0) << row.name << ": no dialog showed";
    EXPECT_EQ(answer, row.answer) << row.name;
    EXPECT_EQ(shown.size(), row.buttons.size()) << row.name;
    if (!row.labels.empty()) {
      EXPECT_EQ(shown, row.labels) << row.name;
    }
  }
}

// Two questions open at once, modal to one window: each answers its own caller when it closes, whichever closes
// first, and the window takes input again only once both have closed.
TEST(TaskDialogs, SecondQuestionWhileTheFirstIsOpenAnswersItsOwnCaller) {
  ThreadMessageLoop loop;
  TaskDialogs dialogs(loop);
  HWND owner = CreateWindowExW(0, L"STATIC", L"Till window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 400, 300,
                               nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(owner);
  const auto ownerId = reinterpret_cast<std::uintptr_t>(owner);
  bool ownerEnabledBetween = true;
  Pressed first = 99, second = 99;
  bool secondOpenWhenFirstAnswered = false;
  std::atomic<HWND> secondDialog = nullptr;
  dialogs.ask({"First question", "Keep the sale?", DialogIcon::Info, {kYes, kNo}, ownerId}, [&](Pressed pressed) {
    first = pressed;
    HWND second = secondDialog.load();
    secondOpenWhenFirstAnswered = second && IsWindowVisible(second);
  });
  dialogs.ask({"Second question", "Print it?", DialogIcon::Info, {kOk, kCancel}, ownerId}, [&](Pressed pressed) {
    second = pressed;
    loop.quit(0);
  });
  int status = runDriven(loop, [&] {
    HWND one = awaitDialog(L"First question");
    secondDialog = awaitDialog(L"Second question");
    if (!one || !secondDialog) return false;
    pressTaskDialogButton(one, kIdNo);
    if (!awaitGone(one)) return false;
    Sleep(500);  // the first answer's time to reach its caller, with the second still open
    ownerEnabledBetween = IsWindowEnabled(owner);
    pressTaskDialogButton(secondDialog.load(), kIdCancel);
    return true;
  });
  ASSERT_EQ(status, 0);
  EXPECT_EQ(first, Pressed(1));
  EXPECT_TRUE(secondOpenWhenFirstAnswered);
  EXPECT_EQ(second, Pressed(1));
  EXPECT_FALSE(ownerEnabledBetween);
  EXPECT_TRUE(IsWindowEnabled(owner));
  DestroyWindow(owner);
}

// Modal to its owner: the owner takes no input while the question is open, and takes it again after.
TEST(TaskDialogs, QuestionIsModalToItsOwner) {
  ThreadMessageLoop loop;
  TaskDialogs dialogs(loop);
  HWND owner = CreateWindowExW(0, L"STATIC", L"Till window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 400, 300,
                               nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(owner);
  bool ownerEnabledWhileOpen = true;
  HWND ownerOfDialog = nullptr;
  Pressed answer = 99;
  dialogs.ask(
      {"Owned question", "Void the line?", DialogIcon::Error, {kOk, kCancel}, reinterpret_cast<std::uintptr_t>(owner)},
      [&](Pressed pressed) {
        answer = pressed;
        loop.quit(0);
      });
  int status = runDriven(loop, [&] {
    HWND dialog = awaitDialog(L"Owned question");
    if (!dialog) return false;
    ownerEnabledWhileOpen = IsWindowEnabled(owner);
    ownerOfDialog = GetWindow(dialog, GW_OWNER);
    pressTaskDialogButton(dialog, kIdOk);
    return true;
  });
  ASSERT_EQ(status, 0);
  EXPECT_EQ(answer, Pressed(0));
  EXPECT_EQ(ownerOfDialog, owner);
  EXPECT_FALSE(ownerEnabledWhileOpen);
  EXPECT_TRUE(IsWindowEnabled(owner));
  DestroyWindow(owner);
}

// Makes the stand-in program the handler of https addresses for the test's span, and puts back the system's.
class HttpsHandler {
 public:
  explicit HttpsHandler(const fs::path& handler) {
    wchar_t old[2048];
    DWORD size = sizeof old;
    if (RegGetValueW(HKEY_CLASSES_ROOT, kKey, nullptr, RRF_RT_REG_SZ, nullptr, old, &size) == ERROR_SUCCESS) old_ = old;
    set(L"\"" + handler.native() + L"\" \"%1\"");
  }
  ~HttpsHandler() {
    if (old_)
      set(*old_);
    else
      RegDeleteKeyValueW(HKEY_CLASSES_ROOT, kKey, nullptr);
  }
  HttpsHandler(const HttpsHandler&) = delete;
  HttpsHandler& operator=(const HttpsHandler&) = delete;

 private:
  static constexpr const wchar_t* kKey = L"https\\shell\\open\\command";
  static void set(const std::wstring& command) {
    RegSetKeyValueW(HKEY_CLASSES_ROOT, kKey, nullptr, REG_SZ, command.c_str(),
                    static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)));
  }
  std::optional<std::wstring> old_;
};

// The notice about a missing web engine: its paragraphs and link, the link opening its address with the default
// handler while the notice stays open, then OK closing it.
TEST(TaskDialogs, NoticeLinkOpensWhileTheNoticeStaysOpen) {
  const std::string kAddress = "https://developer.microsoft.com/en-us/microsoft-edge/webview2/";
  TempFolder folder;
  fs::path record = folder.path() / "record";
  placeRecorder(folder.path() / "browser.exe");
  HttpsHandler handler(folder.path() / "browser.exe");
  recordTo(record);
  ThreadMessageLoop loop;
  TaskDialogs dialogs(loop);
  bool closed = false, openAfterLink = false, linked = false;
  std::wstring content;
  dialogs.showMessage(
      {"Error", DialogIcon::Error,
       "Could not find the WebView2 Runtime.\n\nMake sure it is installed or download it from " + kAddress +
           "\n\nYou may have it installed on another user account, but it is not available for this one."},
      [&] {
        closed = true;
        loop.quit(0);
      });
  std::optional<Record> opened;
  int status = runDriven(loop, [&] {
    HWND notice = awaitDialog(L"Error");
    if (!notice) return false;
    for (HWND child = GetWindow(notice, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      wchar_t name[16] = {};
      GetClassNameW(child, name, 16);
      if (std::wstring(name) != L"SysLink") continue;
      content.resize(static_cast<std::size_t>(GetWindowTextLengthW(child)) + 1);
      content.resize(static_cast<std::size_t>(GetWindowTextW(child, content.data(), static_cast<int>(content.size()))));
    }
    linked = clickFirstLink(notice);
    opened = awaitRecord(record);
    openAfterLink = IsWindowVisible(notice);
    pressTaskDialogButton(notice, kIdOk);
    return true;
  });
  ASSERT_EQ(status, 0);
  EXPECT_EQ(toUtf8(content),
            "Could not find the WebView2 Runtime.\n\nMake sure it is installed or download it from <a href=\"" +
                kAddress + "\">" + kAddress +
                "</a>\n\nYou may have it installed on another user account, but it is not available "
                "for this one.");
  EXPECT_TRUE(linked);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->runtimeArguments, (std::vector<std::string>{utf8Path(folder.path() / "browser.exe"), kAddress}));
  EXPECT_TRUE(openAfterLink);
  EXPECT_TRUE(closed);
}

struct PickCase {
  const char* name;
  FilePickerMode mode;
  std::vector<FileType> types;
  std::optional<std::string> defaultExtension;
  std::optional<std::string> fileName;
  bool extendedFolder;                // the starting folder given with a \\?\ prefix
  std::optional<std::wstring> typed;  // none: the proposed name taken as it is; "\x1b": Alt+F4
  std::vector<std::wstring> types_shown;
  Paths chosen;  // names in the starting folder
};

// Open one file, several files, a folder; save a typed or proposed name; cancel: each answers its caller with
// the paths the user chose, in the starting folder the picker was given.
TEST(TaskDialogs, PickersAnswerWithTheChosenPaths) {
  TempFolder folder;
  for (const char* name : {"a.txt", "b.png", "c \xC3\xA8.txt"}) std::ofstream(folder.path() / fs::u8path(name)) << "x";
  fs::create_directory(folder.path() / "sub");
  const std::vector<FileType> kImages{{"Images", {"png", "jpg"}}, {"Receipts", {"txt"}}};
  const std::wstring kAltF4 = L"\x1b";
  const PickCase kCases[] = {
      {"one file", FilePickerMode::OneFile, {}, {}, {}, false, L"a.txt", {L"All Files"}, Paths({"a.txt"})},
      {"one file, filtered",
       FilePickerMode::OneFile,
       kImages,
       "png",
       {},
       true,
       L"b.png",
       {L"Images", L"Receipts"},
       Paths({"b.png"})},
      {"several files",
       FilePickerMode::SeveralFiles,
       {},
       {},
       {},
       false,
       L"\"a.txt\" \"c \u00e8.txt\"",
       {L"All Files"},
       Paths({"a.txt", "c \xC3\xA8.txt"})},
      {"one folder", FilePickerMode::OneFolder, {}, {}, {}, false, L"sub", {}, Paths({"sub"})},
      {"save typed",
       FilePickerMode::Save,
       {},
       {},
       "receipt.txt",
       false,
       L"new.txt",
       {L"All Files"},
       Paths({"new.txt"})},
      {"save proposed",
       FilePickerMode::Save,
       {},
       {},
       "receipt 1.txt",
       false,
       std::nullopt,
       {L"All Files"},
       Paths({"receipt 1.txt"})},
      {"save with default extension",
       FilePickerMode::Save,
       kImages,
       "png",
       {},
       false,
       L"drawing",
       {L"Images", L"Receipts"},
       Paths({"drawing.png"})},
      {"open cancelled", FilePickerMode::OneFile, {}, {}, {}, false, kAltF4, {L"All Files"}, std::nullopt},
      {"save cancelled", FilePickerMode::Save, {}, {}, "x.txt", false, kAltF4, {L"All Files"}, std::nullopt},
  };
  int round = 0;
  for (const auto& row : kCases) {
    ThreadMessageLoop loop;
    TaskDialogs dialogs(loop);
    std::string title = "Picker " + std::to_string(++round);
    FilePickerSpec picker;
    picker.mode = row.mode;
    picker.title = title;
    picker.types = row.types;
    picker.defaultExtension = row.defaultExtension;
    picker.fileName = row.fileName;
    picker.folder = row.extendedFolder ? fs::path(L"\\\\?\\" + folder.path().native()) : folder.path();
    Paths chosen = std::vector<std::string>{"not answered"};
    std::vector<std::wstring> typesShown;
    dialogs.pickFiles(picker, [&](Paths paths) {
      chosen = std::move(paths);
      loop.quit(0);
    });
    int status = runDriven(loop, [&] {
      HWND dialog = awaitDialog(toWide(title));
      if (!dialog) return false;
      typesShown = fileTypeEntries(dialog);
      if (row.typed == kAltF4)
        closeAsAltF4(dialog);
      else if (row.typed)
        chooseFileName(dialog, *row.typed);
      else
        pressDefaultButton(dialog);
      return true;
    });
    ASSERT_EQ(status, 0) << row.name << ": no dialog showed";
    Paths expected;
    if (row.chosen) {
      expected.emplace();
      for (const auto& name : *row.chosen) expected->push_back(utf8Path(folder.path() / fs::u8path(name)));
    }
    EXPECT_EQ(chosen, expected) << row.name;
    if (!row.types_shown.empty()) {
      EXPECT_EQ(typesShown, row.types_shown) << row.name;
    }
    if (row.mode == FilePickerMode::Save && expected) {
      EXPECT_FALSE(fs::exists(fs::path(toWide(expected->front())))) << row.name << ": the picker made the file";
    }
  }
}

// Saving over a file that exists asks first; the name is answered only once the user agrees.
TEST(TaskDialogs, SavingOverAFileAsksFirst) {
  TempFolder folder;
  std::ofstream(folder.path() / "z.txt") << "kept";
  ThreadMessageLoop loop;
  TaskDialogs dialogs(loop);
  FilePickerSpec picker;
  picker.mode = FilePickerMode::Save;
  picker.title = "Save over";
  picker.folder = folder.path();
  Paths chosen = std::vector<std::string>{"not answered"};
  bool asked = false, answeredBeforeAgreeing = true;
  std::atomic<bool> answered = false;
  dialogs.pickFiles(picker, [&](Paths paths) {
    chosen = std::move(paths);
    answered = true;
    loop.quit(0);
  });
  int status = runDriven(loop, [&] {
    HWND dialog = awaitDialog(L"Save over");
    if (!dialog) return false;
    chooseFileName(dialog, L"z.txt");
    HWND question = awaitOwnedWindow(dialog);
    asked = question != nullptr;
    if (!question) return false;
    answeredBeforeAgreeing = answered.load();
    PostMessageW(question, WM_COMMAND, IDYES, 0);
    return true;
  });
  ASSERT_EQ(status, 0);
  EXPECT_TRUE(asked);
  EXPECT_FALSE(answeredBeforeAgreeing);
  EXPECT_EQ(chosen, Paths({utf8Path(folder.path() / "z.txt")}));
}

// Dialogs still open when their owner object goes are closed with it, promptly, and answer nobody.
TEST(TaskDialogs, DialogsStillOpenAtTheEndCloseWithoutAnswering) {
  ThreadMessageLoop loop;
  bool answered = false;
  HWND question = nullptr, picker = nullptr;
  auto ending = std::chrono::steady_clock::now();
  {
    TaskDialogs dialogs(loop);
    dialogs.ask({"Left open", "Still there?", DialogIcon::Info, {kOk}, 0}, [&](Pressed) { answered = true; });
    FilePickerSpec pick;
    pick.title = "Left open picker";
    dialogs.pickFiles(pick, [&](Paths) { answered = true; });
    int status = runDriven(loop, [&] {
      question = awaitDialog(L"Left open");
      picker = awaitDialog(L"Left open picker");
      if (!question || !picker) return false;
      loop.quit(0);
      return true;
    });
    ASSERT_EQ(status, 0);
    ending = std::chrono::steady_clock::now();
  }
  EXPECT_LT(std::chrono::steady_clock::now() - ending, std::chrono::seconds(10));
  EXPECT_FALSE(IsWindow(question));
  EXPECT_FALSE(IsWindow(picker));
  loop.post([&] { loop.quit(0); });
  EXPECT_EQ(loop.run(), 0);
  EXPECT_FALSE(answered);
}

}  // namespace
}  // namespace palumeno::platform::windowsos
