#include "platform/engine/document_registry.hpp"

#include "support/url.hpp"

namespace palumeno::platform::engine {

void DocumentRegistry::pageAttached(const std::string& sessionId, const std::string& targetId) {
  sessions_[sessionId] = Session{targetId, "page"};
}

void DocumentRegistry::frameAttached(const std::string& sessionId, const std::string& frameId) {
  sessions_[sessionId] = Session{frameId, "iframe"};
  frames_[frameId].sessionId = sessionId;
}

void DocumentRegistry::sessionGone(const std::string& sessionId) {
  sessions_.erase(sessionId);
  contextsCleared(sessionId);
}

const DocumentRegistry::Session* DocumentRegistry::session(const std::string& sessionId) const {
  auto it = sessions_.find(sessionId);
  return it == sessions_.end() ? nullptr : &it->second;
}

std::vector<std::string> DocumentRegistry::sessionIds() const {
  std::vector<std::string> ids;
  for (const auto& [id, session] : sessions_) ids.push_back(id);
  return ids;
}

void DocumentRegistry::frameNavigated(const std::string& frameId, Frame frame) { frames_[frameId] = std::move(frame); }

void DocumentRegistry::navigatedWithinDocument(const std::string& frameId, const std::string& url) {
  if (auto it = frames_.find(frameId); it != frames_.end()) it->second.url = url;
}

void DocumentRegistry::forgetFrame(const std::string& frameId) { frames_.erase(frameId); }

const DocumentRegistry::Frame* DocumentRegistry::frame(const std::string& frameId) const {
  auto it = frames_.find(frameId);
  return it == frames_.end() ? nullptr : &it->second;
}

std::vector<std::string> DocumentRegistry::framesOtherThan(const std::string& frameId) const {
  std::vector<std::string> others;
  for (const auto& [id, known] : frames_)
    if (id != frameId) others.push_back(id);
  return others;
}

std::vector<FrameInfo> DocumentRegistry::frames() const {
  std::vector<FrameInfo> result;
  for (const auto& [id, frame] : frames_) result.push_back(FrameInfo{id, frame.parentId, frame.url});
  return result;
}

void DocumentRegistry::contextCreated(const std::string& sessionId, int contextId, const std::string& frameId,
                                      const std::string& origin) {
  contexts_[{sessionId, contextId}] = frameId;
  contextOrigins_[{sessionId, contextId}] = origin;
}

void DocumentRegistry::hostContextCreated(const std::string& sessionId, int contextId, const std::string& frameId) {
  hostContexts_[{sessionId, contextId}] = frameId;
}

void DocumentRegistry::contextDestroyed(const std::string& sessionId, int contextId) {
  contexts_.erase({sessionId, contextId});
  contextOrigins_.erase({sessionId, contextId});
  hostContexts_.erase({sessionId, contextId});
}

void DocumentRegistry::contextsCleared(const std::string& sessionId) {
  auto ofSession = [&](const auto& entry) { return entry.first.first == sessionId; };
  std::erase_if(contexts_, ofSession);
  std::erase_if(contextOrigins_, ofSession);
  std::erase_if(hostContexts_, ofSession);
}

std::optional<int> DocumentRegistry::defaultContext(const std::string& sessionId, const std::string& frameId) const {
  for (const auto& [key, frame] : contexts_)
    if (key.first == sessionId && frame == frameId) return key.second;
  return std::nullopt;
}

std::optional<int> DocumentRegistry::hostContext(const std::string& sessionId, const std::string& frameId) const {
  std::optional<int> newest;
  for (const auto& [key, frame] : hostContexts_)
    if (key.first == sessionId && frame == frameId && (!newest || key.second > *newest)) newest = key.second;
  return newest;
}

std::optional<std::string> DocumentRegistry::hostFrame(const std::string& sessionId, int contextId) const {
  auto it = hostContexts_.find({sessionId, contextId});
  if (it == hostContexts_.end()) return std::nullopt;
  return it->second;
}

std::optional<DocumentRegistry::Sender> DocumentRegistry::sender(const std::string& sessionId, int contextId) const {
  auto context = contexts_.find({sessionId, contextId});
  // A sender we cannot place is not believed.
  if (context == contexts_.end()) return std::nullopt;
  auto frame = frames_.find(context->second);
  if (frame == frames_.end()) return std::nullopt;
  // The frame may already show a later document than the one that called: an address of another origin than
  // the caller's own never counts for it; the call is then credited to the caller's origin alone.
  std::string source = frame->second.url;
  auto origin = contextOrigins_.find(context->first);
  std::string callerOrigin = origin == contextOrigins_.end() ? "null" : origin->second;
  auto url = parseUrl(source);
  if (url && url->origin() != "null" && url->origin() != callerOrigin)
    source = callerOrigin == "null" ? std::string("null") : callerOrigin + "/";
  return Sender{source, context->second};
}

}  // namespace palumeno::platform::engine
