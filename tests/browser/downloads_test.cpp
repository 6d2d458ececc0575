// A file is saved only when the cashier's own click started its download, in the shell page or the framed
// service's own documents; a script's click, or a click in a frame of any other origin, saves nothing. Saved
// files go to the user's download folder under names that replace no file already there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "corner_click.hpp"
#include "framed_service_test_base.hpp"

namespace palumeno::testing {
namespace {

using json = nlohmann::json;

std::string read(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::set<std::string> namesIn(const std::filesystem::path& folder) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) names.insert(entry.path().filename());
  return names;
}

// How a download is started: a script's click, a script's click the engine counts as the user's, or the
// pointer's real press and release over the link.
enum class Start { ScriptClick, GestureClick, MouseClick };
// Where the link is: the shell page, the framed service's document, or a frame of another origin inside it.
enum class Where { Shell, Service, ForeignFrame };

class Downloads : public FramedServiceTest {
 protected:
  void SetUp() override {
    // The test's own download folder, named as the desktop names it: never the real home's.
    std::filesystem::create_directories(config_.path());
    std::ofstream(config_.path() / "user-dirs.dirs")
        << "# written by the test\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOWNLOAD_DIR=\"" << folder_.path().string()
        << "\"\n";
    setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
    FramedServiceTest::SetUp();
  }
  void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }

  // A link that downloads `body` as `name`, filling the top-left corner of its document.
  static std::string linkScript(const std::string& name, const std::string& body) {
    return "(() => { const a = document.createElement('a'); a.id = 'save'; a.download = " + json(name).dump() +
           "; a.href = URL.createObjectURL(new Blob([" + json(body).dump() +
           "])); a.textContent = 'save'; a.style.cssText = 'position:fixed;left:0;top:0;width:200px;height:120px;"
           "display:block;z-index:9;background:#eee'; document.body.append(a); return true; })()";
  }

  // The frame the link is put in, made first when it is a frame of another origin.
  std::string frameFor(Where where, const std::string& name, const std::string& body) {
    if (where == Where::Shell) {
      EXPECT_TRUE(host_->eval(linkScript(name, body)));
      return {};
    }
    if (where == Where::Service) {
      EXPECT_TRUE(host_->eval(linkScript(name, body), framed_));
      return framed_;
    }
    // A document of its own address, hence of an opaque origin, over the service's top-left corner.
    std::string inner = "<body style='margin:0'><a download=" + json(name).dump() +
                        " href='data:application/octet-stream," + body +
                        "' style='display:block;width:200px;height:120px'>save</a></body>";
    auto made = host_->eval(
        "(() => { const f = document.createElement('iframe'); f.src = 'data:text/html,' + "
        "encodeURIComponent(" +
            json(inner).dump() +
            "); f.style.cssText = 'position:fixed;left:0;top:0;width:220px;height:140px;border:0;"
            "z-index:9'; document.body.append(f); return true; })()",
        framed_);
    EXPECT_TRUE(made) << made.error();
    auto frame = host_->frameWithUrl("data:text/html");
    EXPECT_TRUE(frame);
    return frame.value_or("");
  }

  void start(Where where, Start how, const std::string& name, const std::string& body) {
    std::string frame = frameFor(where, name, body);
    if (how == Start::MouseClick) return clickCorner(*host_, where != Where::Shell);
    json params = {{"expression", "document.getElementById('save').click(); true"},
                   {"userGesture", how == Start::GestureClick}};
    auto clicked = where == Where::Shell ? host_->command("Runtime.evaluate", params)
                                         : host_->commandInFrame(frame, "Runtime.evaluate", params);
    ASSERT_TRUE(clicked) << clicked.error();
  }

  // Waits until the folder holds the file.
  bool waitForFile(const std::string& name, std::chrono::milliseconds limit = 15s) {
    for (auto waited = 0ms; waited < limit; waited += 100ms) {
      if (namesIn(folder_.path()).contains(name)) return true;
      std::this_thread::sleep_for(100ms);
    }
    return false;
  }

  // What the engine is still writing or has left in the profile.
  std::set<std::string> staged() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data_.path(), ec))
      if (entry.path().filename() == "Downloads under way") return namesIn(entry.path());
    return {"(no staging folder)"};
  }

  TempFolder config_;
  TempFolder folder_;
};

TEST_F(Downloads, OnlyTheUsersOwnClickInTheTillsOwnDocumentsSavesAFile) {
  struct Case {
    const char* name;
    Where where;
    Start how;
    bool saved;
  };
  const Case cases[] = {
      {"service-script.txt", Where::Service, Start::ScriptClick, false},
      {"shell-script.txt", Where::Shell, Start::ScriptClick, false},
      {"foreign-gesture.txt", Where::ForeignFrame, Start::MouseClick, false},
      {"service-gesture.txt", Where::Service, Start::GestureClick, true},
      {"shell-gesture.txt", Where::Shell, Start::GestureClick, true},
      {"service-mouse.txt", Where::Service, Start::MouseClick, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(host_->eval("document.querySelectorAll('#save, iframe:not(#pm)').forEach((e) => e.remove()); true"));
    ASSERT_TRUE(host_->eval("document.querySelectorAll('#save, iframe').forEach((e) => e.remove()); true", framed_));
    start(c.where, c.how, c.name, std::string("body of ") + c.name);
    if (c.saved) {
      ASSERT_TRUE(waitForFile(c.name));
      EXPECT_EQ(read(folder_.path() / c.name), std::string("body of ") + c.name);
    }
  }
  // The refused ones had their chance while the later ones were saved: the folder holds only those.
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(namesIn(folder_.path()),
            (std::set<std::string>{"service-gesture.txt", "shell-gesture.txt", "service-mouse.txt"}));
  EXPECT_EQ(staged(), std::set<std::string>{});
}

TEST_F(Downloads, ASavedFileNeverReplacesOne) {
  std::ofstream(folder_.path() / "receipt.pdf") << "the user's own";
  std::ofstream(folder_.path() / "receipt (1).pdf") << "kept too";
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(host_->eval("document.querySelectorAll('#save').forEach((e) => e.remove()); true", framed_));
    start(Where::Service, Start::GestureClick, "receipt.pdf", "sale " + std::to_string(i));
    ASSERT_TRUE(waitForFile("receipt (" + std::to_string(i + 2) + ").pdf"));
  }
  EXPECT_EQ(read(folder_.path() / "receipt.pdf"), "the user's own");
  EXPECT_EQ(read(folder_.path() / "receipt (1).pdf"), "kept too");
  EXPECT_EQ(read(folder_.path() / "receipt (2).pdf"), "sale 0");
  EXPECT_EQ(read(folder_.path() / "receipt (3).pdf"), "sale 1");
  EXPECT_EQ(staged(), std::set<std::string>{});
}

}  // namespace
}  // namespace palumeno::testing
