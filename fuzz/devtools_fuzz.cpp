// What the engine writes back over the DevTools pipe, fed whatever the fuzzer makes: NUL-ended JSON messages,
// replies to the three commands sent first and events. The first byte says where the stream is cut in two, so
// that a message may arrive over two reads. The connection reads with a cap of a few KiB, so that inputs reach
// it: a message over it is read through and its ends read. The connection must never crash, hang or read out
// of bounds, must answer every command by the time it closes, and must close once the pipe ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include "platform/linux/devtools_connection.hpp"

using namespace palumeno::platform::linuxos;

namespace {

// Well under a pipe's buffer, so the writes here never block.
constexpr std::size_t kLargest = 32 * 1024;
// What the connection keeps of one message here: inputs pass it often.
constexpr std::size_t kCap = 2 * 1024;

void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n <= 0) std::abort();
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Runs the main loop until the connection has read what is in the pipe; false if it never gets there.
template <typename Done>
bool runUntil(Done done) {
  for (int turn = 0; turn < 1000; ++turn) {
    if (done()) return true;
    g_main_context_iteration(nullptr, FALSE);
  }
  return done();
}

void touch(const Json& value) { (void)value.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size - 1 > kLargest) return 0;
  std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::size_t firstRead = stream.size() * data[0] / 255;

  int commands[2], replies[2];
  if (pipe(commands) != 0 || pipe(replies) != 0) std::abort();
  bool closed = false;
  int answered = 0;
  {
    DevToolsConnection connection(
        commands[1], replies[0],
        [](const std::string& method, const Json& params, const std::string& sessionId) {
          touch(params);
          (void)(method.size() + sessionId.size());
        },
        [&closed] { closed = true; }, kCap);
    for (const char* method : {"Browser.getVersion", "Target.setDiscoverTargets", "Runtime.evaluate"})
      connection.send(method, Json::object(), "", [&answered](const DevToolsReply& reply) {
        touch(reply.result);
        ++answered;
      });

    // Nothing of the stream may be taken for a whole message before its NUL has arrived.
    writeAll(replies[1], stream.substr(0, firstRead));
    g_main_context_iteration(nullptr, FALSE);
    writeAll(replies[1], stream.substr(firstRead));
    close(replies[1]);
    if (!runUntil([&] { return connection.closed(); })) std::abort();
  }
  if (!closed || answered != 3) std::abort();
  close(commands[0]);
  return 0;
}
