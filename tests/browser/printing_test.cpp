// The till prints the web's way: the framed service calls print(), the engine's preview opens over the till, and
// the cashier sends the receipt to the machine's printer or saves it as a PDF. Driven with keys as a cashier
// would, against a print system of the test's own (CUPS with a virtual PDF printer as the default queue).
//
// Needs the engine shown on an X display and root for the print system: the desktop registration runs it under
// Xvfb (desktop.printing); elsewhere it is skipped.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "fixture_process.hpp"
#include "framed_service_test_base.hpp"
#include "run_program.hpp"
#include "temp_folder.hpp"
#include "x_display.hpp"

namespace palumeno::testing {
namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

// The receipt the framed service prints; its title names the document in the preview.
const std::string kReceipt =
    "document.title = 'Scontrino 4711';"
    "document.body.innerHTML = '<h1>Bar Centrale</h1><p>2x Espresso 2,40</p><p>1x Cornetto 1,30</p>"
    "<p>Totale 3,70</p>'; true";

std::string textOf(const fs::path& pdf) {
  fs::path text = pdf;
  text += ".txt";
  if (runProgram("pdftotext", {pdf.string(), text.string()}) != 0) return "(pdftotext failed on " + pdf.string() + ")";
  std::ifstream in(text);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

class Printing : public FramedServiceTest {
 protected:
  static void SetUpTestSuite() {
    if (!engineOnDisplay() || geteuid() != 0) return;
    printers_ = new FixtureProcess("print_system.py", {}, {"SOCKET", "SPOOL", "QUEUE"});
    // The engine finds the printers through the environment it is started with, the program's.
    setenv("CUPS_SERVER", printers_->said("SOCKET").c_str(), 1);
    FramedServiceTest::SetUpTestSuite();
  }
  static void TearDownTestSuite() {
    if (!printers_) return;
    FramedServiceTest::TearDownTestSuite();
    unsetenv("CUPS_SERVER");
    delete printers_;
    printers_ = nullptr;
  }
  void SetUp() override {
    if (!printers_) GTEST_SKIP() << "needs the engine on an X display and root for CUPS; desktop.printing runs this";
    FramedServiceTest::SetUp();
    ASSERT_TRUE(host_->waitUntil("!document.getElementById('splash')", 10s));
    auto written = host_->eval(kReceipt, framed_);
    ASSERT_TRUE(written) << written.error();
  }

  // The framed service prints, as its «Stampa scontrino» button does; print() returns when the preview closes.
  void printReceipt() {
    auto asked = host_->commandInFrame(
        framed_, "Runtime.evaluate",
        {{"expression", "window.printed = false; setTimeout(() => { print(); window.printed = true; }, 0); true"},
         {"userGesture", true}});
    ASSERT_TRUE(asked) << asked.error();
    ASSERT_TRUE(previewShown(20s)) << "the print preview did not show the receipt";
    window_ = xdotoolOutput({"search", "--onlyvisible", "--class", "palumeno"});
    window_ = window_.substr(0, window_.find('\n'));
    ASSERT_FALSE(window_.empty()) << "the program's window is not to be found";
    ASSERT_EQ(xdotool({"windowfocus", "--sync", window_}), 0);
  }
  // The documents of the jobs the print system was given, as the engine sent them.
  static std::set<fs::path> jobDocuments() {
    std::set<fs::path> documents;
    for (const auto& entry : fs::directory_iterator(printers_->said("SPOOL")))
      if (entry.path().filename().string().starts_with("d")) documents.insert(entry.path());
    return documents;
  }
  // The preview is up once it shows the document it made of the page.
  bool previewShown(std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    do {
      if (auto targets = host_->command("Target.getTargets"))
        for (const auto& target : (*targets)["targetInfos"])
          if (target.value("url", "").starts_with("chrome-untrusted://print/")) {
            std::this_thread::sleep_for(1s);  // its controls take their places
            return true;
          }
      std::this_thread::sleep_for(200ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
  }
  void keys(const std::string& key, int times = 1) {
    for (int i = 0; i < times; ++i) ASSERT_EQ(xdotool({"key", key}), 0) << key;
    std::this_thread::sleep_for(300ms);
  }
  void expectPreviewClosedAndPrintReturned() {
    EXPECT_TRUE(host_->waitUntil("window.printed === true", 20s, framed_)) << "print() did not return";
    auto targets = host_->command("Target.getTargets");
    ASSERT_TRUE(targets) << targets.error();
    for (const auto& target : (*targets)["targetInfos"])
      EXPECT_FALSE(target.value("url", "").starts_with("chrome://print")) << "the preview stayed open";
  }
  // The shell and the service count the presses they hear; a print() under way holds the service's scripts.
  void countPresses() {
    for (const std::string& frame : {std::string(), framed_}) {
      auto counting =
          host_->eval("window.presses = 0; addEventListener('mousedown', () => ++window.presses, true); true", frame);
      ASSERT_TRUE(counting) << counting.error();
    }
  }
  int pressesHeard() {
    int heard = 0;
    for (const std::string& frame : {std::string(), framed_}) {
      auto count = host_->eval("window.presses", frame);
      if (!count || !count->is_number()) return -1;
      heard += count->get<int>();
    }
    return heard;
  }
  // A press near the till's corner, where the preview leaves the till in sight.
  void clickTheTill() {
    ASSERT_EQ(xdotool({"mousemove", "--window", window_, "12", "12", "click", "1"}), 0);
    std::this_thread::sleep_for(500ms);
  }
  static inline FixtureProcess* printers_ = nullptr;
  std::string window_;
};

// The preview sits over the till: a press on the till reaches neither the shell nor the service until the
// preview closes. Escape closes it without printing, and the till takes presses again.
TEST_F(Printing, ThePreviewHoldsTheTillUntilItCloses) {
  auto jobsBefore = jobDocuments();
  ASSERT_NO_FATAL_FAILURE(countPresses());
  ASSERT_NO_FATAL_FAILURE(printReceipt());
  ASSERT_NO_FATAL_FAILURE(clickTheTill());
  // The press took the keys from the preview; a press on its page gives them back.
  ASSERT_EQ(xdotool({"mousemove", "--window", window_, "500", "300", "click", "1"}), 0);
  ASSERT_NO_FATAL_FAILURE(keys("Escape"));
  ASSERT_NO_FATAL_FAILURE(expectPreviewClosedAndPrintReturned());
  // A press the till had taken would have been heard by now.
  EXPECT_EQ(pressesHeard(), 0) << "the till took a press while the preview was open";
  ASSERT_NO_FATAL_FAILURE(clickTheTill());
  EXPECT_EQ(pressesHeard(), 1) << "the till did not take the press after the preview closed";
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(jobDocuments(), jobsBefore) << "a cancelled preview printed";
}

// The default queue is preselected and the preview starts on its Print button: Return prints. CUPS keeps the
// document the engine sent, which holds the receipt's text, and the job ends on the test's printer.
TEST_F(Printing, TheReceiptGoesToTheDefaultPrinter) {
  auto jobsBefore = jobDocuments();
  ASSERT_NO_FATAL_FAILURE(printReceipt());
  ASSERT_NO_FATAL_FAILURE(keys("Return"));
  ASSERT_NO_FATAL_FAILURE(expectPreviewClosedAndPrintReturned());

  fs::path document;
  for (int i = 0; i < 100 && document.empty(); ++i) {
    for (const auto& file : jobDocuments())
      if (!jobsBefore.contains(file)) document = file;
    if (document.empty()) std::this_thread::sleep_for(200ms);
  }
  ASSERT_FALSE(document.empty()) << "no job reached the printer";
  std::string text = textOf(document);
  EXPECT_NE(text.find("2x Espresso 2,40"), std::string::npos) << text;
  EXPECT_NE(text.find("Totale 3,70"), std::string::npos) << text;

  // The printer finishes the job.
  bool done = false;
  for (int i = 0; i < 100 && !done; ++i) {
    Child jobs({"lpstat", "-W", "completed", "-o", printers_->said("QUEUE")});
    done = jobs.waitForOutput(printers_->said("QUEUE") + "-", 2s);
    jobs.wait();
    if (!done) std::this_thread::sleep_for(200ms);
  }
  EXPECT_TRUE(done) << "the job did not complete";
}

// Save as PDF, chosen in the preview, writes the file the cashier names in the save dialog.
TEST_F(Printing, SaveAsPdfWritesTheFileTheCashierNames) {
  TempFolder saved;
  fs::path file = saved.path() / "scontrino-4711.pdf";
  ASSERT_NO_FATAL_FAILURE(printReceipt());
  // From Print to the destination list, "Save as PDF" below the printer, and back to its Save button.
  ASSERT_NO_FATAL_FAILURE(keys("shift+Tab", 7));
  ASSERT_NO_FATAL_FAILURE(keys("Return"));
  ASSERT_NO_FATAL_FAILURE(keys("Down"));
  ASSERT_NO_FATAL_FAILURE(keys("Return"));
  std::this_thread::sleep_for(1s);  // the preview is made again for the new destination
  ASSERT_NO_FATAL_FAILURE(keys("Tab", 6));
  ASSERT_NO_FATAL_FAILURE(keys("Return"));
  std::string dialog;
  for (int i = 0; i < 50 && dialog.empty(); ++i) {
    dialog = xdotoolOutput({"search", "--onlyvisible", "--name", "^Save File$"});
    if (dialog.empty()) std::this_thread::sleep_for(200ms);
  }
  ASSERT_FALSE(dialog.empty()) << "the save dialog did not open";
  ASSERT_EQ(xdotool({"windowfocus", "--sync", dialog.substr(0, dialog.find('\n'))}), 0);
  ASSERT_NO_FATAL_FAILURE(keys("ctrl+a"));
  ASSERT_EQ(xdotool({"type", "--delay", "20", file.string()}), 0);
  ASSERT_NO_FATAL_FAILURE(keys("alt+s"));
  ASSERT_NO_FATAL_FAILURE(expectPreviewClosedAndPrintReturned());
  for (int i = 0; i < 50 && !fs::exists(file); ++i) std::this_thread::sleep_for(200ms);
  ASSERT_TRUE(fs::exists(file)) << "no PDF was saved";
  std::string text;
  for (int i = 0; i < 20 && text.find("Totale 3,70") == std::string::npos; ++i) {
    std::this_thread::sleep_for(200ms);  // written in parts
    text = textOf(file);
  }
  EXPECT_NE(text.find("2x Espresso 2,40"), std::string::npos) << text;
  EXPECT_NE(text.find("Totale 3,70"), std::string::npos) << text;
}

}  // namespace
}  // namespace palumeno::testing
