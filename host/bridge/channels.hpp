#pragma once
// Channels: a page-side callback that the host may run many times, with numbered messages. Small
// messages travel inside the script that delivers them; large ones wait in the payload cache until
// the page fetches them, so that big data is never pasted into script text.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "bridge/invoke.hpp"
#include "bridge/page_link.hpp"

namespace palumeno::bridge {

inline constexpr char kChannelFetchCommand[] = "plugin:__BRIDGE_CHANNEL__|fetch";
inline constexpr char kChannelPrefix[] = "__CHANNEL__:";

// Payloads waiting to be fetched. Each is bound to the frame it was made for and named by a random token, so
// that no other frame can take it, whatever it knows. Pages that never fetch cannot make the cache grow for
// ever: beyond its limits the oldest payloads go first.
class PayloadCache {
 public:
  static constexpr std::size_t kMaxPayloads = 1024;
  static constexpr std::size_t kMaxBytes = 256u << 20;

  std::string store(Answer payload, const std::string& frameId);
  // The payload, once, for the frame it was made for; nothing for any other.
  std::optional<Answer> take(const std::string& token, const std::string& frameId);
  std::size_t size() const;
  // What was kept for a frame that is gone; for all frames, when the pages' engine was replaced.
  void forgetFrame(const std::string& frameId);
  void forgetAll();

 private:
  struct Entry {
    std::string frameId;
    Answer payload;
    std::uint64_t order;
  };
  void evictOldest();
  mutable std::mutex mutex_;
  std::map<std::string, Entry> payloads_;
  std::map<std::uint64_t, std::string> byAge_;
  std::size_t bytes_ = 0;
  std::uint64_t next_ = 0;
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
