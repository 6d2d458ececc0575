#pragma once
// What every window makes of the engine's protocol for the documents it shows, whichever channel carries it: the
// frames and execution contexts the engine reports, the requests it pauses for the private schemes, the texts
// pages post, the top document's load, a top document that is not the shell page, and the framed service's start
// document.
#include <functional>
#include <optional>
#include <string>

#include "platform/engine/devtools_channel.hpp"
#include "platform/engine/document_registry.hpp"
#include "platform/engine/page_target.hpp"
#include "platform/engine/scheme_interception.hpp"
#include "platform/engine/start_document_watch.hpp"
#include "platform/web_view_window.hpp"
#include "support/result.hpp"

namespace palumeno::platform::engine {

class PageDocuments {
 public:
  struct Wiring {
    // Whether the host has sent the top document to the shell page yet; before that, it shows a placeholder.
    std::function<bool()> started;
    // A frame committed a new document (before the registry hears of it).
    std::function<void(const std::string& frameId)> navigated;
    // A report of the host's own world in a document the registry knows, read as a JSON object; the frame is
    // the document's, on `sessionId`.
    std::function<void(const Json& report, const std::string& frameId, const std::string& sessionId, int contextId)>
        hostReport;
  };
  PageDocuments(EventLoop& loop, DevToolsChannel& channel, DocumentRegistry& documents, SchemeInterception& schemes,
                const PageTarget& page, const WebViewSpec& webView, const WindowEvents& events, Wiring wiring);

  // Handles an event of the documents and answers true; false for every other event.
  bool onEvent(const std::string& method, Json& params, const std::string& sessionId);
  // A frame and what the host kept for it, once the frame is gone.
  void forgetFrame(const std::string& frameId);

 private:
  void onFrameNavigated(const Json& frame, const std::string& sessionId);
  void onBindingCalled(Json& params, const std::string& sessionId);
  void onLoaded(const std::string& sessionId);
  void onRequestPaused(Json& params, const std::string& sessionId);

  DocumentRegistry& documents_;
  SchemeInterception& schemes_;
  const PageTarget& page_;
  const WindowEvents& events_;
  Wiring wiring_;
  StartDocumentWatch startDocument_;
};

// Runs a script in a frame's page world (the top document's when frameId is empty, on `pageSession`) and hands
// back its value as JSON text, or the exception's description.
void evaluateInFrame(DevToolsChannel& channel, const DocumentRegistry& documents, const std::string& pageSession,
                     const std::string& script, const std::string& frameId,
                     std::function<void(Result<std::string>)> done);

// Runs a script in the host's own world of a frame and hands back its value; none when the frame has no such world
// or the script failed.
void askHostWorld(DevToolsChannel& channel, const DocumentRegistry& documents, const std::string& frameId,
                  const std::string& script, std::function<void(const Json*)> done);

}  // namespace palumeno::platform::engine
