#include "platform/engine/stuck_pages.hpp"

#include <iostream>

#include "support/url.hpp"

namespace palumeno::platform::engine {

StuckPages::StuckPages(EventLoop& loop, DevToolsChannel& channel, const DocumentRegistry& documents,
                       std::vector<std::string> patientOrigins, const WindowEvents& events, Limits limits,
                       Wiring wiring)
    : channel_(channel),
      documents_(documents),
      patientOrigins_(std::move(patientOrigins)),
      events_(events),
      wiring_(std::move(wiring)),
      watch_(
          loop, channel, EngineWatch::Limits{limits.browser, limits.renderer},
          [this] {
            if (wiring_.browserHung) wiring_.browserHung();
          },
          [this](const std::string& sessionId) { onHung(sessionId); },
          [this](const std::string& sessionId) { settle(sessionId); }),
      busy_(loop, limits.busyGrace, [this](const std::string& sessionId, const std::string& frameId) {
        std::cerr << "a busy framed page of the web view is loaded again" << std::endl;
        if (events_.frameAnswering) events_.frameAnswering(frameId);
        end(sessionId);
      }) {}

void StuckPages::watch(const std::string& sessionId) { watch_.watch(sessionId); }

void StuckPages::forget(const std::string& sessionId) {
  settle(sessionId);
  watch_.forget(sessionId);
}

void StuckPages::crashed(const std::string& sessionId) {
  settle(sessionId);
  watch_.excuse(sessionId);
}

void StuckPages::answer(BusyFrameChoice choice) {
  if (wiring_.finished()) return;
  if (choice == BusyFrameChoice::KeepWaiting) return busy_.keepWaiting();
  busy_.restartAll();
}

void StuckPages::onHung(const std::string& sessionId) {
  if (wiring_.finished()) return;
  if (events_.frameBusy)
    if (auto frameId = patientFrame(sessionId)) {
      std::cerr << "a framed page of the web view stopped responding; it is given time" << std::endl;
      busy_.busy(sessionId, *frameId);
      events_.frameBusy(*frameId);
      return;
    }
  std::cerr << "a page of the web view stopped responding; it is ended and loaded again" << std::endl;
  end(sessionId);
}

void StuckPages::end(const std::string& sessionId) {
  // Its new document gets time to load before it is judged again.
  watch_.excuse(sessionId);
  // A renderer whose page loops for ever still hears this on a thread of its own, and crashes, which starts its
  // page again.
  channel_.send("Page.crash", {}, sessionId);
  if (wiring_.ended) wiring_.ended(sessionId);
}

void StuckPages::settle(const std::string& sessionId) {
  auto frameId = busy_.settled(sessionId);
  if (frameId && !wiring_.finished() && events_.frameAnswering) events_.frameAnswering(*frameId);
}

std::optional<std::string> StuckPages::patientFrame(const std::string& sessionId) const {
  // The top document is never patient: only a frame of the hosted application's own origin holds a sale.
  const auto* session = documents_.session(sessionId);
  if (!session || session->type != "iframe") return std::nullopt;
  const auto* frame = documents_.frame(session->targetId);
  if (!frame) return std::nullopt;
  auto url = parseUrl(frame->url);
  if (!url) return std::nullopt;
  for (const auto& patient : patientOrigins_)
    if (url->origin() == patient) return session->targetId;
  return std::nullopt;
}

}  // namespace palumeno::platform::engine
