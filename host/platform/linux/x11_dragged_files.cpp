/*
 * Asks the owner of the XdndSelection for its text/uri-list and turns the reply into local paths.
 * read() queues its callback and starts one conversion; the answer comes later as a
 * SelectionNotify passed to take(), or the timer fires instead. Both ways end in finish(), which
 * empties the queue, so the next read() starts a new request.
 */
#include "platform/linux/x11_dragged_files.hpp"

#include <X11/Xlib.h>
#include <glib.h>
#include <utility>

namespace palumeno::platform::linuxos {
namespace {

::Display* display(void* d) { return static_cast<::Display*>(d); }

}  // namespace

X11DraggedFiles::X11DraggedFiles(void* display, std::function<void()> drainLater)
    : display_(display), drainLater_(std::move(drainLater)) {}

// Readers still waiting are dropped without being called. The display must still be open here.
X11DraggedFiles::~X11DraggedFiles() {
  if (timer_) g_source_remove(timer_);
  if (requestor_) XDestroyWindow(display(display_), requestor_);
}

void X11DraggedFiles::read(std::function<void(std::vector<std::string>)> done) {
  readers_.push_back(std::move(done));
  // One answer serves every caller that asked while it was on its way.
  if (readers_.size() > 1) return;
  ::Display* d = display(display_);
  Atom selection = XInternAtom(d, "XdndSelection", False);
  // Without an owner there is nobody to ask, and the callback runs before read() returns.
  if (XGetSelectionOwner(d, selection) == None) return finish({});
  if (!requestor_) requestor_ = XCreateSimpleWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, 0, 0);
  XConvertSelection(d, selection, XInternAtom(d, "text/uri-list", False),
                    XInternAtom(d, "PALUMENO_DRAGGED_FILES", False), requestor_, CurrentTime);
  XFlush(d);
  timer_ = g_timeout_add(1000, reinterpret_cast<GSourceFunc>(&X11DraggedFiles::onTimeout), this);
  drainLater_();
}

bool X11DraggedFiles::take(const void* raw) {
  const XEvent& event = *static_cast<const XEvent*>(raw);
  if (!requestor_ || event.type != SelectionNotify || event.xselection.requestor != requestor_) return false;
  onAnswer(raw);
  return true;
}

void X11DraggedFiles::onAnswer(const void* raw) {
  const XSelectionEvent& event = static_cast<const XEvent*>(raw)->xselection;
  // With no reader left, as after a timeout, a late answer is dropped.
  if (readers_.empty()) return;
  std::vector<std::string> paths;
  // None is the source's refusal: the readers get an empty list at once.
  if (event.property != None) {
    ::Display* d = display(display_);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    // A list too long for one property would come in pieces (INCR); no drag of files comes near that.
    if (XGetWindowProperty(d, requestor_, event.property, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count,
                           &after, &data) == Success &&
        data && format == 8 && type != XInternAtom(d, "INCR", False)) {
      std::string list(reinterpret_cast<char*>(data), count);
      std::size_t start = 0;
      while (start < list.size()) {
        std::size_t end = list.find('\n', start);
        if (end == std::string::npos) end = list.size();
        std::string line = list.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.front() == '#') continue;
        // Only file: addresses name files; anything else the source offers is not one.
        if (gchar* path = g_filename_from_uri(line.c_str(), nullptr, nullptr)) {
          paths.emplace_back(path);
          g_free(path);
        }
      }
    }
    if (data) XFree(data);
  }
  finish(std::move(paths));
}

int X11DraggedFiles::onTimeout(void* self) {
  auto* files = static_cast<X11DraggedFiles*>(self);
  // The return value removes this source, so its id is cleared first; finish() would otherwise
  // remove it a second time.
  files->timer_ = 0;
  files->finish({});
  return G_SOURCE_REMOVE;
}

void X11DraggedFiles::finish(std::vector<std::string> paths) {
  if (timer_) g_source_remove(timer_);
  timer_ = 0;
  // The queue is moved out before the calls, so a reader may call read() again and start a fresh
  // request.
  auto readers = std::move(readers_);
  readers_.clear();
  for (auto& reader : readers) reader(paths);
}

}  // namespace palumeno::platform::linuxos
