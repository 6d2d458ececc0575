#pragma once
// What the DevTools protocol cannot say about the engine's window, said over X11:
// the fixed caption and the smallest inner size. Its connection also carries the reading of dragged files.
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/linux/window_placement.hpp"
#include "platform/web_view_window.hpp"

namespace palumeno::platform::linuxos {

class X11DraggedFiles;

class X11WindowGuard {
 public:
  // Finds the engine's top-level window by its process id; null without an X display.
  static std::unique_ptr<X11WindowGuard> attach(pid_t enginePid, std::string title, int minWidth, int minHeight);
  ~X11WindowGuard();
  X11WindowGuard(const X11WindowGuard&) = delete;
  X11WindowGuard& operator=(const X11WindowGuard&) = delete;

  unsigned long windowId() const { return window_; }
  void setTitle(const std::string& title);
  void setMapped(bool mapped);
  bool mapped() const;
  void raise();
  // Shown, raised and focused, through the window manager when there is one.
  void activate();
  // The screen's area for windows (panels left out) as the window manager gives it, else the whole screen.
  ScreenArea workArea() const;
  // The smallest outer size, the engine's own frame included.
  void setMinimumSize(int width, int height);
  // The window's icon in the window manager's form: for each size, width, height and its ARGB pixels; kept
  // against the engine's own.
  void setIcon(std::vector<unsigned long> icon);
  // Moves, focus, blur and the window's end, as X11 tells them; sizes come from the engine, which knows its
  // inner area.
  void watch(std::function<void(const WindowChange&)> changed);
  // Reads the file list of the drag now in progress over this guard's connection, which hands it the answers.
  X11DraggedFiles& draggedFiles() { return *draggedFiles_; }

 private:
  X11WindowGuard() = default;
  static int retryFind(void* self);
  bool find();
  void enforce();
  void processEvents();
  static int onReadable(int fd, unsigned condition, void* self);
  void observe(const void* event);
  void noticePosition();
  void noticeFocus(bool focused);
  static int onIdle(void* self);
  void drainLater();

  void* display_ = nullptr;
  unsigned long window_ = 0;
  pid_t pid_ = -1;
  std::string title_;
  std::vector<unsigned long> icon_;
  int minWidth_ = 0, minHeight_ = 0;
  unsigned watch_ = 0;
  unsigned retry_ = 0;
  int attempts_ = 0;

  std::function<void(const WindowChange&)> changed_;
  bool placed_ = false;  // x_, y_ and focused_ hold what was last seen
  int x_ = 0, y_ = 0;
  bool focused_ = false;
  std::unique_ptr<X11DraggedFiles> draggedFiles_;
  unsigned idle_ = 0;
};

}  // namespace palumeno::platform::linuxos
