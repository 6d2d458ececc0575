#pragma once
// The protocol over the engine's pipe: NUL-terminated JSON, commands on one fd, replies and events on the other.
// Lives on the main thread's GLib loop.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/devtools_messages.hpp"
#include "platform/linux/engine_protocol.hpp"
#include "platform/main_thread.hpp"

namespace palumeno::platform::linuxos {

class DevToolsConnection final : public DevToolsChannel {
 public:
  // Takes ownership of both fds. A message over `maxMessage` bytes (or over the smaller cap of its kind, see
  // DevToolsMessages::capFor) is read through without being kept.
  DevToolsConnection(int writeFd, int readFd, EventHandler onEvent, std::function<void()> onClosed,
                     std::size_t maxMessage = engine::kMaxMessage);
  ~DevToolsConnection() override;
  DevToolsConnection(const DevToolsConnection&) = delete;
  DevToolsConnection& operator=(const DevToolsConnection&) = delete;

  void send(const std::string& method, Json params = Json::object(), const std::string& sessionId = {},
            ReplyHandler onReply = nullptr) override;
  bool closed() const override { return closed_; }
  void abandon(const std::string& sessionId) override;
  // The memory held for the message being read and for the next one.
  std::size_t heldBytes() const { return inbox_.capacity() + skipped_.head.capacity() + skipped_.tail.capacity(); }

 private:
  static int onReadable(int fd, unsigned condition, void* self);
  static int onWritable(int fd, unsigned condition, void* self);
  void readAvailable();
  // Takes the bytes of a message up to (not including) its end, and its end when `ends`.
  void take(std::string_view bytes, bool ends);
  void skip(std::string_view bytes);
  void endMessage();
  void writeQueued();
  void shutDown();

  int writeFd_;
  int readFd_;
  unsigned readWatch_ = 0;
  unsigned writeWatch_ = 0;
  engine::DevToolsMessages messages_;
  std::function<void()> onClosed_;
  // The message being read, while it stays within its cap.
  std::string inbox_;
  std::optional<std::size_t> cap_;  // the cap of the message being read, once its head names its kind
  // The message being read through, over its cap: its size, first and last bytes.
  struct Skipped {
    bool active = false;
    bool quietly = false;
    std::size_t size = 0;
    std::string head, tail;
  } skipped_;
  // A message this large leaves its memory to the system once it is done with.
  static constexpr std::size_t kLargeMessage = 1u << 20;
  std::string outbox_;
  std::size_t outboxSent_ = 0;
  bool closed_ = false;
  MainThreadAffinity mainThread_;
};

}  // namespace palumeno::platform::linuxos
