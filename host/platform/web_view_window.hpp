#pragma once
// A window whose whole content is a web view, in the host's words rather than an engine's.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/window_spec.hpp"
#include "platform/dialogs.hpp"
#include "support/http.hpp"
#include "support/result.hpp"

namespace palumeno::platform {

// Completes an intercepted request; callable once, from any thread.
using Responder = std::function<void(HttpResponse)>;
// Receives a request to a private scheme, its URL in the internal form <scheme>://localhost/<path>, and the
// id of the frame that made it.
using SchemeHandler = std::function<void(HttpRequest, const std::string& frameId, Responder)>;

struct PrivateScheme {
  std::string name;
  SchemeHandler handler;
};

// The function through which page scripts post a text to the host: present in the main world
// of every document of every frame.
inline constexpr char kHostPostFunction[] = "__palumenoHostPost";

// The longest text a page hands the host in one piece, decoded: a posted text or a request's body. A longer one
// reaches the host empty, with its size (PageMessage::tooLarge, HttpRequest::bodyTooLarge).
inline constexpr std::size_t kMaxPageText = 32u << 20;

// A text posted by a page over the native message channel, with the URL of the
// document that posted it as the engine reports it.
struct PageMessage {
  std::string text;
  std::string sourceUrl;
  std::string frameId;
  // The size of a text too long for the host to keep, which then arrives empty.
  std::size_t tooLarge = 0;
};

struct FrameInfo {
  std::string id;
  std::string parentId;  // empty for the top document
  std::string url;
};

// Browser permissions (camera, clipboard, ...) that documents of one origin hold, framed by a top document of
// another, without being asked.
struct PermissionGrant {
  std::string topOrigin;
  std::string framedOrigin;
  std::vector<std::string> names;
};

struct WebViewSpec {
  std::filesystem::path profileDir;
  // Each a text of one or more switches separated by spaces, as the configuration writes them.
  std::vector<std::string> engineSwitches;
  std::vector<PrivateScheme> schemes;
  // Run at the creation of every document in every frame, in this order, before the page's own scripts.
  std::vector<std::string> documentScripts;
  // The same, in a world of the host's own that page scripts cannot reach.
  std::vector<std::string> isolatedScripts;
  // The page that the window loads once it is set up (web view form, e.g. http://app.localhost/).
  std::string startUrl;
  // The window's icon as a PNG file's bytes; none leaves the engine's own.
  std::string iconPng;
  // Whether developer tools may open for the web view (in a window of their own).
  bool devTools = false;
  // Every permission request that no grant covers is refused without asking: the engine never shows its prompt.
  std::vector<PermissionGrant> permissionGrants;
  // Origins whose framed documents may keep their renderer busy for long (a long report, a slow synchronous
  // call): when one stops answering it is reported as busy and left to finish, not ended at once.
  std::vector<std::string> patientOrigins;
  // The framed service's start document (https://<service>/app): a load of it that the service fails is reported.
  std::string serviceStartUrl;
  // How long the service may take to begin its answer to the start document before it counts as not answering.
  std::chrono::milliseconds serviceAnswerPatience{20000};
};

// A load of the framed service's start document that the service failed: it answered with a status that says
// it cannot serve now (5xx, 408, 429), with a document that holds nothing, or not at all.
struct ServiceFault {
  enum class Kind { Status, Empty, NoAnswer } kind = Kind::Status;
  int status = 0;  // the answer's status; none for NoAnswer
  // When the service asked to be tried again (Retry-After), within the host's bounds.
  std::optional<std::chrono::seconds> retryAfter;
};

// A drag that carries files, over the web view. When the window takes drops over, the host sees such drags
// instead of the pages: no page's own drag and drop handlers run for them.
struct FileDrag {
  enum class Kind { Enter, Over, Drop, Leave } kind = Kind::Enter;
  // The files' full paths, in the order the drag source lists them; for Enter and Drop.
  std::vector<std::string> paths;
  // The pointer, in physical pixels from the top-left corner of the web view's client area; for Enter, Over
  // and Drop.
  int x = 0, y = 0;
};

// A change of the window, as the window system or the engine reports it. A platform reports the kinds it can
// tell. CloseRequested comes when the cashier or the window manager asks to close; the window then closes.
struct WindowChange {
  enum class Kind { Resized, Moved, Focused, Blurred, CloseRequested, Destroyed, ScaleChanged, ThemeChanged };
  Kind kind = Kind::Resized;
  int x = 0, y = 0;           // Moved: the window's outer top-left corner on the screen, physical pixels
  int width = 0, height = 0;  // Resized, ScaleChanged: the inner size, physical pixels
  double scaleFactor = 1.0;   // ScaleChanged
  bool dark = false;          // ThemeChanged: the theme now in force
};

struct WindowEvents {
  std::function<void(const PageMessage&)> message;
  // The shell page became the window's top document: the engine is up, whatever its frames still load. From here
  // on an engine's end is a failure of a running till, not of its start.
  std::function<void()> shown;
  // The top document fired its load event.
  std::function<void(const std::string& url)> loaded;
  // A frame of the top document got no answer at all from the server of its address (name not resolved,
  // connection refused or reset, TLS failure, time-out) and shows the engine's error page instead. An HTTP
  // answer, error statuses included, is an answer.
  std::function<void(const std::string& url)> frameUnreachable;
  // The framed service failed a load of its start document; later, a load of it holds something again.
  std::function<void(const ServiceFault&)> serviceFault;
  std::function<void()> serviceStarted;
  // A framed document of a patient origin stopped answering. It is started again when the host says so, or
  // when it has given no answer for the platform's grace period.
  std::function<void(const std::string& frameId)> frameBusy;
  // A busy frame is not busy any more: its document answered again, or it was started again.
  std::function<void(const std::string& frameId)> frameAnswering;
  // A frame was removed from its document, with everything its documents left behind.
  std::function<void(const std::string& frameId)> frameGone;
  // The user closed the window.
  std::function<void()> closed;
  // The engine died, hung or could not be set up: the host cannot go on.
  std::function<void(const std::string& reason)> failed;
  // File drags over the web view, when the window takes drops over; in order, Enter first.
  std::function<void(const FileDrag&)> fileDrag;
  // Changes of the window, each reported once as it happens (not its state at start).
  std::function<void(const WindowChange&)> windowChanged;
};

struct WindowRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// The window as the window system reports it.
struct WindowStatus {
  WindowRect inner, outer, screen;
  double scaleFactor = 1.0;
  bool visible = true, focused = false, maximized = false, minimized = false, fullscreen = false;
  bool dark = false;
};

// BringToFront: out of the minimized state if need be, raised above other windows and given the focus.
enum class WindowAction { Show, Hide, Minimize, Maximize, Unmaximize, Focus, BringToFront, ToggleDevTools };

// What the user chose for the busy frames: to give them a whole grace period more, or to start them again now.
enum class BusyFrameChoice { KeepWaiting, Reload };

class WebViewWindow {
 public:
  virtual ~WebViewWindow() = default;
  // Runs a script in a frame's main world (the top document when frameId is empty) and
  // hands back its value as JSON text, or the exception's description.
  virtual void evaluate(const std::string& script, const std::string& frameId,
                        std::function<void(Result<std::string>)> done) = 0;
  virtual std::vector<FrameInfo> frames() const = 0;
  // Ends the web view and its window; no events follow.
  virtual void close() = 0;
  virtual void status(std::function<void(Result<WindowStatus>)> done) = 0;
  virtual void perform(WindowAction action, std::function<void(Result<Unit>)> done) = 0;
  // Applies to every frame that is busy now (see WindowEvents::frameBusy); none is, nothing happens.
  virtual void answerBusyFrames(BusyFrameChoice choice) = 0;
  // The caption; the pages' own titles never replace it.
  virtual void setTitle(const std::string& title) = 0;
  // The window system's handle of the window (an X window id), for dialogs that are to be modal to it; 0 while
  // it has none.
  virtual std::uintptr_t nativeHandle() const { return 0; }
};

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;
  // False when no web engine is installed on this machine.
  virtual bool engineInstalled() const = 0;
  // What to tell the user when engineInstalled() is false.
  virtual MessageDialogSpec missingEngineNotice() const = 0;
  // Opens the window at once; set-up goes on in the background and reports through events.
  virtual Result<std::unique_ptr<WebViewWindow>> createWindow(const WindowSpec& window, WebViewSpec webView,
                                                              WindowEvents events) = 0;
};

}  // namespace palumeno::platform
