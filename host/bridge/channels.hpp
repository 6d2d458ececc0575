#pragma once
// Channels: a page-side callback that the host may run many times, with numbered messages. Small
// messages travel inside the script that delivers them; large ones wait in the payload cache until
// the page fetches them, so that big data is never pasted into script text.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

#include "bridge/invoke.hpp"
#include "bridge/page_link.hpp"

namespace palumeno::bridge {

inline constexpr char kChannelFetchCommand[] = "plugin:__BRIDGE_CHANNEL__|fetch";
inline constexpr char kChannelPrefix[] = "__CHANNEL__:";

// Payloads waiting to be fetched, under process-wide ids.
class PayloadCache {
 public:
  std::uint32_t store(Answer payload);
  std::optional<Answer> take(std::uint32_t id);

 private:
  std::mutex mutex_;
  std::map<std::uint32_t, Answer> payloads_;
  std::uint32_t next_ = 0;
};

class Channel {
 public:
  Channel(std::uint32_t id, std::string frameId, PageLink& page, PayloadCache& cache, bool oneShot = false)
      : id_(id), frameId_(std::move(frameId)), page_(page), cache_(cache), oneShot_(oneShot) {}

  // `message` is a success answer (JSON or raw bytes).
  void send(const Answer& message);
  void end();
  std::uint32_t id() const { return id_; }

 private:
  std::uint32_t id_;
  std::string frameId_;
  PageLink& page_;
  PayloadCache& cache_;
  bool oneShot_;
  std::atomic<std::uint32_t> index_{0};
};

// The channel id that an argument such as "__CHANNEL__:123" names.
std::optional<std::uint32_t> channelReference(const Json& argument);

// JavaScript for a value: JSON as is, raw bytes as an ArrayBuffer (or, `asArray`, an array of numbers).
std::string scriptValue(const Answer& value, bool asArray = false);
std::string runCallbackScript(std::uint32_t callback, const std::string& valueScript);

}  // namespace palumeno::bridge
