#pragma once
// The protocol over the engine's pipe: NUL-terminated JSON, commands on one fd, replies and events on the other.
// Lives on the main thread's GLib loop.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/devtools_messages.hpp"
#include "platform/engine/message_intake.hpp"
#include "platform/linux/engine_protocol.hpp"
#include "platform/main_thread.hpp"

namespace palumeno::platform::linuxos {

class DevToolsConnection final : public DevToolsChannel {
 public:
  // Takes ownership of both fds. A message over `maxMessage` bytes (or over the smaller cap of its kind, see
  // DevToolsMessages::capFor) is read through without being kept, and so is a page's text over `maxText`.
  DevToolsConnection(int writeFd, int readFd, EventHandler onEvent, std::function<void()> onClosed,
                     std::size_t maxMessage = engine::kMaxMessage, std::size_t maxText = engine::kMaxPageText);
  ~DevToolsConnection() override;
  DevToolsConnection(const DevToolsConnection&) = delete;
  DevToolsConnection& operator=(const DevToolsConnection&) = delete;

  void send(const std::string& method, Json params = Json::object(), const std::string& sessionId = {},
            ReplyHandler onReply = nullptr) override;
  bool closed() const override { return closed_; }
  void abandon(const std::string& sessionId) override;
  // The memory held for the message being read and for the next one.
  std::size_t heldBytes() const { return intake_.heldBytes(); }

 private:
  static int onReadable(int fd, unsigned condition, void* self);
  static int onWritable(int fd, unsigned condition, void* self);
  void readAvailable();
  void writeQueued();
  void shutDown();

  int writeFd_;
  int readFd_;
  unsigned readWatch_ = 0;
  unsigned writeWatch_ = 0;
  engine::DevToolsMessages messages_;
  std::function<void()> onClosed_;
  engine::MessageIntake intake_;
  bool reading_ = false;  // part of a message has arrived
  std::string outbox_;
  std::size_t outboxSent_ = 0;
  bool closed_ = false;
  MainThreadAffinity mainThread_;
};

}  // namespace palumeno::platform::linuxos
