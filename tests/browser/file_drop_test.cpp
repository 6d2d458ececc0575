// File drops and window events in the real engine.
//
// FileDrop and X11WindowEvents need the engine's window on an X display beside another X client to drag from:
// the desktop registration runs them under Xvfb with the engine shown (PALUMENO_TEST_HEADFUL); elsewhere they
// are skipped. DropTakeover and WindowEvents run headless too.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine_harness.hpp"
#include "x_display.hpp"

namespace palumeno::testing {
namespace {

using nlohmann::json;

const std::string kHosted = "https://" + std::string(hostConfig().serviceHost) + "/app";
// Debian's interpreter: the GTK bindings are installed for it.
constexpr char kPython[] = "/usr/bin/python3";
const std::string kDragSource = std::string(PALUMENO_FIXTURES_DIR) + "/../desktop/drag_source.py";

json orNull(const Result<json>& value) { return value ? *value : json(); }

struct Point {
  int x, y;
};

// The drag source's window, away from the program's window, which sits centred on the screen.
constexpr Point kSourceAt{10, 10};
constexpr Point kGrab{110, 40};

std::unique_ptr<Child> startDragSource(std::vector<std::string> what) {
  std::vector<std::string> argv = {
      kPython, kDragSource, "--x", std::to_string(kSourceAt.x), "--y", std::to_string(kSourceAt.y)};
  argv.insert(argv.end(), what.begin(), what.end());
  auto source = std::make_unique<Child>(argv);
  if (!source->waitForOutput("ready", 20s)) return nullptr;
  return source;
}

// Presses on the drag source and moves, as a hand would, to each point in turn; releases at the last one once
// `settled` holds there (the engine has taken in the pointer's place), nudging the pointer while it waits.
void dragThrough(const std::vector<Point>& points, const std::function<bool()>& settled) {
  auto move = [](Point p) { xdotool({"mousemove", std::to_string(p.x), std::to_string(p.y)}); };
  move(kGrab);
  std::this_thread::sleep_for(200ms);
  xdotool({"mousedown", "1"});
  std::this_thread::sleep_for(200ms);
  Point from = kGrab;
  for (Point to : points) {
    for (int step = 1; step <= 15; ++step) {
      move({from.x + (to.x - from.x) * step / 15, from.y + (to.y - from.y) * step / 15});
      std::this_thread::sleep_for(30ms);
    }
    // The engine answers a position only after the previous one; give the last one its time.
    std::this_thread::sleep_for(300ms);
    move({to.x + 1, to.y});
    std::this_thread::sleep_for(100ms);
    move(to);
    std::this_thread::sleep_for(300ms);
    from = to;
  }
  for (auto deadline = std::chrono::steady_clock::now() + 10s;
       !settled() && std::chrono::steady_clock::now() < deadline;) {
    move({from.x + 1, from.y});
    std::this_thread::sleep_for(100ms);
    move(from);
    std::this_thread::sleep_for(200ms);
  }
  xdotool({"mouseup", "1"});
}

// Where the web view's client area is on the screen, and its size, as the top document sees them.
struct ClientArea {
  int x, y, width, height;
};

// Records what the pages' own drag handlers see.
constexpr char kPageHandlers[] = R"((() => {
  window.__pageSaw = [];
  window.__texts = [];
  for (const type of ['dragenter', 'dragover', 'dragleave', 'drop'])
    document.addEventListener(type, (e) => {
      e.preventDefault();
      if (!__pageSaw.includes(type)) __pageSaw.push(type);
      if (type === 'drop') __texts.push(e.dataTransfer.getData('text/plain'));
    });
  return true;
})())";

class DropFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { site_ = new HostedSite(std::string(hostConfig().serviceHost)); }
  static void TearDownTestSuite() { delete site_; }
  void start() {
    host_ = std::make_unique<HostUnderTest>(site_, data_.path());
    ASSERT_TRUE(host_->waitForLoads(1));
    auto frame = host_->frameWithUrl(kHosted);
    ASSERT_TRUE(frame);
    hosted_ = *frame;
    ASSERT_TRUE(host_->waitUntil("document.getElementById('where')?.textContent === 'start'", 10s, hosted_));
  }
  // Listens from the shell page to the events, each recorded in the array window[into].
  void record(const std::string& into, const json& events) {
    auto listening = host_->eval("(async () => { window." + into + " = []; for (const name of " + events.dump() +
                                 ") await window.__BRIDGE__.event.listen(name, (e) => " + into +
                                 ".push({event: e.event, payload: e.payload})); return true; })()");
    ASSERT_TRUE(listening) << listening.error();
  }
  // Listeners for the drag events on the shell page, and the pages' own handlers in both documents.
  void listen() {
    ASSERT_NO_FATAL_FAILURE(
        record("__seen", {"host://drag-enter", "host://drag-over", "host://drag-drop", "host://drag-leave"}));
    for (const std::string& frame : {std::string(), hosted_}) {
      auto handled = host_->eval(kPageHandlers, frame);
      ASSERT_TRUE(handled) << handled.error();
    }
  }
  json seen() { return orNull(host_->eval("__seen")); }
  json changes() { return orNull(host_->eval("__changes")); }
  json pageSaw(const std::string& frame = {}) { return orNull(host_->eval("__pageSaw", frame)); }

  static HostedSite* site_;
  TempFolder data_;
  std::unique_ptr<HostUnderTest> host_;
  std::string hosted_;
};
HostedSite* DropFixture::site_ = nullptr;

class FileDrop : public DropFixture {
 protected:
  void SetUp() override {
    if (!engineOnDisplay())
      GTEST_SKIP()
          << "a real drop needs the engine shown on an X display; the desktop test desktop.file_drop runs this";
    ASSERT_NO_FATAL_FAILURE(start());
    // The splash covers the hosted application at first; a drop meant for it waits until it is gone.
    ASSERT_TRUE(host_->waitUntil("document.querySelector('[data-testid=splash]') === null", 10s));
    ASSERT_NO_FATAL_FAILURE(listen());
    auto area = host_->eval(
        "[screenX + (outerWidth - innerWidth) / 2, screenY + outerHeight - innerHeight - (outerWidth - innerWidth) / "
        "2, innerWidth, innerHeight]");
    ASSERT_TRUE(area) << area.error();
    area_ = {(*area)[0].get<int>(), (*area)[1].get<int>(), (*area)[2].get<int>(), (*area)[3].get<int>()};
    ASSERT_GT(area_.width, 0);
    // Files with a space and a letter beyond ASCII in their names, one of them in a folder of its own.
    std::filesystem::create_directories(files_.path() / "sub dir");
    first_ = (files_.path() / "receipt.txt").string();
    second_ = (files_.path() / "sub dir" / "prezzi ü.json").string();
    std::ofstream(first_) << "total 12.50\n";
    std::ofstream(second_) << "{\"caffè\": 1.2}\n";
  }
  Point onScreen(int x, int y) const { return {area_.x + x, area_.y + y}; }
  bool inside(const json& position) const {
    return position.is_object() && position["x"].is_number_integer() && position["y"].is_number_integer() &&
           position["x"].get<int>() >= 0 && position["x"].get<int>() < area_.width && position["y"].get<int>() >= 0 &&
           position["y"].get<int>() < area_.height;
  }
  // The last drag event the shell page heard is a drag-over at the point of the client area.
  std::function<bool()> overAt(Point at) {
    return [this, at] {
      auto last = host_->eval("__seen.length ? __seen[__seen.length - 1] : null");
      if (!last || !last->is_object() || (*last)["event"] != "host://drag-over") return false;
      const json& position = (*last)["payload"]["position"];
      return std::abs(position["x"].get<int>() - at.x) <= 2 && std::abs(position["y"].get<int>() - at.y) <= 2;
    };
  }
  void expectAt(const json& position, Point expected) const {
    ASSERT_TRUE(position.is_object()) << position;
    EXPECT_NEAR(position["x"].get<int>(), expected.x, 2) << position;
    EXPECT_NEAR(position["y"].get<int>(), expected.y, 2) << position;
  }

  ClientArea area_{};
  TempFolder files_;
  std::string first_, second_;
};

TEST_F(FileDrop, FilesDroppedOnTheHostedApplicationReachListenersAndNoPage) {
  auto source = startDragSource({first_, second_});
  ASSERT_TRUE(source) << "the drag source did not start";
  Point drop{700, 450};
  dragThrough({onScreen(drop.x, drop.y)}, overAt(drop));
  ASSERT_TRUE(host_->waitUntil("__seen.some((e) => e.event === 'host://drag-drop')", 10s)) << seen().dump();

  json events = seen();
  ASSERT_GE(events.size(), 3u) << events.dump();
  const json& enter = events.front();
  EXPECT_EQ(enter["event"], "host://drag-enter");
  EXPECT_EQ(enter["payload"]["paths"], json({first_, second_}));
  EXPECT_TRUE(inside(enter["payload"]["position"])) << enter.dump();
  const json& last = events.back();
  EXPECT_EQ(last["event"], "host://drag-drop");
  EXPECT_EQ(last["payload"]["paths"], json({first_, second_}));
  expectAt(last["payload"]["position"], drop);
  for (std::size_t i = 1; i + 1 < events.size(); ++i) {
    EXPECT_EQ(events[i]["event"], "host://drag-over") << events.dump();
    EXPECT_TRUE(inside(events[i]["payload"]["position"])) << events[i].dump();
    EXPECT_FALSE(events[i]["payload"].contains("paths")) << events[i].dump();
  }
  EXPECT_TRUE(events.size() > 2) << "no drag-over came between enter and drop: " << events.dump();

  EXPECT_EQ(pageSaw(hosted_), json::array()) << "the hosted application saw the drag";
  EXPECT_EQ(pageSaw(), json::array()) << "the shell page saw the drag";
  // The drop opened nothing: both documents are where they were.
  EXPECT_EQ(host_->loadedUrls().size(), 1u);
  EXPECT_EQ(orNull(host_->eval("document.getElementById('where')?.textContent", hosted_)), "start");
}

TEST_F(FileDrop, DropsOnTheShellPageItselfAreTakenToo) {
  // The hosted application keeps the left half, so the right half is the shell page's own.
  ASSERT_TRUE(host_->eval("document.querySelector('[data-testid=palumeno-shell-iframe]').style.width = '50%'; true"));
  auto source = startDragSource({first_});
  ASSERT_TRUE(source) << "the drag source did not start";
  Point drop{area_.width * 3 / 4, 300};
  dragThrough({onScreen(drop.x, drop.y)}, overAt(drop));
  ASSERT_TRUE(host_->waitUntil("__seen.some((e) => e.event === 'host://drag-drop')", 10s)) << seen().dump();

  json events = seen();
  EXPECT_EQ(events.front()["event"], "host://drag-enter") << events.dump();
  EXPECT_EQ(events.back()["payload"]["paths"], json({first_}));
  expectAt(events.back()["payload"]["position"], drop);
  EXPECT_EQ(pageSaw(), json::array()) << "the shell page saw the drag";
  EXPECT_EQ(pageSaw(hosted_), json::array()) << "the hosted application saw the drag";
}

TEST_F(FileDrop, ADragThatLeavesWithoutADropIsReportedAsLeave) {
  auto source = startDragSource({first_});
  ASSERT_TRUE(source) << "the drag source did not start";
  // In over the hosted application, then out to the bare screen left of the window, and let go there.
  dragThrough({onScreen(500, 400), {std::max(0, area_.x - 120), area_.y + 400}},
              [this] { return host_->waitUntil("__seen.some((e) => e.event === 'host://drag-leave')", 0ms); });
  ASSERT_TRUE(host_->waitUntil("__seen.some((e) => e.event === 'host://drag-leave')", 10s)) << seen().dump();
  std::this_thread::sleep_for(500ms);

  json events = seen();
  EXPECT_EQ(events.front()["event"], "host://drag-enter") << events.dump();
  EXPECT_EQ(events.front()["payload"]["paths"], json({first_}));
  EXPECT_EQ(events.back()["event"], "host://drag-leave") << events.dump();
  EXPECT_TRUE(events.back()["payload"].is_null()) << events.dump();
  int leaves = 0;
  for (const auto& event : events) {
    EXPECT_NE(event["event"], "host://drag-drop") << events.dump();
    leaves += event["event"] == "host://drag-leave";
  }
  EXPECT_EQ(leaves, 1) << events.dump();
  EXPECT_EQ(pageSaw(hosted_), json::array()) << "the hosted application saw the drag";
}

TEST_F(FileDrop, TextDragsAreNeitherReportedNorBlocked) {
  auto source = startDragSource({"--text", "coperto x2"});
  ASSERT_TRUE(source) << "the drag source did not start";
  dragThrough({onScreen(700, 450)},
              [this] { return host_->waitUntil("__pageSaw.includes('dragover')", 0ms, hosted_); });
  ASSERT_TRUE(host_->waitUntil("__texts.length > 0", 10s, hosted_)) << "the hosted application got no drop";
  std::this_thread::sleep_for(500ms);

  EXPECT_EQ(orNull(host_->eval("__texts", hosted_)), json({"coperto x2"}));
  // The page's own handlers ran for the whole drag (dragleave too, as the pointer crossed its elements).
  json saw = pageSaw(hosted_);
  for (const char* type : {"dragenter", "dragover", "drop"})
    EXPECT_TRUE(std::find(saw.begin(), saw.end(), type) != saw.end()) << type << " not seen: " << saw.dump();
  EXPECT_EQ(seen(), json::array()) << "a drag without files was reported";
}

// What a page can do without a real drag: fire drag events itself and call what its own world offers.
class DropTakeover : public DropFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(listen());
  }
};

TEST_F(DropTakeover, PagesCannotFakeAFileDrop) {
  constexpr char kFake[] = R"((() => {
    const data = new DataTransfer();
    data.items.add(new File(['x'], 'fake.txt', {type: 'text/plain'}));
    for (const type of ['dragenter', 'dragover', 'drop'])
      document.body.dispatchEvent(new DragEvent(type, {bubbles: true, cancelable: true, dataTransfer: data}));
    const hostWorld = typeof window.__palumenoHostWorldPost;
    // The page's own channel carries no drags.
    window.__palumenoHostPost?.(JSON.stringify({drag: 'drop', id: 1, files: 1, top: true, client: [5, 5], screen: [5, 5], dpr: 1}));
    return {hostWorld, types: [...data.types]};
  })())";
  for (const std::string& frame : {std::string(), hosted_}) {
    auto faked = host_->eval(kFake, frame);
    ASSERT_TRUE(faked) << faked.error();
    EXPECT_EQ((*faked)["hostWorld"], "undefined") << "the host's own channel is within a page's reach";
    EXPECT_EQ((*faked)["types"], json({"Files"}));
    // Events a page fires itself are its own: its handlers see them.
    EXPECT_EQ(pageSaw(frame), json({"dragenter", "dragover", "drop"})) << (frame.empty() ? "shell page" : "hosted");
  }
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(seen(), json::array());
}

// Window changes that the engine reports; the stimulus is the engine's own emulation of a display.
class WindowEvents : public DropFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(
        record("__changes", {"host://resize", "host://scale-change", "host://theme-changed", "host://move"}));
  }
};

TEST_F(WindowEvents, ThemeChangesAreReported) {
  auto before = host_->eval("matchMedia('(prefers-color-scheme: dark)').matches");
  ASSERT_TRUE(before);
  std::string other = *before == true ? "light" : "dark";
  ASSERT_TRUE(host_->command("Emulation.setEmulatedMedia",
                             {{"features", {{{"name", "prefers-color-scheme"}, {"value", other}}}}}));
  ASSERT_TRUE(host_->waitUntil("__changes.length > 0", 5s)) << "no change was reported";
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(changes(), json({{{"event", "host://theme-changed"}, {"payload", other}}}));
}

TEST_F(WindowEvents, ScaleAndSizeChangesAreReportedInPhysicalPixels) {
  ASSERT_TRUE(host_->command("Emulation.setDeviceMetricsOverride",
                             {{"width", 1100}, {"height", 700}, {"deviceScaleFactor", 2}, {"mobile", false}}));
  json scaled = {{"event", "host://scale-change"},
                 {"payload", {{"scaleFactor", 2.0}, {"size", {{"width", 2200}, {"height", 1400}}}}}};
  json resized = {{"event", "host://resize"}, {"payload", {{"width", 2200}, {"height", 1400}}}};
  auto reported = [&](const json& change) {
    for (auto deadline = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(50ms)) {
      json now = changes();
      if (std::find(now.begin(), now.end(), change) != now.end()) return true;
    }
    return false;
  };
  EXPECT_TRUE(reported(scaled)) << changes().dump();
  EXPECT_TRUE(reported(resized)) << changes().dump();
  // The engine may hand the page the new size a moment before the new scale: one step between is allowed.
  std::this_thread::sleep_for(300ms);
  std::size_t count = changes().size();
  EXPECT_LE(count, 3u) << changes().dump();
  EXPECT_EQ(changes().back(), resized) << changes().dump();
  // A page that fires resize itself changes nothing.
  ASSERT_TRUE(host_->eval("dispatchEvent(new Event('resize')); true"));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(changes().size(), count) << changes().dump();
}

// Window changes that only the window system tells: the window is moved, resized and loses and regains the
// keyboard focus by another X client's doing.
class X11WindowEvents : public DropFixture {
 protected:
  void SetUp() override {
    if (!engineOnDisplay())
      GTEST_SKIP() << "needs the engine shown on an X display; the desktop test desktop.window_events runs this";
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(record("__changes", {"host://resize", "host://move", "host://focus", "host://blur"}));
    std::string found = xdotoolOutput({"search", "--onlyvisible", "--class", "palumeno"});
    ASSERT_FALSE(found.empty()) << "the program's window is not to be found";
    window_ = found.substr(0, found.find('\n'));
  }
  bool sawChange(const json& change) {
    return host_->waitUntil("__changes.some((c) => JSON.stringify(c) === " + json(change.dump()).dump() + ")", 10s);
  }
  std::string window_;
};

TEST_F(X11WindowEvents, MovesAndResizesAreReported) {
  ASSERT_EQ(xdotool({"windowmove", window_, "100", "60"}), 0);
  EXPECT_TRUE(sawChange({{"event", "host://move"}, {"payload", {{"x", 100}, {"y", 60}}}})) << changes().dump();
  ASSERT_EQ(xdotool({"windowsize", window_, "1200", "800"}), 0);
  EXPECT_TRUE(sawChange({{"event", "host://resize"}, {"payload", {{"width", 1200}, {"height", 800}}}}))
      << changes().dump();
}

TEST_F(X11WindowEvents, FocusAndBlurAreReported) {
  ASSERT_EQ(xdotool({"windowfocus", "--sync", window_}), 0);
  auto source = startDragSource({"--text", "other window"});
  ASSERT_TRUE(source) << "the other window did not start";
  std::string other = xdotoolOutput({"search", "--onlyvisible", "--name", "^drag source$"});
  ASSERT_FALSE(other.empty());
  ASSERT_TRUE(host_->eval("__changes.length = 0; true"));
  ASSERT_EQ(xdotool({"windowfocus", "--sync", other.substr(0, other.find('\n'))}), 0);
  EXPECT_TRUE(sawChange({{"event", "host://blur"}, {"payload", nullptr}})) << changes().dump();
  ASSERT_EQ(xdotool({"windowfocus", "--sync", window_}), 0);
  EXPECT_TRUE(sawChange({{"event", "host://focus"}, {"payload", nullptr}})) << changes().dump();
}

}  // namespace
}  // namespace palumeno::testing
