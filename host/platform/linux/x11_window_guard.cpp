/*
 * Holds the engine's window to the host's caption, icon and smallest size over an X11 connection
 * of its own, and reports its moves, focus changes and end. attach() opens the connection and
 * starts the search by process id; until find() sets window_, the caption, icon and size are only
 * stored, and find() then applies them through enforce(). From there on, processEvents() runs from
 * the descriptor watch or an idle callback, hands dragged-file answers on, reports changes and
 * enforces again after property or geometry events. A zero window_ means there is no window to act
 * on.
 */
#include "platform/linux/x11_window_guard.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <array>
#include <optional>
#include <glib-unix.h>
#include <vector>

#include "platform/linux/x11_dragged_files.hpp"

namespace palumeno::platform::linuxos {
namespace {

::Display* display(void* d) { return static_cast<::Display*>(d); }

std::optional<unsigned long> cardinalProperty(::Display* d, Window w, Atom property) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) != Success)
    return std::nullopt;
  std::optional<unsigned long> value;
  // Xlib hands over format 32 data as an array of long, which is 8 bytes each on 64-bit Linux, so
  // it must be read as unsigned long and not as a 32-bit integer.
  if (data && count == 1 && format == 32) value = *reinterpret_cast<unsigned long*>(data);
  if (data) XFree(data);
  return value;
}

// The first four values of a CARDINAL list property.
std::optional<std::array<unsigned long, 4>> fourCardinals(::Display* d, Window w, Atom property) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::optional<std::array<unsigned long, 4>> values;
  // The length 4 counts 32-bit units: a longer list still passes with its first four values, a
  // shorter one is refused.
  if (XGetWindowProperty(d, w, property, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
      data && format == 32 && count == 4) {
    auto* longs = reinterpret_cast<unsigned long*>(data);
    values = std::array<unsigned long, 4>{longs[0], longs[1], longs[2], longs[3]};
  }
  if (data) XFree(data);
  return values;
}

// Reads at most 4096 units of 4 bytes, so 16384 bytes, of whatever type the property has. A
// missing property gives an empty string.
std::string utf8Property(::Display* d, Window w, Atom property) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::string value;
  if (XGetWindowProperty(d, w, property, 0, 4096, False, AnyPropertyType, &type, &format, &count, &after, &data) ==
          Success &&
      data && format == 8)
    value.assign(reinterpret_cast<char*>(data), count);
  if (data) XFree(data);
  return value;
}

// Appends the descendants of w, depth first. The whole tree is walked because a window manager may
// put the engine's window inside a frame, where it is no longer a direct child of the root. A
// window that vanished meanwhile adds nothing.
void collect(::Display* d, Window w, std::vector<Window>& out) {
  Window root, parent, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &count)) return;
  for (unsigned i = 0; i < count; ++i) {
    out.push_back(children[i]);
    collect(d, children[i], out);
  }
  if (children) XFree(children);
}

// Errors about windows that vanished under us are expected; the default handler would end the program.
int ignoreErrors(::Display*, XErrorEvent*) { return 0; }

}  // namespace

// A guard that is not null means a connection, not yet a window: windowId() stays 0 until a search
// succeeds.
std::unique_ptr<X11WindowGuard> X11WindowGuard::attach(pid_t enginePid, std::string title, int minWidth,
                                                       int minHeight) {
  ::Display* d = XOpenDisplay(nullptr);
  if (!d) return nullptr;
  // The handler counts for the whole process, not just this display, and has to be in place before
  // the search below asks about windows that may vanish.
  XSetErrorHandler(ignoreErrors);
  auto guard = std::unique_ptr<X11WindowGuard>(new X11WindowGuard());
  guard->display_ = d;
  guard->pid_ = enginePid;
  guard->title_ = std::move(title);
  guard->minWidth_ = minWidth;
  guard->minHeight_ = minHeight;
  guard->draggedFiles_ = std::make_unique<X11DraggedFiles>(d, [raw = guard.get()] { raw->drainLater(); });
  guard->watch_ = g_unix_fd_add(ConnectionNumber(d), G_IO_IN,
                                reinterpret_cast<GUnixFDSourceFunc>(&X11WindowGuard::onReadable), guard.get());
  // The engine maps its window a little after it reports it.
  if (!guard->find())
    guard->retry_ = g_timeout_add(50, reinterpret_cast<GSourceFunc>(&X11WindowGuard::retryFind), guard.get());
  return guard;
}

int X11WindowGuard::retryFind(void* self) {
  auto* guard = static_cast<X11WindowGuard*>(self);
  // The 201st failed retry ends the timer, which at 50 ms each is about ten seconds.
  if (guard->find() || ++guard->attempts_ > 200) {
    guard->retry_ = 0;
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

bool X11WindowGuard::find() {
  ::Display* d = display(display_);
  Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
  std::vector<Window> all;
  collect(d, DefaultRootWindow(d), all);
  Window best = 0;
  long bestArea = 0;
  for (Window w : all) {
    // A window without the property gives nullopt, which compares unequal and is skipped too.
    if (cardinalProperty(d, w, pidAtom) != static_cast<unsigned long>(pid_)) continue;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(d, w, &attributes) || attributes.map_state != IsViewable) continue;
    long area = static_cast<long>(attributes.width) * attributes.height;
    // The largest viewable window of the process wins, so one of 1200x800 is taken over one of
    // 10x10. On a tie the first one found stays.
    if (area > bestArea) best = w, bestArea = area;
  }
  if (!best) return false;
  window_ = best;
  // Events are selected before the state is read below, so that a change in between still arrives
  // as an event.
  XSelectInput(d, window_, StructureNotifyMask | PropertyChangeMask | FocusChangeMask);
  enforce();
  noticePosition();
  Window focus;
  int revert;
  XGetInputFocus(d, &focus, &revert);
  focused_ = focus == window_;
  // Set only now, so that noticePosition() above records the first position without reporting it
  // as a move. The first focus state is likewise stored without a report.
  placed_ = true;
  drainLater();
  return true;
}

// Writes only what differs from the wanted state. The comparisons are essential: a property write
// raises a PropertyNotify, which leads processEvents() back here, so writing every time would go
// on without end. Needs a window_ that is not zero.
void X11WindowGuard::enforce() {
  ::Display* d = display(display_);
  Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
  Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  // The engine names its window after the page; the caption is the host's.
  if (utf8Property(d, window_, netName) != title_)
    XChangeProperty(d, window_, netName, utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title_.data()), static_cast<int>(title_.size()));
  if (utf8Property(d, window_, XA_WM_NAME) != title_)
    XChangeProperty(d, window_, XA_WM_NAME, utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title_.data()), static_cast<int>(title_.size()));

  if (!icon_.empty()) {
    Atom netIcon = XInternAtom(d, "_NET_WM_ICON", False);
    Atom type;
    int format;
    unsigned long items = 0, left = 0;
    unsigned char* data = nullptr;
    // Fetches just the first image's width and height and compares them and the total length; the
    // pixels are not compared. The bytes left count 4 per item even where a long has 8: a single
    // 32x32 icon has 1026 values, so 1024 * 4 = 4096 must be left.
    bool same = XGetWindowProperty(d, window_, netIcon, 0, 2, False, XA_CARDINAL, &type, &format, &items, &left,
                                   &data) == Success &&
                data && items == 2 && left == (icon_.size() - 2) * 4 &&
                reinterpret_cast<unsigned long*>(data)[0] == icon_[0] &&
                reinterpret_cast<unsigned long*>(data)[1] == icon_[1];
    if (data) XFree(data);
    if (!same)
      XChangeProperty(d, window_, netIcon, XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(icon_.data()), static_cast<int>(icon_.size()));
  }

  XSizeHints hints{};
  long supplied = 0;
  // The present hints are read first, so that the engine's other size hints survive the write.
  XGetWMNormalHints(d, window_, &hints, &supplied);
  if (!(hints.flags & PMinSize) || hints.min_width != minWidth_ || hints.min_height != minHeight_) {
    hints.flags |= PMinSize;
    hints.min_width = minWidth_;
    hints.min_height = minHeight_;
    XSetWMNormalHints(d, window_, &hints);
  }
  // Without a window manager nobody honours the hints, so hold the line ourselves.
  XWindowAttributes attributes;
  // Each side is raised on its own: with a minimum of 640x480, a window of 500x900 becomes
  // 640x900.
  if (XGetWindowAttributes(d, window_, &attributes) && (attributes.width < minWidth_ || attributes.height < minHeight_))
    XResizeWindow(d, window_, std::max(attributes.width, minWidth_), std::max(attributes.height, minHeight_));
  XFlush(d);
  drainLater();
}

int X11WindowGuard::onReadable(int, unsigned, void* self) {
  static_cast<X11WindowGuard*>(self)->processEvents();
  return G_SOURCE_CONTINUE;
}

void X11WindowGuard::processEvents() {
  ::Display* d = display(display_);
  // Enforcing waits until the queue is empty, so a burst of property and geometry events costs one
  // pass.
  bool check = false;
  while (XPending(d)) {
    XEvent event;
    XNextEvent(d, &event);
    // The answers are addressed to the reader's own window, so they must be handed over before the
    // next check drops them as foreign.
    if (draggedFiles_->take(&event)) continue;
    if (event.xany.window != window_) continue;
    observe(&event);
    if (event.type == DestroyNotify) {
      // The end has already been reported by observe(). From here the zero keeps later calls from
      // naming a dead window.
      window_ = 0;
      return;
    }
    if (event.type == PropertyNotify || event.type == ConfigureNotify) check = true;
  }
  if (check && window_) enforce();
  drainLater();
}

void X11WindowGuard::setMinimumSize(int width, int height) {
  minWidth_ = width;
  minHeight_ = height;
  if (window_) enforce();
}

void X11WindowGuard::setIcon(std::vector<unsigned long> icon) {
  icon_ = std::move(icon);
  if (!window_) return;
  enforce();
  XFlush(display(display_));
}

void X11WindowGuard::setTitle(const std::string& title) {
  title_ = title;
  if (window_) enforce();
}

// Without a window the request is dropped, not kept for later as the caption, icon and smallest
// size are.
void X11WindowGuard::setMapped(bool mapped) {
  if (!window_) return;
  ::Display* d = display(display_);
  mapped ? XMapRaised(d, window_) : XUnmapWindow(d, window_);
  XFlush(d);
}

// IsViewable also requires the ancestors to be mapped, so a window inside an unmapped frame counts
// as not mapped.
bool X11WindowGuard::mapped() const {
  XWindowAttributes attributes;
  return window_ && XGetWindowAttributes(display(display_), window_, &attributes) && attributes.map_state == IsViewable;
}

void X11WindowGuard::raise() {
  if (!window_) return;
  ::Display* d = display(display_);
  XRaiseWindow(d, window_);
  // The server refuses focus to a window that is not viewable; ignoreErrors swallows that error.
  XSetInputFocus(d, window_, RevertToParent, CurrentTime);
  XFlush(d);
}

void X11WindowGuard::activate() {
  if (!window_) return;
  ::Display* d = display(display_);
  // The window manager's way, which also brings the window out of its minimized state and to this desktop. The
  // user asked for it by starting the program, so it comes as from a pager (source 2), which focus-stealing
  // prevention lets through.
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window_;
  event.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = 2;
  event.xclient.data.l[1] = CurrentTime;
  // The message goes to the root window with both substructure masks, because that is where a
  // window manager listens for such requests.
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  // Without a window manager nobody answers that message: the window is mapped, raised and focused directly.
  XMapRaised(d, window_);
  XSetInputFocus(d, window_, RevertToParent, CurrentTime);
  XFlush(d);
}

// The callback runs in the middle of event handling, which goes on using this guard afterwards, so
// it must not destroy the guard.
void X11WindowGuard::watch(std::function<void(const WindowChange&)> changed) { changed_ = std::move(changed); }

void X11WindowGuard::observe(const void* raw) {
  const XEvent& event = *static_cast<const XEvent*>(raw);
  // A mere resize arrives here too; noticePosition() stays silent when the position is the same.
  if (event.type == ConfigureNotify) return noticePosition();
  if (event.type == FocusIn || event.type == FocusOut) {
    const XFocusChangeEvent& focus = event.xfocus;
    // A grab (a drag, a menu) borrows the keyboard only for its while; focus moving among the window's own
    // parts leaves it with the window.
    if (focus.mode == NotifyGrab || focus.mode == NotifyUngrab || focus.detail == NotifyInferior) return;
    return noticeFocus(event.type == FocusIn);
  }
  if (event.type == DestroyNotify && changed_) changed_(WindowChange{.kind = WindowChange::Kind::Destroyed});
}

void X11WindowGuard::noticePosition() {
  ::Display* d = display(display_);
  int x = 0, y = 0;
  Window child;
  // Under a window manager the window sits in a frame of its own, so its coordinates are the parent's.
  if (!XTranslateCoordinates(d, window_, DefaultRootWindow(d), 0, 0, &x, &y, &child)) return;
  bool moved = placed_ && (x != x_ || y != y_);
  // Recorded before the callback runs and even when nothing is reported, so the next event is
  // compared with the latest position.
  x_ = x, y_ = y;
  if (moved && changed_) changed_(WindowChange{.kind = WindowChange::Kind::Moved, .x = x, .y = y});
}

void X11WindowGuard::noticeFocus(bool focused) {
  // Events that repeat the known state are dropped, so Focused and Blurred reports alternate.
  if (focused == focused_) return;
  focused_ = focused;
  if (changed_) changed_(WindowChange{.kind = focused ? WindowChange::Kind::Focused : WindowChange::Kind::Blurred});
}

// A round trip may leave events in Xlib's queue, where the connection's file descriptor no longer tells of them.
void X11WindowGuard::drainLater() {
  // QueuedAlready only counts what Xlib holds and reads nothing from the connection. The work is
  // left to an idle callback, at most one at a time, because enforce() calls this from within
  // processEvents() and handling events right here would nest.
  if (idle_ || !XEventsQueued(display(display_), QueuedAlready)) return;
  idle_ = g_idle_add(reinterpret_cast<GSourceFunc>(&X11WindowGuard::onIdle), this);
}

int X11WindowGuard::onIdle(void* self) {
  auto* guard = static_cast<X11WindowGuard*>(self);
  // Cleared first, so that the drainLater() at the end of processEvents() can schedule another
  // pass.
  guard->idle_ = 0;
  guard->processEvents();
  return G_SOURCE_REMOVE;
}

X11WindowGuard::~X11WindowGuard() {
  // These sources hold a bare pointer to this guard, so they are removed before anything they use
  // is freed.
  if (retry_) g_source_remove(retry_);
  if (watch_) g_source_remove(watch_);
  if (idle_) g_source_remove(idle_);
  // Its window of its own goes before the connection does.
  draggedFiles_.reset();
  if (display_) XCloseDisplay(display(display_));
}

ScreenArea X11WindowGuard::workArea() const {
  ::Display* d = display(display_);
  const int screen = DefaultScreen(d);
  ScreenArea area{0, 0, DisplayWidth(d, screen), DisplayHeight(d, screen)};
  // The property lists x, y, width and height for one desktop after another; the first desktop's
  // are used. With a panel of 30 pixels on top of a 1920x1080 screen they read 0, 30, 1920, 1050.
  auto work = fourCardinals(d, RootWindow(d, screen), XInternAtom(d, "_NET_WORKAREA", False));
  // X11 coordinates are 16-bit: anything beyond is not a work area.
  if (work && std::ranges::all_of(*work, [](unsigned long v) { return v <= 0x7FFF; }) && (*work)[2] > 0 &&
      (*work)[3] > 0)
    area = {static_cast<int>((*work)[0]), static_cast<int>((*work)[1]), static_cast<int>((*work)[2]),
            static_cast<int>((*work)[3])};
  return area;
}

}  // namespace palumeno::platform::linuxos
