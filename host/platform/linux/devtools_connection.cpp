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
                                       std::size_t maxMessage, std::size_t maxText)
    : writeFd_(writeFd),
      readFd_(readFd),
      messages_(std::move(onEvent), maxMessage),
      onClosed_(std::move(onClosed)),
      intake_(messages_, maxText) {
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
  // Set before the handlers run: a send() from one of them then fails at once instead of writing
  // to a closed fd.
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
  // Appending leaves outboxSent_ valid, so a command queued behind a half-written one goes out
  // after it, in order.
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
  // Returning G_SOURCE_REMOVE ends this source, so its id is dropped first; writeQueued() may then
  // store a new one, and shutDown() won't remove a stale one.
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
        const std::string_view part = bytes.substr(0, end);
        if (!nul) {
          intake_.add(part);
          reading_ = true;
        } else {
          const bool large = intake_.heldBytes() >= engine::MessageIntake::kLargeMessage;
          if (std::exchange(reading_, false)) {
            intake_.add(part);
            intake_.end();
          } else {
            intake_.whole(part);
          }
          if (large) returnFreeMemory();
        }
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

}  // namespace palumeno::platform::linuxos
