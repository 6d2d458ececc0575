// Native dialogs answered on a real X display: GTK dialogs shown by the real program for pages in the real
// engine, found and answered with xdotool as a user would (keys, the window manager's close).
//
// They need the engine's window and the dialogs on an X display: the desktop registration runs them under
// Xvfb with the engine shown (PALUMENO_TEST_HEADFUL); elsewhere they are skipped.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "framed_service_test_base.hpp"
#include "x_display.hpp"

// Last: its macros (None, Status, ...) would hide the host's names.
#include <X11/Xlib.h>

namespace palumeno::testing {
namespace {

using nlohmann::json;

// The visible windows of this process (the dialogs; the engine's window is another process's) with that title.
std::vector<std::string> dialogsTitled(const std::string& title) {
  std::istringstream found(xdotoolOutput(
      {"search", "--all", "--onlyvisible", "--pid", std::to_string(getpid()), "--name", "^" + title + "$"}));
  std::vector<std::string> ids;
  for (std::string id; found >> id;) ids.push_back(id);
  return ids;
}

// What xprop says of one property of a window, e.g. "WM_TRANSIENT_FOR(WINDOW): window id # 0x1e00001".
std::string property(const std::string& window, const std::string& name) {
  Child xprop({"xprop", "-id", window, name});
  xprop.waitForOutput("\n", 5s);
  xprop.wait();
  return xprop.output();
}

class NativeDialogs : public FramedServiceTest {
 protected:
  static void SetUpTestSuite() {
    // The file pickers keep their settings in memory: no settings service runs beside Xvfb.
    setenv("GSETTINGS_BACKEND", "memory", 0);
    FramedServiceTest::SetUpTestSuite();
  }
  void SetUp() override {
    if (!engineOnDisplay()) GTEST_SKIP() << "needs an X display and PALUMENO_TEST_HEADFUL";
    FramedServiceTest::SetUp();
    ASSERT_TRUE(host_->eval("window.answers = {}; true"));
  }

  // Starts a call in the app-origin page whose settled value lands in answers[name]: the value, or
  // "rejected: <reason>".
  void start(const std::string& name, const std::string& call, const std::string& frame = {}) {
    auto started =
        host_->eval("window.answers = window.answers || {}; Promise.resolve(" + call + ").then(v => answers[" +
                        json(name).dump() + "] = v, e => answers[" + json(name).dump() + "] = 'rejected: ' + e); true",
                    frame);
    ASSERT_TRUE(started && *started == true) << (started ? started->dump() : started.error());
  }
  json answer(const std::string& name, const std::string& frame = {}) {
    auto key = json(name).dump();
    EXPECT_TRUE(host_->waitUntil("window.answers && " + key + " in answers", 20s, frame)) << "no answer for " << name;
    auto value = host_->eval("answers[" + key + "]", frame);
    return value ? *value : json("eval failed: " + value.error());
  }
  bool pending(const std::string& name) {
    auto value = host_->eval("!(" + json(name).dump() + " in answers)");
    return value && *value == true;
  }
  // The one dialog with that title, once it shows.
  std::string dialog(const std::string& title = "Palumeno") {
    auto deadline = std::chrono::steady_clock::now() + 20s;
    std::vector<std::string> shown;
    while ((shown = dialogsTitled(title)).empty() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(100ms);
    EXPECT_EQ(shown.size(), 1u) << "dialogs titled " << title;
    return shown.empty() ? std::string("0") : shown.front();
  }
  void press(const std::string& window, const std::vector<std::string>& keys) {
    ASSERT_EQ(xdotool({"windowfocus", "--sync", window}), 0);
    std::vector<std::string> args = {"key", "--clearmodifiers", "--delay", "100"};
    args.insert(args.end(), keys.begin(), keys.end());
    ASSERT_EQ(xdotool(args), 0);
  }
  void type(const std::string& window, const std::string& text) {
    ASSERT_EQ(xdotool({"windowfocus", "--sync", window}), 0);
    ASSERT_EQ(xdotool({"type", "--delay", "50", text}), 0);
  }
  // Presses Return until the dialog titled so closes, as a user does when the first press is swallowed: by the
  // name field still completing what was typed, or by a picker whose folder is still loading, with nothing
  // selected yet.
  void confirmUntilClosed(const std::string& window, const std::string& title, const std::string& name) {
    // Once answered, the dialog may still be on its way off the screen: no key goes to a window that is closing.
    for (int tries = 0; tries < 5 && pending(name) && !dialogsTitled(title).empty(); ++tries) {
      press(window, {"Return"});
      host_->waitUntil(json(name).dump() + " in answers", 3s);
    }
  }
  void waitUntilClosed(const std::string& title) {
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!dialogsTitled(title).empty() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(dialogsTitled(title).empty()) << title << " is still open";
  }
};

TEST_F(NativeDialogs, AlertShowsAModalDialogTitledWithTheAppNameAndReturnsAtOnce) {
  // alert returns before the dialog is answered: the script after it runs.
  auto returned = host_->eval("window.after = alert(42) === undefined; after");
  ASSERT_TRUE(returned);
  EXPECT_EQ(*returned, true);
  std::string shown = dialog();
  EXPECT_NE(property(shown, "_NET_WM_WINDOW_TYPE").find("_NET_WM_WINDOW_TYPE_DIALOG"), std::string::npos);
  EXPECT_NE(property(shown, "_NET_WM_STATE").find("_NET_WM_STATE_MODAL"), std::string::npos);
  // Transient for the engine's window: the owner's process is the engine.
  std::string transient = property(shown, "WM_TRANSIENT_FOR");
  auto at = transient.find("# ");
  ASSERT_NE(at, std::string::npos) << transient;
  std::string owner = std::to_string(std::stoul(transient.substr(at + 2), nullptr, 16));
  EXPECT_NE(property(owner, "_NET_WM_PID").find("= " + std::to_string(host_->enginePid())), std::string::npos);
  // The page goes on running while the dialog is open.
  EXPECT_EQ(*host_->eval("1 + 1"), 2);
  press(shown, {"Return"});
  waitUntilClosed("Palumeno");
}

TEST_F(NativeDialogs, TheTillTakesNoClickOrKeyWhileADialogIsOpen) {
  // The click lands on the shell page or, once it shows, on the framed service: both documents count.
  const std::string count =
      "window.inputs = 0; for (const kind of ['mousedown', 'keydown'])"
      "addEventListener(kind, () => ++inputs, true); true";
  ASSERT_TRUE(host_->eval(count));
  ASSERT_TRUE(host_->eval(count, framed_));
  auto inputs = [&] {
    auto top = host_->eval("inputs");
    auto inFrame = host_->eval("inputs", framed_);
    return top && inFrame ? top->get<int>() + inFrame->get<int>() : -1;
  };
  auto waitForInputs = [&](int expected) {
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (inputs() != expected && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(100ms);
    return inputs();
  };
  std::istringstream found(xdotoolOutput({"search", "--onlyvisible", "--pid", std::to_string(host_->enginePid())}));
  std::string till;
  ASSERT_TRUE(found >> till) << "the engine's window is not shown";
  auto focusedWindow = [&](const std::string& window) {
    auto deadline = std::chrono::steady_clock::now() + 10s;
    std::string focused;
    while ((focused = xdotoolOutput({"getwindowfocus"})).find(window) == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(100ms);
    return focused.find(window) != std::string::npos;
  };
  auto clickAndType = [&] {
    ASSERT_EQ(xdotool({"mousemove", "--window", till, "40", "40", "click", "1"}), 0);
    ASSERT_EQ(xdotool({"key", "--clearmodifiers", "a"}), 0);
  };
  ASSERT_EQ(xdotool({"windowfocus", "--sync", till}), 0);
  clickAndType();
  ASSERT_EQ(waitForInputs(2), 2) << "the till did not take input to begin with";

  start("confirm", "confirm('Close the till?')");
  std::string shown = dialog();
  // Focus given to the till is handed on to the dialog, where the keys then land; a click on the till is not
  // the page's either, and brings the dialog forward.
  ASSERT_EQ(xdotool({"windowfocus", till}), 0);
  EXPECT_TRUE(focusedWindow(shown)) << "the dialog did not take the focus back";
  clickAndType();
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(inputs(), 2);
  EXPECT_TRUE(pending("confirm"));
  EXPECT_TRUE(focusedWindow(shown));
  ASSERT_EQ(xdotool({"key", "--clearmodifiers", "Return"}), 0);
  EXPECT_EQ(answer("confirm"), true);
  waitUntilClosed("Palumeno");

  // Closed, the dialog hands the focus back to the till, which takes input again.
  EXPECT_TRUE(focusedWindow(till)) << "the focus did not return to the till";
  clickAndType();
  EXPECT_EQ(waitForInputs(4), 4) << "the till stayed shut after the dialog closed";
}

TEST_F(NativeDialogs, ConfirmResolvesTrueForOkAndFalseForEscapeAndClose) {
  start("ok", "confirm('Close the till?')");
  press(dialog(), {"Return"});
  EXPECT_EQ(answer("ok"), true);
  waitUntilClosed("Palumeno");
  start("escape", "confirm('Close the till?')");
  press(dialog(), {"Escape"});
  EXPECT_EQ(answer("escape"), false);
  waitUntilClosed("Palumeno");
  start("closed", "confirm('Close the till?')");
  ASSERT_TRUE(sendDeleteWindow(dialog()));
  EXPECT_EQ(answer("closed"), false);
}

TEST_F(NativeDialogs, DismissingAnswersCancelWhateverTheButtons) {
  start("yesNo", "__BRIDGE__.dialog.message('Void?', {buttons: 'YesNo', title: 'Void'})");
  press(dialog("Void"), {"Escape"});
  EXPECT_EQ(answer("yesNo"), "Cancel");
  start("ok", "__BRIDGE__.dialog.message('Done', {title: 'Done', kind: 'ERROR'})");
  ASSERT_TRUE(sendDeleteWindow(dialog("Done")));
  EXPECT_EQ(answer("ok"), "Cancel");
  start("custom", "__BRIDGE__.dialog.message('Pay', {title: 'Pay', buttons: {ok: 'Card', cancel: 'Cash'}})");
  press(dialog("Pay"), {"Escape"});
  EXPECT_EQ(answer("custom"), "Cancel");
}

TEST_F(NativeDialogs, CustomButtonsAnswerTheirLabels) {
  // Focus starts on the first button; Tab moves to the next, Return presses the focused one.
  start("second", "__BRIDGE__.dialog.message('Pay', {title: 'Pay', buttons: {ok: 'Card', cancel: 'Cash'}})");
  press(dialog("Pay"), {"Tab", "Return"});
  EXPECT_EQ(answer("second"), "Cash");
  waitUntilClosed("Pay");
  start("first", "__BRIDGE__.dialog.ask('Print?', {title: 'Print', okLabel: 'Print_now'})");
  press(dialog("Print"), {"Return"});
  EXPECT_EQ(answer("first"), true);
}

TEST_F(NativeDialogs, TwoDialogsAtOnceEachAnswerTheirOwnCaller) {
  start("first", "__BRIDGE__.dialog.message('one', {title: 'First', buttons: 'OkCancel'})");
  start("second", "__BRIDGE__.dialog.message('two', {title: 'Second', buttons: 'OkCancel'})");
  std::string first = dialog("First");
  std::string second = dialog("Second");
  press(second, {"Return"});
  EXPECT_EQ(answer("second"), "Ok");
  EXPECT_EQ(dialogsTitled("First"), std::vector<std::string>{first}) << "closing one left the other open";
  EXPECT_TRUE(pending("first"));
  press(first, {"Escape"});
  EXPECT_EQ(answer("first"), "Cancel");
}

TEST_F(NativeDialogs, SaveReturnsTheTypedPathAndCreatesNothing) {
  TempFolder folder;
  start("saved", "__BRIDGE__.dialog.save({title: 'Export', defaultPath: " + json(folder.path().string() + "/").dump() +
                     ", filters: [{name: 'CSV', extensions: ['csv']}]})");
  std::string shown = dialog("Export");
  // The name field has the focus; what it holds is replaced.
  press(shown, {"ctrl+a"});
  type(shown, "day-report");
  confirmUntilClosed(shown, "Export", "saved");
  // Typed without an extension: the first filter's is added.
  EXPECT_EQ(answer("saved"), (folder.path() / "day-report.csv").string());
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST_F(NativeDialogs, OpenPicksAFolderAndCancelAnswersNull) {
  TempFolder folder;
  std::filesystem::create_directory(folder.path() / "exports");
  start("folder", "__BRIDGE__.dialog.open({title: 'Folder', directory: true, defaultPath: " +
                      json(folder.path().string() + "//exports/.").dump() + "})");
  confirmUntilClosed(dialog("Folder"), "Folder", "folder");
  EXPECT_EQ(answer("folder"), (folder.path() / "exports").string());
  waitUntilClosed("Folder");
  start("none", "__BRIDGE__.dialog.open({title: 'Files', multiple: true})");
  press(dialog("Files"), {"Escape"});
  EXPECT_EQ(answer("none"), nullptr);
}

TEST_F(NativeDialogs, OpenProposesTheNamedFileAndAnswersAnArrayForMultiple) {
  TempFolder folder;
  std::ofstream(folder.path() / "day.csv") << "1";
  start("files", "__BRIDGE__.dialog.open({title: 'Files', multiple: true, defaultPath: " +
                     json((folder.path() / "day.csv").string()).dump() + "})");
  confirmUntilClosed(dialog("Files"), "Files", "files");
  EXPECT_EQ(answer("files"), json::array({(folder.path() / "day.csv").string()}));
}

TEST_F(NativeDialogs, InTheFramedServiceAlertShowsNothingAndConfirmIsRefused) {
  ASSERT_TRUE(host_->eval(
      "window.refused = []; addEventListener('unhandledrejection', e => refused.push(String(e.reason))); true",
      framed_));
  ASSERT_TRUE(host_->eval("alert('from the service'); true", framed_));
  start("confirm", "confirm('from the service')", framed_);
  EXPECT_EQ(answer("confirm", framed_), "rejected: Command plugin:dialog|message not allowed by ACL");
  EXPECT_TRUE(host_->waitUntil("refused.length === 1", 10s, framed_));
  EXPECT_EQ(*host_->eval("refused[0]", framed_), "Command plugin:dialog|message not allowed by ACL");
  EXPECT_TRUE(dialogsTitled("Palumeno").empty());
}

TEST_F(NativeDialogs, EndingTheProgramEndsTheWaitOfAnOpenDialog) {
  start("open", "confirm('left open')");
  dialog();
  // The call's worker waits for the dialog; the program's end must not wait for it.
  EXPECT_EQ(host_->stop(), 0);
  // And the dialog goes with the program.
  host_.reset();
  EXPECT_TRUE(dialogsTitled("Palumeno").empty());
}

}  // namespace
}  // namespace palumeno::testing
