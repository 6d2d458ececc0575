#pragma once
// A DevTools channel that records what the host sends and answers every command at once with success.
#include <string>
#include <vector>

#include "platform/engine/devtools_channel.hpp"

namespace palumeno::platform::engine {

struct Sent {
  std::string method, sessionId;
  Json params;
};

class RecordingChannel final : public DevToolsChannel {
 public:
  void send(const std::string& method, Json params, const std::string& sessionId, ReplyHandler onReply) override {
    sent.push_back({method, sessionId, std::move(params)});
    DevToolsReply reply;
    reply.ok = true;
    if (onReply) onReply(reply);
  }
  bool closed() const override { return false; }
  void abandon(const std::string& sessionId) override { abandoned.push_back(sessionId); }
  std::vector<Sent> sent;
  std::vector<std::string> abandoned;
};

}  // namespace palumeno::platform::engine
