#pragma once
// What the DevTools protocol cannot say about the engine's window, said over X11:
// the fixed caption and the smallest inner size.
#include <memory>
#include <string>
#include <sys/types.h>


namespace palumeno::platform::linuxos {

class X11WindowGuard {
 public:
  // Finds the engine's top-level window by its process id; null without an X display.
  static std::unique_ptr<X11WindowGuard> attach( pid_t enginePid, std::string title, int minWidth,
                                                int minHeight);
  ~X11WindowGuard();
  X11WindowGuard(const X11WindowGuard&) = delete;
  X11WindowGuard& operator=(const X11WindowGuard&) = delete;

  unsigned long windowId() const { return window_; }
  // The smallest outer size, the engine's own frame included.
  void setMinimumSize(int width, int height);

 private:
  X11WindowGuard() = default;
  static int retryFind(void* self);
  bool find();
  void enforce();
  void processEvents();
  static int onReadable(int fd, unsigned condition, void* self);

  void* display_ = nullptr;
  unsigned long window_ = 0;
  pid_t pid_ = -1;
  std::string title_;
  int minWidth_ = 0, minHeight_ = 0;
  unsigned watch_ = 0;
  unsigned retry_ = 0;
  int attempts_ = 0;
};

}  // namespace palumeno::platform::linuxos
