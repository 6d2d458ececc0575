#include "platform/linux/input_shield.hpp"

#include <gdk/gdkx.h>

#include <map>

namespace palumeno::platform::linuxos {
namespace {

constexpr long pointerEvents =
    ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask;

// How many shields watch each owner's focus: the owner's focus events are asked for by the first and given
// back by the last, so that GDK is not sent events for a window it does not manage.
std::map<Window, int>& focusWatchers() {
  static std::map<Window, int> watchers;
  return watchers;
}

void watchFocus(Display* display, Window owner, bool on) {
  int& count = focusWatchers()[owner];
  count += on ? 1 : -1;
  if ((on && count != 1) || (!on && count != 0)) return;
  if (!on) focusWatchers().erase(owner);
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, owner, &attributes)) return;
  long mask = on ? attributes.your_event_mask | FocusChangeMask : attributes.your_event_mask & ~FocusChangeMask;
  XSelectInput(display, owner, mask);
}

}  // namespace

InputShield::InputShield(GdkDisplay* display, unsigned long owner, std::function<void()> bringForward)
    : display_(display), owner_(owner), bringForward_(std::move(bringForward)) {
  if (!GDK_IS_X11_DISPLAY(display) || !owner) return;
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  // The owner may be gone already (an engine that just ended): then there is nothing to shield.
  gdk_x11_display_error_trap_push(display);
  XSetWindowAttributes attributes{};
  attributes.event_mask = pointerEvents;
  // A child is clipped to its parent: one as large as X allows covers the owner at any size it takes later.
  cover_ = XCreateWindow(x, owner, 0, 0, 32767, 32767, 0, CopyFromParent, InputOnly, CopyFromParent, CWEventMask,
                         &attributes);
  XMapRaised(x, cover_);
  watchFocus(x, owner, true);
  if (gdk_x11_display_error_trap_pop(display) != 0) cover_ = 0;
  gdk_window_add_filter(nullptr, reinterpret_cast<GdkFilterFunc>(&InputShield::filter), this);
}

InputShield::~InputShield() {
  if (!GDK_IS_X11_DISPLAY(display_) || !owner_) return;
  gdk_window_remove_filter(nullptr, reinterpret_cast<GdkFilterFunc>(&InputShield::filter), this);
  Display* x = GDK_DISPLAY_XDISPLAY(display_);
  gdk_x11_display_error_trap_push(display_);
  if (cover_) XDestroyWindow(x, cover_);
  watchFocus(x, owner_, false);
  XFlush(x);
  gdk_x11_display_error_trap_pop_ignored(display_);
}

int InputShield::filter(void* xevent, void*, void* self) {
  auto* shield = static_cast<InputShield*>(self);
  const auto* event = static_cast<const XEvent*>(xevent);
  // Without a cover (the owner was gone) only the owner's focus is watched; some events name no window at all.
  bool onCover = shield->cover_ != 0 && event->xany.window == shield->cover_;
  bool clicked = onCover && event->type == ButtonPress;
  // A focus the owner takes by itself (a window manager's click, a keyboard switch) is handed on; the focus
  // moving inside it (pointer and grab notifications) is not a new one.
  bool focused = event->type == FocusIn && event->xfocus.window == shield->owner_ &&
                 (event->xfocus.detail == NotifyNonlinear || event->xfocus.detail == NotifyAncestor ||
                  event->xfocus.detail == NotifyNonlinearVirtual || event->xfocus.detail == NotifyVirtual);
  if (clicked || focused) shield->bringForward_();
  // What happens on the cover is ours alone, and the owner's focus events were asked for only here.
  bool ours = onCover || (event->xany.window == shield->owner_ && (event->type == FocusIn || event->type == FocusOut));
  return ours ? GDK_FILTER_REMOVE : GDK_FILTER_CONTINUE;
}

}  // namespace palumeno::platform::linuxos
