#include "bridge/channels.hpp"

#include "bridge/channel_limits.hpp"
#include "bridge/request_parsing.hpp"

namespace palumeno::bridge {

std::uint32_t PayloadCache::store(Answer payload) {
  std::lock_guard lock(mutex_);
  std::uint32_t id = next_++;
  payloads_.emplace(id, std::move(payload));
  return id;
}

std::optional<Answer> PayloadCache::take(std::uint32_t id) {
  std::lock_guard lock(mutex_);
  auto it = payloads_.find(id);
  if (it == payloads_.end()) return std::nullopt;
  Answer payload = std::move(it->second);
  payloads_.erase(it);
  return payload;
}

std::string scriptValue(const Answer& value, bool asArray) {
  if (value.kind != Answer::Kind::Raw) return value.payload;
  std::string numbers = "[";
  for (unsigned char byte : value.payload) numbers += std::to_string(byte) + ",";
  if (numbers.size() > 1) numbers.pop_back();
  numbers += "]";
  return asArray ? numbers : "new Uint8Array(" + numbers + ").buffer";
}

std::string runCallbackScript(std::uint32_t callback, const std::string& valueScript) {
  return "window.__BRIDGE_INTERNALS__.runCallback(" + std::to_string(callback) + ", " + valueScript + ")";
}

void Channel::send(const Answer& message) {
  std::uint32_t index = oneShot_ ? 0 : index_++;
  auto wrap = [&](const std::string& value) {
    return oneShot_ ? value : "{message: " + value + ", index: " + std::to_string(index) + "}";
  };
  bool small = message.kind == Answer::Kind::Raw ? inlineRaw(message.payload.size()) : inlineJson(message.payload.size());
  if (small) return page_.runScript(frameId_, runCallbackScript(id_, wrap(scriptValue(message))));
  std::uint32_t payload = cache_.store(message);
  page_.runScript(frameId_, std::string("window.__BRIDGE_INTERNALS__.invoke('") + kChannelFetchCommand +
                                "', null, {headers: {'Bridge-Channel-Id': '" + std::to_string(payload) +
                                "'}}).then((response) => " + runCallbackScript(id_, wrap("response")) +
                                ").catch((e) => console.error(e))");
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
