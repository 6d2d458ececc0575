#include "platform/linux/x11_window_guard.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <optional>
#include <glib-unix.h>
#include <vector>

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
  if (data && count == 1 && format == 32) value = *reinterpret_cast<unsigned long*>(data);
  if (data) XFree(data);
  return value;
}

std::string utf8Property(::Display* d, Window w, Atom property) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::string value;
  if (XGetWindowProperty(d, w, property, 0, 4096, False, AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
      data && format == 8)
    value.assign(reinterpret_cast<char*>(data), count);
  if (data) XFree(data);
  return value;
}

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

std::unique_ptr<X11WindowGuard> X11WindowGuard::attach(pid_t enginePid, std::string title, int minWidth, int minHeight) {
  ::Display* d = XOpenDisplay(nullptr);
  if (!d) return nullptr;
  XSetErrorHandler(ignoreErrors);
  auto guard = std::unique_ptr<X11WindowGuard>(new X11WindowGuard());
  guard->display_ = d;
  guard->pid_ = enginePid;
  guard->title_ = std::move(title);
  guard->minWidth_ = minWidth;
  guard->minHeight_ = minHeight;
  guard->watch_ = g_unix_fd_add(ConnectionNumber(d), G_IO_IN, reinterpret_cast<GUnixFDSourceFunc>(&X11WindowGuard::onReadable), guard.get());
  // The engine maps its window a little after it reports it.
  if (!guard->find()) guard->retry_ = g_timeout_add(50, reinterpret_cast<GSourceFunc>(&X11WindowGuard::retryFind), guard.get());
  return guard;
}

int X11WindowGuard::retryFind(void* self) {
  auto* guard = static_cast<X11WindowGuard*>(self);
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
    if (cardinalProperty(d, w, pidAtom) != static_cast<unsigned long>(pid_)) continue;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(d, w, &attributes) || attributes.map_state != IsViewable) continue;
    long area = static_cast<long>(attributes.width) * attributes.height;
    if (area > bestArea) best = w, bestArea = area;
  }
  if (!best) return false;
  window_ = best;
  XSelectInput(d, window_, StructureNotifyMask | PropertyChangeMask);
  enforce();
  return true;
}

void X11WindowGuard::enforce() {
  ::Display* d = display(display_);
  Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
  Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  // The engine names its window after the page; the caption is the host's.
  if (utf8Property(d, window_, netName) != title_)
    XChangeProperty(d, window_, netName, utf8, 8, PropModeReplace, reinterpret_cast<const unsigned char*>(title_.data()),
                    static_cast<int>(title_.size()));
  if (utf8Property(d, window_, XA_WM_NAME) != title_)
    XChangeProperty(d, window_, XA_WM_NAME, utf8, 8, PropModeReplace, reinterpret_cast<const unsigned char*>(title_.data()),
                    static_cast<int>(title_.size()));

  XSizeHints hints{};
  long supplied = 0;
  XGetWMNormalHints(d, window_, &hints, &supplied);
  if (!(hints.flags & PMinSize) || hints.min_width != minWidth_ || hints.min_height != minHeight_) {
    hints.flags |= PMinSize;
    hints.min_width = minWidth_;
    hints.min_height = minHeight_;
    XSetWMNormalHints(d, window_, &hints);
  }
  // Without a window manager nobody honours the hints, so hold the line ourselves.
  XWindowAttributes attributes;
  if (XGetWindowAttributes(d, window_, &attributes) && (attributes.width < minWidth_ || attributes.height < minHeight_))
    XResizeWindow(d, window_, std::max(attributes.width, minWidth_), std::max(attributes.height, minHeight_));
  XFlush(d);
}

int X11WindowGuard::onReadable(int, unsigned, void* self) {
  static_cast<X11WindowGuard*>(self)->processEvents();
  return G_SOURCE_CONTINUE;
}

void X11WindowGuard::processEvents() {
  ::Display* d = display(display_);
  bool check = false;
  while (XPending(d)) {
    XEvent event;
    XNextEvent(d, &event);
    if (event.xany.window != window_) continue;
    if (event.type == DestroyNotify) {
      window_ = 0;
      return;
    }
    if (event.type == PropertyNotify || event.type == ConfigureNotify) check = true;
  }
  if (check && window_) enforce();
}

void X11WindowGuard::setMinimumSize(int width, int height) {
  minWidth_ = width;
  minHeight_ = height;
  if (window_) enforce();
}

X11WindowGuard::~X11WindowGuard() {
  if (retry_) g_source_remove(retry_);
  if (watch_) g_source_remove(watch_);
  if (display_) XCloseDisplay(display(display_));
}

}  // namespace palumeno::platform::linuxos
