// What the engine sends, as the host takes it in: NUL-ended messages, fed once whole and once in pieces of the
// size the first byte gives (1 to 255). The host must hand on the same replies and events both times, however
// the bytes were cut, and never hold more than a message's cap and a text's limit allow, small here so that
// inputs reach them: taken texts (posted texts, request bodies) over the limit, messages over the cap.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/message_intake.hpp"

using namespace palumeno::platform::engine;

namespace {

constexpr std::size_t kCap = 2048;
constexpr std::size_t kMaxText = 512;

struct Run {
  std::vector<std::string> seen;
  std::size_t mostHeld = 0;
};

// The three commands' replies and every event, as text; the most held while reading.
Run take(std::string_view stream, std::size_t piece) {
  Run run;
  DevToolsMessages messages(
      [&run](const std::string& method, Json& params, const std::string& sessionId) {
        run.seen.push_back(method + "|" + sessionId + "|" +
                           params.dump(-1, ' ', false, Json::error_handler_t::replace));
      },
      kCap);
  std::string commands;
  for (const char* method : {"Browser.getVersion", "Target.setDiscoverTargets", "Runtime.evaluate"})
    messages.appendCommand(commands, method, Json::object(), "", [&run](const DevToolsReply& reply) {
      run.seen.push_back("reply|" + reply.error + "|" +
                         reply.result.dump(-1, ' ', false, Json::error_handler_t::replace));
    });
  MessageIntake intake(messages, kMaxText);
  bool reading = false;
  while (!stream.empty()) {
    std::string_view part = stream.substr(0, piece);
    stream.remove_prefix(part.size());
    while (!part.empty()) {
      const std::size_t end = std::min(part.find('\0'), part.size());
      if (end == part.size()) {
        intake.add(part);
        reading = true;
      } else if (std::exchange(reading, false)) {
        intake.add(part.substr(0, end));
        intake.end();
      } else {
        intake.whole(part.substr(0, end));
      }
      run.mostHeld = std::max(run.mostHeld, intake.heldBytes());
      part.remove_prefix(std::min(end + 1, part.size()));
    }
  }
  return run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 64 * 1024) return 0;
  const std::size_t piece = std::max<std::size_t>(data[0], 1);
  const std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);
  const Run whole = take(stream, stream.size() + 1);
  const Run pieces = take(stream, piece);
  if (whole.seen != pieces.seen) std::abort();
  // A message within its cap, its ends when over it, and each taken text within twice its limit (a growing
  // buffer's room) beside the bytes of one piece.
  const std::size_t bound =
      2 * kCap + DevToolsMessages::kHeadBytes + 4 * DevToolsMessages::kTailBytes + 2 * (2 * kMaxText + 4096 + piece);
  if (pieces.mostHeld > bound) std::abort();
  return 0;
}
