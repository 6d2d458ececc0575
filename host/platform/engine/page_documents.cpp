#include "platform/engine/page_documents.hpp"

#include "platform/engine/session_setup.hpp"

namespace palumeno::platform::engine {

void noteContextCreated(DocumentRegistry& documents, const Json& params, const std::string& sessionId) {
  const Json& context = params.value("context", Json::object());
  const Json& aux = context.value("auxData", Json::object());
  if (aux.value("isDefault", false))
    documents.contextCreated(sessionId, context.value("id", 0), aux.value("frameId", ""), context.value("origin", ""));
  else if (aux.value("type", "") == "isolated" && context.value("name", "") == kHostWorld)
    documents.hostContextCreated(sessionId, context.value("id", 0), aux.value("frameId", ""));
}

std::optional<PageMessage> postedMessage(const DocumentRegistry& documents, const Json& params,
                                         const std::string& sessionId) {
  if (params.value("name", "") != kBindingName) return std::nullopt;
  auto sender = documents.sender(sessionId, params.value("executionContextId", 0));
  if (!sender) return std::nullopt;
  return PageMessage{params.value("payload", ""), sender->sourceUrl, sender->frameId};
}

void evaluateInFrame(DevToolsChannel& channel, const DocumentRegistry& documents, const std::string& pageSession,
                     const std::string& script, const std::string& frameId,
                     std::function<void(Result<std::string>)> done) {
  Json params = {{"expression", script}, {"returnByValue", true}, {"awaitPromise", true}};
  std::string session = pageSession;
  if (!frameId.empty()) {
    const auto* frame = documents.frame(frameId);
    if (!frame) return done(Error{"no such frame"});
    session = frame->sessionId;
    auto context = documents.defaultContext(session, frameId);
    if (!context) return done(Error{"the frame has no document"});
    params["contextId"] = *context;
  }
  channel.send("Runtime.evaluate", std::move(params), session, [done](const DevToolsReply& reply) {
    if (!reply.ok) return done(Error{reply.error});
    if (auto details = reply.result.find("exceptionDetails"); details != reply.result.end()) {
      const Json& exception = details->value("exception", Json::object());
      return done(Error{exception.value("description", details->value("text", std::string("script failed")))});
    }
    const Json& value = reply.result.value("result", Json::object());
    done(value.contains("value") ? value["value"].dump() : std::string("null"));
  });
}

}  // namespace palumeno::platform::engine
