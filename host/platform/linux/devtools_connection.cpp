#include "platform/linux/devtools_connection.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>

#include <fcntl.h>
#include <glib-unix.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace palumeno::platform::linuxos {

namespace {

// Gives the heap's free memory back to the system after a large message: the pages it used would otherwise stay
// with the process.
void returnFreeMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

// Large blocks (a message, the texts and bodies read from it, on whatever thread they end) come straight from
// the system and go straight back when freed. Left to itself, glibc raises that threshold to the size of the
// first large block freed, and keeps every later block up to 32 MiB in a heap that rarely shrinks.
void largeBlocksGoBack() {
#if defined(__GLIBC__)
  static const bool once = [] {
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    return true;
  }();
  (void)once;
#endif
}

}  // namespace

DevToolsConnection::DevToolsConnection(int writeFd, int readFd, EventHandler onEvent, std::function<void()> onClosed,
                                       std::size_t maxMessage)
    : writeFd_(writeFd), readFd_(readFd), messages_(std::move(onEvent), maxMessage), onClosed_(std::move(onClosed)) {
  REQUIRE_MAIN_THREAD(mainThread_);
  largeBlocksGoBack();
  for (int fd : {writeFd_, readFd_}) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  readWatch_ = g_unix_fd_add(readFd_, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                             reinterpret_cast<GUnixFDSourceFunc>(&DevToolsConnection::onReadable), this);
}

DevToolsConnection::~DevToolsConnection() {
  // The owner is going away: nobody is left to tell.
  onClosed_ = nullptr;
  messages_.forget();
  shutDown();
}

void DevToolsConnection::shutDown() {
  if (readWatch_) g_source_remove(readWatch_);
  if (writeWatch_) g_source_remove(writeWatch_);
  readWatch_ = writeWatch_ = 0;
  if (writeFd_ >= 0) close(writeFd_);
  if (readFd_ >= 0) close(readFd_);
  writeFd_ = readFd_ = -1;
  bool wasOpen = !closed_;
  closed_ = true;
  // Nobody will answer the commands still waiting.
  messages_.abandonAll("the web engine's connection is closed");
  if (wasOpen && onClosed_) onClosed_();
}

void DevToolsConnection::send(const std::string& method, Json params, const std::string& sessionId,
                              ReplyHandler onReply) {
  REQUIRE_MAIN_THREAD(mainThread_);
  if (closed_) {
    if (onReply) onReply(DevToolsReply{false, Json::object(), "the web engine's connection is closed"});
    return;
  }
  messages_.appendCommand(outbox_, method, params, sessionId, std::move(onReply));
  outbox_.push_back('\0');
  writeQueued();
}

void DevToolsConnection::abandon(const std::string& sessionId) {
  REQUIRE_MAIN_THREAD(mainThread_);
  messages_.abandon(sessionId, "the page's renderer is gone");
}

int DevToolsConnection::onWritable(int, unsigned, void* self) {
  auto* connection = static_cast<DevToolsConnection*>(self);
  connection->writeWatch_ = 0;
  connection->writeQueued();
  return G_SOURCE_REMOVE;
}

void DevToolsConnection::writeQueued() {
  while (outboxSent_ < outbox_.size()) {
    ssize_t n = write(writeFd_, outbox_.data() + outboxSent_, outbox_.size() - outboxSent_);
    if (n > 0) {
      outboxSent_ += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      if (!writeWatch_)
        writeWatch_ = g_unix_fd_add(writeFd_, G_IO_OUT,
                                    reinterpret_cast<GUnixFDSourceFunc>(&DevToolsConnection::onWritable), this);
      return;
    }
    shutDown();
    return;
  }
  outbox_.clear();
  outboxSent_ = 0;
}

int DevToolsConnection::onReadable(int, unsigned, void* self) {
  auto* connection = static_cast<DevToolsConnection*>(self);
  connection->readAvailable();
  if (connection->closed_) {
    connection->readWatch_ = 0;
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

void DevToolsConnection::readAvailable() {
  // A page that floods the engine with messages keeps the pipe full: after a turn's worth the loop gets its
  // turn back, so that the host's own tasks still run and the pipe's back-pressure slows the engine down.
  constexpr int kReadsPerTurn = 16;
  char buffer[65536];
  for (int reads = 0; reads < kReadsPerTurn; ++reads) {
    ssize_t n = read(readFd_, buffer, sizeof buffer);
    if (n > 0) {
      std::string_view bytes(buffer, static_cast<std::size_t>(n));
      while (!bytes.empty()) {
        const void* nul = std::memchr(bytes.data(), '\0', bytes.size());
        std::size_t end = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - bytes.data()) : bytes.size();
        take(bytes.substr(0, end), nul != nullptr);
        if (closed_) return;
        bytes.remove_prefix(nul ? end + 1 : end);
      }
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;
    // End of file or a broken pipe: the engine is gone.
    readWatch_ = 0;
    shutDown();
    return;
  }
}

void DevToolsConnection::take(std::string_view bytes, bool ends) {
  if (skipped_.active) {
    skip(bytes);
    if (ends) endMessage();
    return;
  }
  // A whole message in one read is handed on from the read's own buffer.
  if (ends && inbox_.empty() && bytes.size() <= messages_.capFor(bytes)) return messages_.receive(bytes);
  // The cap is known once the head names the message's kind, or at its end.
  if (!cap_ && (ends || inbox_.size() + bytes.size() >= engine::DevToolsMessages::kMethodBytes)) {
    std::string head = inbox_;
    head.append(bytes.substr(0, engine::DevToolsMessages::kMethodBytes));
    cap_ = messages_.capFor(head);
  }
  if (cap_ && inbox_.size() + bytes.size() > *cap_) {
    // Over its cap: read through to its end, keeping only what names it, and none of the rest.
    skipped_.active = true;
    skipped_.quietly = *cap_ == 0;
    std::string kept = std::exchange(inbox_, std::string());
    skip(kept);
    skip(bytes);
    bool keptMuch = kept.capacity() >= kLargeMessage;
    kept = std::string();
    if (keptMuch) returnFreeMemory();
    if (ends) endMessage();
    return;
  }
  inbox_.append(bytes);
  if (!ends) return;
  messages_.receive(inbox_);
  endMessage();
}

void DevToolsConnection::skip(std::string_view bytes) {
  skipped_.size += bytes.size();
  if (skipped_.quietly) return;
  const std::size_t room =
      engine::DevToolsMessages::kHeadBytes - std::min(skipped_.head.size(), engine::DevToolsMessages::kHeadBytes);
  skipped_.head.append(bytes.substr(0, room));
  // The last bytes, in a buffer that never holds more than twice their number.
  constexpr std::size_t kTail = engine::DevToolsMessages::kTailBytes;
  if (bytes.size() >= kTail) {
    skipped_.tail.assign(bytes.substr(bytes.size() - kTail));
    return;
  }
  skipped_.tail.append(bytes);
  if (skipped_.tail.size() > 2 * kTail) skipped_.tail.erase(0, skipped_.tail.size() - kTail);
}

void DevToolsConnection::endMessage() {
  cap_.reset();
  if (skipped_.active) {
    Skipped done = std::exchange(skipped_, Skipped{});
    std::string_view tail(done.tail);
    if (tail.size() > engine::DevToolsMessages::kTailBytes)
      tail.remove_prefix(tail.size() - engine::DevToolsMessages::kTailBytes);
    messages_.receiveTooLarge(done.head, tail, done.size, done.quietly);
  }
  // The buffer keeps no more than a small message's room once a large one has gone.
  if (inbox_.capacity() < kLargeMessage) return inbox_.clear();
  std::string().swap(inbox_);
  returnFreeMemory();
}

}  // namespace palumeno::platform::linuxos
