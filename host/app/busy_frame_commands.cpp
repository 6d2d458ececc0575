/*
 * Builds both handlers from one factory: each passes its fixed choice to the shared callback
 * first, then answers the page's call with null.
 */
#include "app/busy_frame_commands.hpp"

namespace palumeno {

bridge::CommandSet busyFrameCommands(std::function<void(platform::BusyFrameChoice)> answer) {
  auto command = [answer](platform::BusyFrameChoice choice) {
    return [answer, choice](const bridge::Call& call) {
      answer(choice);
      call.ok(nullptr);
    };
  };
  return {{"keep_waiting", command(platform::BusyFrameChoice::KeepWaiting)},
          {"reload_busy", command(platform::BusyFrameChoice::Reload)}};
}

}  // namespace palumeno
