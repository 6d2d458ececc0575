#pragma once
// Keeps a window of another process (the engine's) from taking input while one of our dialogs is open over it,
// the way an owner window is disabled under its modal dialog: a click on it or focus given to it brings the
// dialog forward instead.
#include <functional>

struct _GdkDisplay;

namespace palumeno::platform::linuxos {

class InputShield {
 public:
  // Covers `owner` (an X window id) until destroyed; `bringForward` is called on a click or focus there.
  InputShield(_GdkDisplay* display, unsigned long owner, std::function<void()> bringForward);
  ~InputShield();
  InputShield(const InputShield&) = delete;
  InputShield& operator=(const InputShield&) = delete;

 private:
  static int filter(void* xevent, void* event, void* self);

  _GdkDisplay* display_;
  unsigned long owner_;
  unsigned long cover_ = 0;  // an input-only child of the owner, above everything the owner draws
  std::function<void()> bringForward_;
};

}  // namespace palumeno::platform::linuxos
