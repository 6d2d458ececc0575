#pragma once
// The file list of the drag now in progress, asked of its source over X11 (its text/uri-list). The engine tells
// the page that files are dragged but not which; the source tells any client that asks.
#include <functional>
#include <string>
#include <vector>

namespace palumeno::platform::linuxos {

class X11DraggedFiles {
 public:
  // `display` is the connection of the window guard, which reads its events and hands the answers here;
  // `drainLater` asks it to read events that a round trip left waiting in Xlib's queue.
  X11DraggedFiles(void* display, std::function<void()> drainLater);
  ~X11DraggedFiles();
  X11DraggedFiles(const X11DraggedFiles&) = delete;
  X11DraggedFiles& operator=(const X11DraggedFiles&) = delete;

  // The full paths of the files that the drag now in progress carries, as its source lists them; none when no
  // drag is on or the source does not answer within a second.
  void read(std::function<void(std::vector<std::string>)> done);
  // Takes the source's answer (a SelectionNotify for the window of our own that asked); false for any other event.
  bool take(const void* event);

 private:
  void onAnswer(const void* selectionEvent);
  void finish(std::vector<std::string> paths);
  static int onTimeout(void* self);

  void* display_;
  std::function<void()> drainLater_;
  unsigned long requestor_ = 0;  // a window of our own that receives the dragged file list
  std::vector<std::function<void(std::vector<std::string>)>> readers_;
  unsigned timer_ = 0;
};

}  // namespace palumeno::platform::linuxos
