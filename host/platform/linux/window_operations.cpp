#include "platform/linux/window_operations.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "platform/linux/window_icon.hpp"
#include "platform/linux/window_placement.hpp"
#include "platform/linux/x11_dragged_files.hpp"
#include "platform/linux/x11_window_guard.hpp"

namespace palumeno::platform::linuxos {
namespace {

using namespace std::chrono_literals;

// The window is measured on a document; between two documents the measure is tried again a little later.
constexpr int kPlacementAttempts = 40;
// Counted from attempt 0, 40 retries at this distance wait about one second in all, besides the
// time the measurements take.
constexpr auto kPlacementRetry = 25ms;

}  // namespace

WindowOperations::WindowOperations(EventLoop& loop, DevToolsChannel& connection, const engine::PageTarget& page,
                                   const WindowSpec& window, bool devTools, const WindowEvents& events, Wiring wiring)
    : loop_(loop),
      connection_(connection),
      page_(page),
      window_(window),
      devTools_(devTools),
      events_(events),
      wiring_(std::move(wiring)),
      title_(window.title) {}

WindowOperations::~WindowOperations() = default;

// The minimum given here is the page's alone; place adds the frame to it once that has been
// measured.
void WindowOperations::attach(pid_t enginePid) {
  x11_ = X11WindowGuard::attach(enginePid, title_, window_.minWidth, window_.minHeight);
  if (x11_) x11_->watch([this](const WindowChange& change) { onWindowChange(change); });
}

// From here on a title is only remembered, nativeHandle gives 0, dragged files come back as an
// empty list, and showing or hiding fails.
void WindowOperations::release() { x11_.reset(); }

void WindowOperations::place(int attempt) {
  connection_.send(
      "Browser.getWindowForTarget", {{"targetId", page_.targetId}}, {}, [this, attempt](const DevToolsReply& reply) {
        if (wiring_.finished()) return;
        if (!reply.ok) return wiring_.fail("cannot find the web engine's window: " + reply.error);
        int windowId = reply.result.value("windowId", 0);
        // The frame's size is whatever the engine draws around the page; measure it on whatever document is there.
        const char* measure =
            "[outerWidth - innerWidth, outerHeight - innerHeight, screen.availLeft || 0, screen.availTop || 0, "
            "screen.availWidth, screen.availHeight]";
        wiring_.evaluate(measure, {}, [this, windowId, attempt](Result<std::string> measured) {
          if (wiring_.finished()) return;
          Json m = measured ? Json::parse(*measured, nullptr, false) : Json();
          bool valid = m.is_array() && m.size() == 6 && std::ranges::all_of(m, &Json::is_number_integer);
          // The page is between documents (the start page is on its way): measure again on the next one.
          if (!valid && attempt < kPlacementAttempts)
            return loop_.postDelayed(kPlacementRetry, whileAlive_([this, attempt] {
                                       if (!wiring_.finished()) place(attempt + 1);
                                     }));
          std::optional<ScreenArea> screen;
          if (x11_) screen = x11_->workArea();
          Json bounds = windowBounds(m, screen, window_.width, window_.height, window_.center);
          int frameW = bounds["width"].get<int>() - window_.width,
              frameH = bounds["height"].get<int>() - window_.height;
          // A window that had a place before (its engine was started again) goes back there.
          if (window_.x && window_.y) {
            bounds["left"] = *window_.x;
            bounds["top"] = *window_.y;
          }
          connection_.send("Browser.setWindowBounds", {{"windowId", windowId}, {"bounds", bounds}}, {},
                           [this, frameW, frameH](const DevToolsReply&) {
                             if (!wiring_.finished() && x11_)
                               x11_->setMinimumSize(window_.minWidth + frameW, window_.minHeight + frameH);
                           });
        });
      });
}

void WindowOperations::setIcon(const std::string& iconPng) {
  if (x11_) x11_->setIcon(windowIconCardinals(iconPng));
}

// The title is kept even without a guard, because attach passes title_ on when it runs later.
void WindowOperations::setTitle(const std::string& title) {
  title_ = title;
  if (x11_) x11_->setTitle(title);
}

std::uintptr_t WindowOperations::nativeHandle() const { return x11_ ? x11_->windowId() : 0; }

// `done` is called in either case; without a guard it gets an empty list before this call returns.
void WindowOperations::readDraggedFiles(std::function<void(std::vector<std::string>)> done) {
  if (x11_)
    x11_->draggedFiles().read(std::move(done));
  else
    done({});
}

// Joins two sources: the engine's bounds give the outer rectangle and the window's state, the page
// gives its inner size, scale, focus, theme and screen. If either request fails, `done` gets an
// error and no partly filled status.
void WindowOperations::status(std::function<void(Result<WindowStatus>)> done) {
  connection_.send(
      "Browser.getWindowForTarget", {{"targetId", page_.targetId}}, {}, [this, done](const DevToolsReply& reply) {
        if (!reply.ok) return done(Error{"the window cannot be found: " + reply.error});
        // With no bounds in the reply this is an empty object, so the outer numbers become 0 and
        // the state "normal".
        const Json bounds = reply.result.value("bounds", Json::object());
        const char* measure =
            "[screenX, screenY, innerWidth, innerHeight, devicePixelRatio, document.hasFocus(),"
            " matchMedia('(prefers-color-scheme: dark)').matches, screen.availLeft || 0, screen.availTop || 0,"
            " screen.width, screen.height]";
        wiring_.evaluate(measure, {}, [this, bounds, done](Result<std::string> measured) {
          Json m = measured ? Json::parse(*measured, nullptr, false) : Json();
          // The eleven values are read below by position, so the expression above, this count and
          // the indexes must change together.
          if (!m.is_array() || m.size() != 11) return done(Error{"the window cannot be measured"});
          WindowStatus status;
          status.outer = {bounds.value("left", 0), bounds.value("top", 0), bounds.value("width", 0),
                          bounds.value("height", 0)};
          // The page fills the window; its area sits at the bottom right of whatever frame the engine draws.
          int innerW = m[2].get<int>(), innerH = m[3].get<int>();
          // An outer window at 100, 50 of 1280 by 828 with a page of 1280 by 800 puts the page at
          // x = 100 + 1280 - 1280 = 100 and y = 50 + 828 - 800 = 78.
          status.inner = {status.outer.x + status.outer.width - innerW, status.outer.y + status.outer.height - innerH,
                          innerW, innerH};
          status.scaleFactor = m[4].get<double>();
          status.focused = m[5].get<bool>();
          status.dark = m[6].get<bool>();
          status.screen = {m[7].get<int>(), m[8].get<int>(), m[9].get<int>(), m[10].get<int>()};
          std::string state = bounds.value("windowState", "normal");
          status.maximized = state == "maximized";
          status.minimized = state == "minimized";
          status.fullscreen = state == "fullscreen";
          // Without a guard nothing here can tell whether the window is mapped, so it counts as
          // visible.
          status.visible = !x11_ || x11_->mapped();
          done(status);
        });
      });
}

// Developer tools for the window's page, in a window of their own: opened when there are none, closed otherwise.
// They are found in the engine's list of targets rather than by asking for the page's own: while their window is
// still coming up the engine may not yet name them as the page's, and a second window would be asked for instead
// of the first being closed. The window shows one page, so every developer-tools window is its (their frames
// are targets too, and close with it). A window that has just closed stays in the list for a moment after the
// engine has forgotten it, and closing it fails: when none of those listed could be closed, none was open.
void WindowOperations::toggleDevTools(std::function<void(Result<Unit>)> done) {
  if (!devTools_) return done(Error{"developer tools are not available in this build"});
  connection_.send("Target.getTargets", {}, {}, [this, done](const DevToolsReply& reply) {
    if (wiring_.finished()) return done(Error{"the window is closed"});
    if (!reply.ok) return done(Error{reply.error});
    std::vector<std::string> open;
    const Json infos = reply.result.value("targetInfos", Json::array());
    for (const Json& info : infos.is_array() ? infos : Json::array())
      if (info.is_object() && info.value("url", "").starts_with("devtools://") && info.value("type", "") != "iframe")
        open.push_back(info.value("targetId", ""));
    auto openThem = [this, done] {
      connection_.send("Target.openDevTools", {{"targetId", page_.targetId}}, {},
                       [done](const DevToolsReply& r) { r.ok ? done(Unit{}) : done(Error{r.error}); });
    };
    if (open.empty()) return openThem();
    struct Closing {
      std::size_t left;
      bool closed = false;
    };
    auto closing = std::make_shared<Closing>(Closing{open.size()});
    for (const auto& id : open)
      connection_.send("Target.closeTarget", {{"targetId", id}}, {},
                       [this, done, openThem, closing](const DevToolsReply& r) {
                         closing->closed = closing->closed || r.ok;
                         if (--closing->left > 0) return;
                         if (closing->closed) return done(Unit{});
                         if (wiring_.finished()) return done(Error{"the window is closed"});
                         openThem();
                       });
  });
}

// A minimized window is first set back to normal and raised when that has been answered, even if
// the answer is an error; in any other state it is raised at once.
void WindowOperations::bringToFront(std::function<void(Result<Unit>)> done) {
  connection_.send(
      "Browser.getWindowForTarget", {{"targetId", page_.targetId}}, {}, [this, done](const DevToolsReply& reply) {
        if (wiring_.finished()) return done(Error{"the window is closed"});
        if (!reply.ok) return done(Error{"the window cannot be found: " + reply.error});
        // Used directly or from a later reply, so it captures `done` by value. The native window
        // is activated first, and the engine's answer to the second request decides the result.
        auto raise = [this, done] {
          if (x11_) x11_->activate();
          connection_.send("Page.bringToFront", {}, page_.sessionId,
                           [done](const DevToolsReply& r) { r.ok ? done(Unit{}) : done(Error{r.error}); });
        };
        // Only a minimized window changes state: a maximized or full-screen one stays as it is.
        const Json bounds = reply.result.value("bounds", Json::object());
        if (!bounds.is_object() || bounds.value("windowState", "") != "minimized") return raise();
        connection_.send("Browser.setWindowBounds",
                         {{"windowId", reply.result.value("windowId", 0)}, {"bounds", {{"windowState", "normal"}}}}, {},
                         [raise](const DevToolsReply&) { raise(); });
      });
}

void WindowOperations::perform(WindowAction action, std::function<void(Result<Unit>)> done) {
  // The window's id is not stored but looked up before each change. `state` is kept as a bare
  // pointer until that reply arrives, which holds because the callers pass string literals; a
  // temporary string's characters would be gone by then.
  auto withState = [this, done](const char* state) {
    connection_.send("Browser.getWindowForTarget", {{"targetId", page_.targetId}}, {},
                     [this, done, state](const DevToolsReply& reply) {
                       if (!reply.ok) return done(Error{"the window cannot be found: " + reply.error});
                       connection_.send(
                           "Browser.setWindowBounds",
                           {{"windowId", reply.result.value("windowId", 0)}, {"bounds", {{"windowState", state}}}}, {},
                           [done](const DevToolsReply& set) { set.ok ? done(Unit{}) : done(Error{set.error}); });
                     });
  };
  switch (action) {
    case WindowAction::Minimize:
      return withState("minimized");
    case WindowAction::Maximize:
      return withState("maximized");
    case WindowAction::Unmaximize:
      return withState("normal");
    case WindowAction::Focus:
      // Focus asks the engine for no change of state, whereas BringToFront first takes a minimized
      // window back to normal.
      if (x11_) x11_->raise();
      return connection_.send("Page.bringToFront", {}, page_.sessionId,
                              [done](const DevToolsReply& r) { r.ok ? done(Unit{}) : done(Error{r.error}); });
    case WindowAction::BringToFront:
      return bringToFront(std::move(done));
    case WindowAction::ToggleDevTools:
      return toggleDevTools(std::move(done));
    case WindowAction::Show:
    case WindowAction::Hide:
      // Showing and hiding go through the guard alone, so `done` is answered before this call
      // returns, with no request to the engine.
      if (!x11_) return done(Error{"this window cannot be shown or hidden"});
      x11_->setMapped(action == WindowAction::Show);
      return done(Unit{});
  }
}

// Compares the page's new figures with the last usable report and sends an event for each thing
// that differs: scale first, then size, then theme. One report can therefore send up to three
// events.
void WindowOperations::onViewReport(const Json& report) {
  engine::ViewMetrics now;
  const Json inner = report.value("inner", Json::array()), outer = report.value("outer", Json::array());
  now.innerWidth = engine::numberAt(inner, 0), now.innerHeight = engine::numberAt(inner, 1);
  now.outerWidth = engine::numberAt(outer, 0), now.outerHeight = engine::numberAt(outer, 1);
  now.scale = report.value("dpr", 0.0);
  now.dark = report.value("dark", false);
  // A document that is only starting may not know its size yet.
  if (!(now.innerWidth > 0 && now.innerHeight > 0 && now.scale > 0)) return;
  // The old figures are set aside and view_ replaced before any return or event below, so the next
  // report is compared with this one even when nobody was told.
  std::optional<engine::ViewMetrics> before = view_;
  view_ = now;
  // The first word is where things stand, not a change.
  if (!before || !events_.windowChanged || wiring_.finished()) return;
  // Sizes are compared in physical pixels, not in the page's own. A page of 1920 by 1200 at scale
  // 1 that becomes 1280 by 800 at 1.5 is still 1920 by 1200, so only the scale event is sent.
  auto physical = [](const engine::ViewMetrics& m) {
    return std::pair{static_cast<int>(std::lround(m.innerWidth * m.scale)),
                     static_cast<int>(std::lround(m.innerHeight * m.scale))};
  };
  auto [width, height] = physical(now);
  if (now.scale != before->scale)
    events_.windowChanged(WindowChange{
        .kind = WindowChange::Kind::ScaleChanged, .width = width, .height = height, .scaleFactor = now.scale});
  if (std::pair{width, height} != physical(*before))
    events_.windowChanged(WindowChange{.kind = WindowChange::Kind::Resized, .width = width, .height = height});
  if (now.dark != before->dark)
    events_.windowChanged(WindowChange{.kind = WindowChange::Kind::ThemeChanged, .dark = now.dark});
}

// The end of the window takes its own way, since it may be reported only once; other changes are
// passed on as they came.
void WindowOperations::onWindowChange(const WindowChange& change) {
  if (change.kind == WindowChange::Kind::Destroyed) return reportDestroyed();
  if (!wiring_.finished() && events_.windowChanged) events_.windowChanged(change);
}

void WindowOperations::reportDestroyed() {
  if (destroyedReported_ || wiring_.finished()) return;
  // Set before the callback runs, so that a callback leading back here does not report the end a
  // second time.
  destroyedReported_ = true;
  if (events_.windowChanged) events_.windowChanged(WindowChange{.kind = WindowChange::Kind::Destroyed});
}

}  // namespace palumeno::platform::linuxos
