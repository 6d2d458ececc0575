// Links meant for a new window, clicked with the mouse in the real engine: in the program's own page the address
// reaches the desktop's default handler, here a recording program that a private mimeapps.list and .desktop file
// name; in the framed service the click is swallowed and nothing opens.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <thread>

#include "assets/app_scheme.hpp"
#include "engine_harness.hpp"

namespace palumeno::testing {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

const std::string kServiceAddress = "https://" + std::string(hostConfig().serviceHost) + "/app";

// The desktop's handler choice is read once per process, so one set of folders serves the whole suite: the
// program's data folder (which also holds the .desktop file) and the configuration folder with mimeapps.list.
class LinkOpening : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    site_ = new HostedSite(std::string(hostConfig().serviceHost));
    folders_ = new TempFolder;
    const fs::path& root = folders_->path();
    fs::create_directories(root / "data/applications");
    fs::create_directories(root / "config");
    std::ofstream(root / "record-address")
        << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << (root / "opened").string() << "'\n";
    fs::permissions(root / "record-address", fs::perms::owner_all);
    std::ofstream(root / "data/applications/palumeno-test-recorder.desktop")
        << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << (root / "record-address").string()
        << " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;x-scheme-handler/tel;\n";
    std::ofstream(root / "config/mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/http=palumeno-test-recorder.desktop\n"
           "x-scheme-handler/https=palumeno-test-recorder.desktop\nx-scheme-handler/"
           "mailto=palumeno-test-recorder.desktop\n"
           "x-scheme-handler/tel=palumeno-test-recorder.desktop\n";
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    unsetenv("XDG_CURRENT_DESKTOP");
  }
  static void TearDownTestSuite() {
    delete site_;
    delete folders_;
  }
  void SetUp() override {
    host_ = std::make_unique<HostUnderTest>(site_, folders_->path() / "data");
    ASSERT_TRUE(host_->waitForLoads(1));
    auto frame = host_->frameWithUrl(kServiceAddress);
    ASSERT_TRUE(frame);
    framed_ = *frame;
    fs::remove(folders_->path() / "opened");
  }
  void TearDown() override { host_.reset(); }

  // What the recording handler was given, one address a line.
  static std::string opened() {
    std::ifstream in(folders_->path() / "opened");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  bool waitForOpened() {
    for (int i = 0; i < 200 && opened().empty(); ++i) std::this_thread::sleep_for(50ms);
    if (opened().empty())
      ADD_FAILURE() << "nothing opened; the page's unhandled rejections: " << value("__rejections").dump()
                    << "; the mouse events it saw: " << value("__seen").dump();
    return !opened().empty();
  }

  // A link on top of everything else in the document, `at` pixels from its top left corner, with a marker the page
  // keeps as long as it is not replaced, and a record of the rejections that no one handled.
  void placeLink(const std::string& attributes, const std::string& frameId, int at = 0) {
    auto placed = host_->eval(
        "{ window.__kept = true; window.__rejections = []; window.__hovered = false;"
        "addEventListener('unhandledrejection', (e) => __rejections.push(String(e.reason)));"
        "document.getElementById('probe-link')?.remove();"
        "const a = document.createElement('a'); a.id = 'probe-link'; " +
            attributes +
            ";"
            "a.style.cssText = 'position:fixed;left:" +
            std::to_string(at) + "px;top:" + std::to_string(at) +
            "px;width:120px;height:60px;display:block;z-index:2147483647';"
            "a.innerHTML = '<span style=\"display:block;width:120px;height:60px\">open</span>';"
            "a.addEventListener('mouseover', () => { window.__hovered = true; });"
            "window.__seen = []; for (const type of ['mousedown', 'mouseup', 'click'])"
            "  addEventListener(type, (e) => __seen.push(type + ' ' + e.target.nodeName), true);"
            "document.body.append(a); } true",
        frameId);
    ASSERT_TRUE(placed) << placed.error();
  }

  // A script's value, or the text of why there is none.
  json value(const std::string& script, const std::string& frameId = {}) {
    auto result = host_->eval(script, frameId);
    return result ? *result : json("no value: " + result.error());
  }

  // A left click with the mouse at a point of the window, on the link placed in the frame's document. The press
  // waits until the link has seen the mouse arrive, as a person's would: until the engine has drawn a link just
  // placed over another frame, the mouse still reaches that frame.
  void click(double x, double y, const std::string& frameId = {}) {
    auto send = [&](const char* type, double at, const char* button, int buttons, int clicks) {
      json event = {{"type", type},        {"x", at}, {"y", y}, {"button", button}, {"buttons", buttons},
                    {"clickCount", clicks}};
      auto sent = host_->command("Input.dispatchMouseEvent", event);
      ASSERT_TRUE(sent) << sent.error();
    };
    bool arrived = false;
    for (int i = 0; i < 100 && !arrived; ++i) {
      send("mouseMoved", x + i % 2, "none", 0, 0);
      auto hovered = host_->eval("window.__hovered === true", frameId);
      arrived = hovered && *hovered == true;
      if (!arrived) std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(arrived) << "the mouse never reached the link";
    // The engine routes a press by what it last drew: two frames drawn after the hover, and the link is in it.
    ASSERT_TRUE(
        host_->eval("new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r(true))))", frameId));
    send("mousePressed", x, "left", 1, 1);
    send("mouseReleased", x, "left", 0, 1);
  }

  // Where the framed document's top left corner is in the window, once nothing covers it there.
  std::pair<double, double> frameCorner() {
    const std::string where =
        "(() => { const r = document.getElementById('pm').getBoundingClientRect();"
        "return document.elementFromPoint(r.left + 30, r.top + 30) === document.getElementById('pm')"
        " ? [r.left, r.top] : null; })()";
    json corner;
    for (int i = 0; i < 200; ++i) {
      auto found = host_->eval(where);
      if (found && found->is_array()) {
        corner = *found;
        break;
      }
      std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(corner.is_array()) << "the framed document stays covered";
    if (!corner.is_array()) return {0, 0};
    return {corner[0].get<double>(), corner[1].get<double>()};
  }

  static inline HostedSite* site_ = nullptr;
  static inline TempFolder* folders_ = nullptr;
  std::unique_ptr<HostUnderTest> host_;
  std::string framed_;
};

TEST_F(LinkOpening, AClickInTheProgramsOwnPageOpensTheAddressWithTheDefaultHandler) {
  placeLink("a.href = 'https://example.test/receipt?id=7&x=a b'; a.target = '_blank'", "");
  click(30, 30);  // on the span inside the anchor
  ASSERT_TRUE(waitForOpened()) << "the default handler was not started";
  EXPECT_EQ(opened(), "https://example.test/receipt?id=7&x=a%20b\n");
  EXPECT_EQ(value("window.__kept === true && location.href"), json(std::string(kAppOrigin) + "/"));
}

TEST_F(LinkOpening, ARefusedAddressOpensNothingAndLeavesTheRefusalUnhandled) {
  placeLink("a.href = 'mailto:?subject=Scontrino'; a.target = '_blank'", "");
  click(30, 30);
  EXPECT_TRUE(host_->waitUntil("__rejections.length === 1"));
  EXPECT_EQ(value("__rejections[0]"),
            json("Scoped command argument at position 0 was found, but failed regex validation "
                 R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)"));
  // The next qualifying click is the first that reaches the handler.
  placeLink("a.href = 'tel:0612345678'; a.target = '_blank'", "");
  click(30, 30);
  ASSERT_TRUE(waitForOpened());
  EXPECT_EQ(opened(), "tel:0612345678\n");
}

TEST_F(LinkOpening, TheSameClickInTheFramedServiceOpensNothingAndTheFrameStays) {
  auto [left, top] = frameCorner();
  auto address = host_->eval("location.href", framed_);
  ASSERT_TRUE(address) << address.error();
  // Away from where the program's own link goes next, so that the mouse leaves the frame for it.
  placeLink("a.href = 'https://example.test/elsewhere'; a.target = '_blank'", framed_, 200);
  click(left + 230, top + 230, framed_);
  EXPECT_TRUE(host_->waitUntil("__rejections.length === 1", 10s, framed_));
  EXPECT_EQ(value("__rejections[0]", framed_), json("Command plugin:shell|open not allowed by ACL"));
  EXPECT_EQ(value("window.__kept === true && location.href", framed_), *address);
  // A click in the program's own page afterwards is the only address the handler ever gets.
  placeLink("a.href = 'https://example.test/own'; a.target = '_blank'", "");
  click(30, 30);
  ASSERT_TRUE(waitForOpened());
  EXPECT_EQ(opened(), "https://example.test/own\n");
}

}  // namespace
}  // namespace palumeno::testing
