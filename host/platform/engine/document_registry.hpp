#pragma once
// What the host knows of the documents in the window: the engine's sessions, the frames and the execution
// contexts their documents run in. Bookkeeping only: it hears of the engine's events and answers lookups.
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/web_view_window.hpp"

namespace palumeno::platform::engine {

class DocumentRegistry {
 public:
  struct Session {
    std::string targetId;
    std::string type;
  };
  struct Frame {
    std::string parentId;
    std::string url;
    std::string sessionId;  // the session whose renderer runs the frame
  };
  // Whom a posted text is credited to.
  struct Sender {
    std::string sourceUrl;
    std::string frameId;
  };

  // The window's page came as a session of its own.
  void pageAttached(const std::string& sessionId, const std::string& targetId);
  // A frame that runs in a process of its own came as a session of its own.
  void frameAttached(const std::string& sessionId, const std::string& frameId);
  // The session is gone, and every context that ran in it; its frames stay until they are navigated or removed.
  void sessionGone(const std::string& sessionId);
  const Session* session(const std::string& sessionId) const;
  std::vector<std::string> sessionIds() const;

  void frameNavigated(const std::string& frameId, Frame frame);
  void navigatedWithinDocument(const std::string& frameId, const std::string& url);
  void forgetFrame(const std::string& frameId);
  const Frame* frame(const std::string& frameId) const;
  // Every frame but the one named, e.g. all that a new top document replaces.
  std::vector<std::string> framesOtherThan(const std::string& frameId) const;
  std::vector<FrameInfo> frames() const;

  // A page's main world came to be in a frame, for a document of that origin.
  void contextCreated(const std::string& sessionId, int contextId, const std::string& frameId,
                      const std::string& origin);
  // The host's own world came to be in a frame.
  void hostContextCreated(const std::string& sessionId, int contextId, const std::string& frameId);
  void contextDestroyed(const std::string& sessionId, int contextId);
  void contextsCleared(const std::string& sessionId);
  // The main world's context of a frame's document on that session, if the frame has one.
  std::optional<int> defaultContext(const std::string& sessionId, const std::string& frameId) const;
  // The host's own world in a frame's newest document on that session, if it has one.
  std::optional<int> hostContext(const std::string& sessionId, const std::string& frameId) const;
  // The frame of a context of the host's own world; none for a page's context.
  std::optional<std::string> hostFrame(const std::string& sessionId, int contextId) const;
  // Who sent a text from a page's main world; none when the sender cannot be placed.
  std::optional<Sender> sender(const std::string& sessionId, int contextId) const;

 private:
  using ContextKey = std::pair<std::string, int>;  // (session, execution context id)

  std::map<std::string, Session> sessions_;
  std::map<std::string, Frame> frames_;
  // Context -> frame id, main worlds only.
  std::map<ContextKey, std::string> contexts_;
  // The origin each page context was created for: a call is credited to the document that sent it, never to a
  // later one of its frame.
  std::map<ContextKey, std::string> contextOrigins_;
  // Context -> frame id, the host's own world only.
  std::map<ContextKey, std::string> hostContexts_;
};

}  // namespace palumeno::platform::engine
