/*
 * Delivers messages to a page callback as script text, and holds back those too big for that. A
 * small message becomes a JavaScript value inside a runCallback call. A larger one is stored under
 * a random token, and the script makes the page invoke the fetch command with that token and hand
 * the response to the same callback. The cache's two maps, payloads by token and tokens by age,
 * and its byte count must change together under the mutex.
 */
#include "bridge/channels.hpp"

#include "bridge/channel_limits.hpp"
#include "bridge/request_parsing.hpp"

#include <cstdio>
#include <random>

namespace palumeno::bridge {

namespace {

// 128 random bits as hex: a name nobody can guess.
std::string randomToken() {
  // Each draw is padded to eight hex digits, so the token has 32 characters and needs no escaping
  // inside the quoted script that send builds.
  static thread_local std::random_device source;
  std::string token;
  for (int i = 0; i < 4; ++i) {
    char part[9];
    std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(source()));
    token += part;
  }
  return token;
}

}  // namespace

// The newest payload stays even when it alone exceeds kMaxBytes: one of 300 MiB pushes out all
// older ones and remains until the next store evicts it.
std::string PayloadCache::store(Answer payload, const std::string& frameId) {
  std::string token = randomToken();
  std::lock_guard lock(mutex_);
  bytes_ += payload.payload.size();
  std::uint64_t order = next_++;
  byAge_.emplace(order, token);
  payloads_.insert_or_assign(token, Entry{frameId, std::move(payload), order});
  while (payloads_.size() > kMaxPayloads || (bytes_ > kMaxBytes && payloads_.size() > 1)) evictOldest();
  return token;
}

// The caller holds mutex_ and the cache is not empty; the lowest order number marks the oldest
// payload.
void PayloadCache::evictOldest() {
  auto oldest = byAge_.begin();
  auto entry = payloads_.find(oldest->second);
  bytes_ -= entry->second.payload.payload.size();
  payloads_.erase(entry);
  byAge_.erase(oldest);
}

std::optional<Answer> PayloadCache::take(const std::string& token, const std::string& frameId) {
  std::lock_guard lock(mutex_);
  auto it = payloads_.find(token);
  // A wrong frame gets the same answer as an unknown token, and the payload stays for its owner.
  if (it == payloads_.end() || it->second.frameId != frameId) return std::nullopt;
  Answer payload = std::move(it->second.payload);
  bytes_ -= payload.payload.size();
  byAge_.erase(it->second.order);
  payloads_.erase(it);
  return payload;
}

std::size_t PayloadCache::size() const {
  std::lock_guard lock(mutex_);
  return payloads_.size();
}

void PayloadCache::forgetFrame(const std::string& frameId) {
  std::lock_guard lock(mutex_);
  for (auto it = payloads_.begin(); it != payloads_.end();) {
    if (it->second.frameId != frameId) {
      ++it;
      continue;
    }
    bytes_ -= it->second.payload.payload.size();
    byAge_.erase(it->second.order);
    it = payloads_.erase(it);
  }
}

void PayloadCache::forgetAll() {
  std::lock_guard lock(mutex_);
  payloads_.clear();
  byAge_.clear();
  bytes_ = 0;
}

std::string scriptValue(const Answer& value, bool asArray) {
  if (value.kind != Answer::Kind::Raw) return value.payload;
  std::string numbers = "[";
  for (unsigned char byte : value.payload) numbers += std::to_string(byte) + ",";
  // Drops the last comma, so bytes 1 and 255 give [1,255]; with no bytes the result is [].
  if (numbers.size() > 1) numbers.pop_back();
  numbers += "]";
  return asArray ? numbers : "new Uint8Array(" + numbers + ").buffer";
}

std::string runCallbackScript(std::uint32_t callback, const std::string& valueScript) {
  return "window.__BRIDGE_INTERNALS__.runCallback(" + std::to_string(callback) + ", " + valueScript + ")";
}

void Channel::send(const Answer& message) {
  // The number is fixed before any fetch, so a large message keeps its place even if its response
  // arrives after later inline ones.
  std::uint32_t index = oneShot_ ? 0 : index_++;
  auto wrap = [&](const std::string& value) {
    return oneShot_ ? value : "{message: " + value + ", index: " + std::to_string(index) + "}";
  };
  bool small =
      message.kind == Answer::Kind::Raw ? inlineRaw(message.payload.size()) : inlineJson(message.payload.size());
  if (small) return page_.runScript(frameId_, runCallbackScript(id_, wrap(scriptValue(message))));
  std::string payload = cache_.store(message, frameId_);
  page_.runScript(frameId_, std::string("window.__BRIDGE_INTERNALS__.invoke('") + kChannelFetchCommand +
                                "', null, {headers: {'Bridge-Channel-Id': '" + payload + "'}}).then((response) => " +
                                runCallbackScript(id_, wrap("response")) + ").catch((e) => console.error(e))");
}

void Channel::end() {
  page_.runScript(frameId_, runCallbackScript(id_, "{end: true, index: " + std::to_string(index_++) + "}"));
}

std::optional<std::uint32_t> channelReference(const Json& argument) {
  if (!argument.is_string()) return std::nullopt;
  const std::string& text = argument.get_ref<const std::string&>();
  if (!text.starts_with(kChannelPrefix)) return std::nullopt;
  return parseU32(std::string_view(text).substr(std::string_view(kChannelPrefix).size()));
}

}  // namespace palumeno::bridge
