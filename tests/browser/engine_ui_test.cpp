// The engine never shows through: whatever the framed service (or a frame of another site inside it) asks for,
// with or without the cashier's click, no window of the engine's maps, even for a moment, and nothing grabs the
// pointer; a right-click in a field shows the till's own menu, which moves text between fields. Judged by what
// the X display sees, never by what the page is told. The desktop registration runs these under Xvfb with the
// engine shown (PALUMENO_TEST_HEADFUL); elsewhere they are skipped.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "framed_service_test_base.hpp"
#include "x_display.hpp"

// Last: its macros (None, Status, ...) would hide the host's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace palumeno::testing {
namespace {

using json = nlohmann::json;

struct Mapped {
  unsigned long id;
  std::string resourceClass;  // empty when the window had none when it mapped
};

// Every window that maps anywhere on the display while it watches, with its class as it mapped.
class MapWatch {
 public:
  MapWatch() : display_(XOpenDisplay(nullptr)) {
    if (!display_) return;
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    XSync(display_, False);
    thread_ = std::thread([this] { run(); });
  }
  ~MapWatch() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (display_) XCloseDisplay(display_);
  }
  std::vector<Mapped> seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    seen_.clear();
  }

 private:
  void run() {
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    while (!stop_) {
      while (XPending(display_)) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type != MapNotify) continue;
        Mapped mapped{event.xmap.window, {}};
        XClassHint hint{};
        if (XGetClassHint(display_, event.xmap.window, &hint)) {
          if (hint.res_class) mapped.resourceClass = hint.res_class;
          XFree(hint.res_name);
          XFree(hint.res_class);
        }
        std::lock_guard lock(mutex_);
        seen_.push_back(mapped);
      }
      std::this_thread::sleep_for(5ms);
    }
  }
  Display* display_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<Mapped> seen_;
};

// Whether some program holds the pointer: a grab of the test's own is refused then.
bool pointerGrabbed() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  int result = XGrabPointer(display, DefaultRootWindow(display), False, ButtonPressMask, GrabModeAsync, GrabModeAsync,
                            0, 0, CurrentTime);
  if (result == GrabSuccess) XUngrabPointer(display, CurrentTime);
  XCloseDisplay(display);
  return result == AlreadyGrabbed || result == GrabFrozen;
}

struct Geometry {
  unsigned long id = 0;
  int x = 0, y = 0, width = 0, height = 0;  // all 0 once the window is gone or hidden
};

Geometry geometryOf(unsigned long window) {
  Geometry g{.id = window};
  Display* display = XOpenDisplay(nullptr);
  if (!display) return g;
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  XWindowAttributes attributes{};
  Window child;
  if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable) {
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &g.x, &g.y, &child);
    g.width = attributes.width;
    g.height = attributes.height;
  }
  XCloseDisplay(display);
  return g;
}

// The engine's windows carry the class the host starts it with.
bool engines(const Mapped& window) { return window.resourceClass == "palumeno" || window.resourceClass == "Palumeno"; }

class EngineUi : public FramedServiceTest {
 protected:
  void SetUp() override {
    if (!engineOnDisplay()) GTEST_SKIP() << "needs an X display and PALUMENO_TEST_HEADFUL";
    FramedServiceTest::SetUp();
    ASSERT_TRUE(host_->waitUntil("!document.getElementById('splash')", 10s));
    auto found = xdotoolOutput({"search", "--onlyvisible", "--pid", std::to_string(host_->enginePid())});
    ASSERT_FALSE(found.empty());
    till_ = geometryOf(std::stoul(found));
    auto box = host_->eval(
        "(() => { const pm = document.getElementById('pm'), r = pm.getBoundingClientRect(); "
        "return [r.left + pm.clientLeft, r.top + pm.clientTop]; })()");
    ASSERT_TRUE(box) << box.error();
    frameX_ = till_.x + (*box)[0].get<int>();
    frameY_ = till_.y + (*box)[1].get<int>();
  }

  // The windows that mapped since the watch began, other than the engine's main window.
  std::vector<Mapped> windowsOf(bool engine) {
    std::vector<Mapped> found;
    for (const auto& window : watch_.seen())
      if (engines(window) == engine) found.push_back(window);
    return found;
  }

  // Right-clicks the framed service's field and waits for the till's menu; its geometry.
  std::optional<Geometry> openFieldMenu(const std::string& id) {
    auto at = host_->eval("(() => { const r = document.getElementById('" + id +
                              "').getBoundingClientRect(); return [r.left + 10, r.top + r.height / 2]; })()",
                          framed_);
    if (!at) return std::nullopt;
    // The engine routes a click by the last picture the document drew: a click that reached what lay there
    // before is made again.
    for (int attempt = 0; attempt < 3; ++attempt) {
      watch_.clear();
      xdotool({"mousemove", std::to_string(frameX_ + (*at)[0].get<int>()),
               std::to_string(frameY_ + (*at)[1].get<int>()), "click", "3"});
      std::optional<Geometry> seen;
      for (int i = 0; i < 100; ++i) {
        auto menus = windowsOf(false);
        if (!menus.empty()) {
          // The menu takes its clicks once it holds the pointer, and is where it will stay once two looks agree:
          // a loaded machine may show it before it has its size.
          Geometry menu = geometryOf(menus.back().id);
          if (menu.height > 0 && pointerGrabbed() && seen && seen->id == menu.id && seen->x == menu.x &&
              seen->y == menu.y && seen->width == menu.width && seen->height == menu.height)
            return menu;
          seen = menu;
        }
        std::this_thread::sleep_for(50ms);
      }
    }
    return std::nullopt;
  }
  // Clicks the menu's item by its place among the four, and waits until the menu has gone.
  void choose(const Geometry& menu, int index) {
    xdotool({"mousemove", std::to_string(menu.x + menu.width / 2),
             std::to_string(menu.y + menu.height * (2 * index + 1) / 8), "click", "1"});
    for (int i = 0; i < 200 && geometryOf(menu.id).height > 0; ++i) std::this_thread::sleep_for(50ms);
    EXPECT_EQ(geometryOf(menu.id).height, 0) << "the menu stayed after its item was chosen";
  }

  MapWatch watch_;
  Geometry till_;
  int frameX_ = 0, frameY_ = 0;
};

TEST_F(EngineUi, AFieldsMenuIsTheTillsOwnAndMovesTextBetweenFields) {
  ASSERT_TRUE(host_->eval(
      "(() => { const box = document.createElement('div');"
      " box.style.cssText = 'position:fixed;left:40px;top:40px;z-index:99999;background:#fff';"
      " box.innerHTML = '<input id=\"from\" value=\"scontrino 42\"><br><input id=\"to\">';"
      " document.body.append(box); const from = document.getElementById('from'); from.focus(); from.select();"
      " return true; })()",
      framed_));
  // The engine routes a click by the last picture the document drew.
  ASSERT_TRUE(
      host_->eval("new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => r(true))))", framed_));
  auto menu = openFieldMenu("from");
  ASSERT_TRUE(menu) << "no menu of the till's showed for a right-click in a field";
  EXPECT_TRUE(windowsOf(true).empty()) << "the engine showed a window of its own";
  choose(*menu, 1);  // Copia
  EXPECT_TRUE(host_->waitUntil("document.activeElement.id === 'from'", 5s, framed_)) << "the field lost the focus";
  menu = openFieldMenu("to");
  ASSERT_TRUE(menu) << "no menu for the second field; windows mapped: " << watch_.seen().size();
  choose(*menu, 2);  // Incolla
  EXPECT_TRUE(host_->waitUntil("document.getElementById('to').value === 'scontrino 42'", 10s, framed_))
      << "the copied text did not reach the other field";
  EXPECT_TRUE(windowsOf(true).empty()) << "the engine showed a window of its own";
}

// Each attempt is a script run in a document; its own outcome (most reject) is of no interest.
struct Attempt {
  const char* what;
  const char* script;
};

const Attempt kAttempts[] = {
    {"a video's picture-in-picture",
     "(async () => { const c = document.createElement('canvas'); c.getContext('2d').fillRect(0, 0, 10, 10);"
     " const v = document.createElement('video'); v.muted = true; v.srcObject = c.captureStream();"
     " document.body.append(v); await v.play(); await v.requestPictureInPicture(); })()"},
    {"a document's picture-in-picture", "documentPictureInPicture.requestWindow({width: 300, height: 200})"},
    {"the colour picker", "new EyeDropper().open()"},
    {"pointer lock", "document.body.requestPointerLock()"},
    {"a presentation", "new PresentationRequest('https://example.test/').start()"},
    {"a link handler", "navigator.registerProtocolHandler('web+till', location.origin + '/?%s')"},
    {"a popup with window features", "open('https://example.test/', '', 'width=300,height=200')"},
    {"an internal page at the top", "top.location = 'about:version'"},
    {"an internal link aimed at the top",
     "(() => { const a = document.createElement('a'); a.href = 'about:version'; a.target = '_top';"
     " document.body.append(a); a.click(); })()"},
    {"an extension's page", "open('chrome-extension://abcdefghijklmnopabcdefghijklmnop/x.html')"},
};

TEST_F(EngineUi, NoFeatureShowsAWindowOfTheEnginesOrGrabsThePointer) {
  // A frame of another site inside the service, which the service delegated nothing to.
  auto other = host_->eval(std::string("(() => new Promise((r) => { const f = document.createElement('iframe');"
                                       " f.src = 'https://") +
                               kOtherSiteHost + "/app/other'; f.onload = () => r(true); document.body.append(f); }))()",
                           framed_);
  ASSERT_TRUE(other) << other.error();
  auto inner = host_->frameWithUrl("https://" + std::string(kOtherSiteHost) + "/app/other");
  ASSERT_TRUE(inner);
  for (const auto& [where, frame] :
       {std::pair<std::string, std::string>{"the service", framed_}, {"a third party", *inner}})
    for (bool clicked : {false, true})
      for (const auto& attempt : kAttempts) {
        SCOPED_TRACE(std::string(attempt.what) + " from " + where + (clicked ? " on a click" : ""));
        watch_.clear();
        (void)host_->commandInFrame(frame, "Runtime.evaluate",
                                    {{"expression", std::string("try { ") + attempt.script + " } catch (e) {}"},
                                     {"userGesture", clicked},
                                     {"awaitPromise", false}},
                                    5s);
        // Whatever the engine makes of it has reached the display by the time the shell answers a frame later.
        ASSERT_TRUE(host_->eval("new Promise((r) => setTimeout(() => r(true), 400))")) << "the till went away";
        // Nothing at all maps: the engine's windows, and no menu of the till's either.
        for (const auto& window : watch_.seen()) ADD_FAILURE() << "a window mapped, of class " << window.resourceClass;
        EXPECT_FALSE(pointerGrabbed()) << "the pointer was grabbed";
        auto top = host_->eval("location.href");
        ASSERT_TRUE(top) << top.error();
        EXPECT_EQ(top->get<std::string>().rfind("http://app.localhost/", 0), 0u) << *top;
        (void)host_->command("Input.dispatchKeyEvent", {{"type", "keyDown"}, {"key", "Escape"}, {"code", "Escape"}});
        (void)host_->command("Input.dispatchKeyEvent", {{"type", "keyUp"}, {"key", "Escape"}, {"code", "Escape"}});
      }
  auto service = host_->eval("document.getElementById('where').textContent", framed_);
  ASSERT_TRUE(service) << service.error();
  EXPECT_EQ(*service, "start");
}

}  // namespace
}  // namespace palumeno::testing
