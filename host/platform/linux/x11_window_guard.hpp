#pragma once
// What the DevTools protocol cannot say about the engine's window, said over X11:
// the fixed caption and the smallest inner size.
#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/linux/window_placement.hpp"
#include "platform/web_view_window.hpp"

namespace palumeno::platform::linuxos {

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
  // The full paths of the files that the drag now in progress carries, as its source lists them (its
  // text/uri-list); none when no drag is on or the source does not answer within a second.
  void readDraggedFiles(std::function<void(std::vector<std::string>)> done);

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
  void onDraggedFiles(const void* selectionEvent);
  void finishFileRead(std::vector<std::string> paths);
  static int onFileReadTimeout(void* self);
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
  unsigned long requestor_ = 0;  // a window of our own that receives the dragged file list
  std::vector<std::function<void(std::vector<std::string>)>> fileReaders_;
  unsigned fileReadTimer_ = 0;
  unsigned idle_ = 0;
};

}  // namespace palumeno::platform::linuxos
