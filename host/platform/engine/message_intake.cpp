#include "platform/engine/message_intake.hpp"

#include <algorithm>
#include <iostream>
#include <utility>

namespace palumeno::platform::engine {
namespace {

// A long text of a page that the host reads, where the engine writes it, and where its decoded bytes are put
// back once the rest of the message is read: `field` of `object` in the params ("" for the params themselves).
struct TakenText {
  std::string_view method;
  std::string_view path;  // from the message down: keys joined by '.', "[]" for an array's items
  StreamedText::Encoding encoding;
  std::string_view object;
  std::string_view field;
  std::string_view erases;      // what the decoded bytes stand in for, left out of the params
  std::string_view supersedes;  // a taken text that this one carries again, no longer kept once it begins
};
constexpr TakenText kTakenTexts[] = {
    // What a page posts to the host.
    {"Runtime.bindingCalled", "params.payload", StreamedText::Encoding::Text, "", "payload", "", ""},
    // A request's body: the engine writes it twice, as text and as the base64 of its parts, which are its bytes.
    // Both come back as the text, which the host reads as bytes.
    {"Fetch.requestPaused", "params.request.postData", StreamedText::Encoding::Text, "request", "postData", "", ""},
    {"Fetch.requestPaused", "params.request.postDataEntries.[].bytes", StreamedText::Encoding::Base64, "request",
     "postData", "postDataEntries", "params.request.postData"},
};
// The deepest a taken text lies.
constexpr std::size_t kTakenDepth = 5;
// Longer than any key of a taken text's path.
constexpr std::size_t kLongestKey = 32;

bool takesTexts(std::string_view method) {
  return std::any_of(std::begin(kTakenTexts), std::end(kTakenTexts),
                     [&](const TakenText& taken) { return taken.method == method; });
}

}  // namespace

struct MessageIntake::Taken {
  const TakenText* rule;
  StreamedText text;
};

MessageIntake::MessageIntake(DevToolsMessages& messages, std::size_t maxText)
    : messages_(messages), maxText_(maxText) {}

MessageIntake::~MessageIntake() = default;

std::size_t MessageIntake::heldBytes() const {
  std::size_t held = kept_.capacity() + head_.capacity() + tail_.capacity();
  for (const auto& taken : taken_) held += taken->text.heldBytes();
  return held;
}

void MessageIntake::whole(std::string_view bytes) {
  // Most messages are small and arrive in one read: handed on from the read's own buffer.
  if (mode_ == Mode::Head && kept_.empty() && !takesTexts(leadingMethod(bytes)) &&
      bytes.size() <= messages_.capFor(bytes))
    return messages_.receive(bytes);
  add(bytes);
  end();
}

void MessageIntake::add(std::string_view bytes) {
  size_ += bytes.size();
  if (mode_ == Mode::Head) {
    const std::size_t wanted = DevToolsMessages::kMethodBytes - std::min(kept_.size(), DevToolsMessages::kMethodBytes);
    kept_.append(bytes.substr(0, wanted));
    bytes.remove_prefix(std::min(wanted, bytes.size()));
    if (kept_.size() < DevToolsMessages::kMethodBytes) return;
    choose();
  }
  switch (mode_) {
    case Mode::Head:
      break;
    case Mode::Plain:
      keep(bytes);
      break;
    case Mode::Scanning:
      scan(bytes);
      break;
    case Mode::Skipping:
      skip(bytes);
      break;
  }
}

void MessageIntake::choose() {
  cap_ = messages_.capFor(kept_);
  if (cap_ == 0) return startSkipping({});
  method_ = leadingMethod(kept_);
  if (!takesTexts(method_)) {
    mode_ = Mode::Plain;
    if (kept_.size() > cap_) startSkipping({});
    return;
  }
  mode_ = Mode::Scanning;
  const std::string head = std::exchange(kept_, std::string());
  scan(head);
}

void MessageIntake::keep(std::string_view bytes) {
  if (kept_.size() + bytes.size() > cap_) return startSkipping(bytes);
  kept_.append(bytes);
}

void MessageIntake::scan(std::string_view bytes) {
  // Over the cap at the same byte however the message was cut: what is kept of it then is the same too.
  std::size_t at = 0;
  auto over = [&] {
    if (kept_.size() <= cap_) return false;
    startSkipping(bytes.substr(at));
    return true;
  };
  while (at < bytes.size()) {
    if (taking_) {
      at += taking_->text.add(bytes.substr(at));
      if (!taking_->text.ended()) continue;
      kept_ += '"';
      taking_ = nullptr;
      if (over()) return;
      continue;
    }
    if (inString_) {
      const std::size_t end = std::min(bytes.size(), at + (cap_ + 1 - kept_.size()));
      std::size_t run = at;
      for (; run < end; ++run) {
        if (escaped_)
          escaped_ = false;
        else if (bytes[run] == '\\')
          escaped_ = true;
        else if (bytes[run] == '"')
          break;
      }
      kept_.append(bytes.substr(at, run - at));
      if (inKey_ && key_.size() <= kLongestKey) key_.append(bytes.substr(at, std::min(run - at, kLongestKey + 1)));
      at = run;
      if (over()) return;
      if (at == bytes.size() || bytes[at] != '"') continue;
      kept_ += '"';
      ++at;
      inString_ = false;
      if (std::exchange(inKey_, false)) lastKey_ = key_;
      if (over()) return;
      continue;
    }
    const char c = bytes[at++];
    kept_ += c;
    scanStructure(c);
    if (over()) return;
  }
}

void MessageIntake::scanStructure(char c) {
  switch (c) {
    case '"':
      return startString();
    case '{':
    case '[': {
      std::string key = open_.empty() ? std::string() : open_.back().object ? lastKey_ : "[]";
      if (tooDeep_ > 0 || open_.size() >= DevToolsMessages::kMaxDepth)
        ++tooDeep_;
      else
        open_.push_back(Container{c == '{', std::move(key)});
      expectKey_ = c == '{';
      return;
    }
    case '}':
    case ']':
      if (tooDeep_ > 0)
        --tooDeep_;
      else if (!open_.empty())
        open_.pop_back();
      expectKey_ = false;
      return;
    case ':':
      expectKey_ = false;
      return;
    case ',':
      expectKey_ = tooDeep_ == 0 && !open_.empty() && open_.back().object;
      return;
    default:
      return;
  }
}

void MessageIntake::startString() {
  inString_ = true;
  escaped_ = false;
  const bool inObject = tooDeep_ == 0 && !open_.empty() && open_.back().object;
  inKey_ = inObject && expectKey_;
  if (inKey_) return key_.clear();
  if (tooDeep_ > 0 || open_.empty() || open_.size() > kTakenDepth) return;
  std::string path;
  for (std::size_t i = 1; i < open_.size(); ++i) path.append(open_[i].key).append(".");
  path += inObject ? lastKey_ : "[]";
  for (const auto& rule : kTakenTexts) {
    if (rule.method != method_ || rule.path != path) continue;
    inString_ = false;
    auto same = std::find_if(taken_.begin(), taken_.end(), [&](const auto& t) { return t->rule == &rule; });
    if (same != taken_.end()) {
      (*same)->text.nextString();
      taking_ = same->get();
    } else {
      taken_.push_back(std::make_unique<Taken>(Taken{&rule, StreamedText(rule.encoding, maxText_)}));
      taking_ = taken_.back().get();
    }
    if (!rule.supersedes.empty())
      std::erase_if(taken_, [&](const auto& t) { return t->rule->path == rule.supersedes; });
    return;
  }
}

void MessageIntake::startSkipping(std::string_view also) {
  mode_ = Mode::Skipping;
  quietly_ = cap_ == 0;
  if (!quietly_) {
    head_ = kept_.substr(0, DevToolsMessages::kHeadBytes);
    const std::size_t tail = std::min(kept_.size(), DevToolsMessages::kTailBytes);
    tail_ = kept_.substr(kept_.size() - tail);
  }
  std::string().swap(kept_);
  taken_.clear();
  taking_ = nullptr;
  skip(also);
}

void MessageIntake::skip(std::string_view bytes) {
  if (quietly_) return;
  const std::size_t room = DevToolsMessages::kHeadBytes - std::min(head_.size(), DevToolsMessages::kHeadBytes);
  head_.append(bytes.substr(0, room));
  // The last bytes, in a buffer that never holds more than twice their number.
  constexpr std::size_t kTail = DevToolsMessages::kTailBytes;
  if (bytes.size() >= kTail) {
    tail_.assign(bytes.substr(bytes.size() - kTail));
    return;
  }
  tail_.append(bytes);
  if (tail_.size() > 2 * kTail) tail_.erase(0, tail_.size() - kTail);
}

void MessageIntake::end() {
  if (mode_ == Mode::Head) choose();
  switch (mode_) {
    case Mode::Head:
      break;
    case Mode::Skipping: {
      std::string_view tail(tail_);
      if (tail.size() > DevToolsMessages::kTailBytes) tail.remove_prefix(tail.size() - DevToolsMessages::kTailBytes);
      messages_.receiveTooLarge(head_, tail, size_, quietly_);
      break;
    }
    case Mode::Plain: {
      Json message = parseEngineJson(kept_);
      // A large message's bytes go before its handler runs.
      if (kept_.capacity() >= kLargeMessage) std::string().swap(kept_);
      messages_.receiveParsed(std::move(message));
      break;
    }
    case Mode::Scanning: {
      Json message = inString_ || taking_ ? Json() : parseEngineJson(kept_);
      std::string().swap(kept_);
      finishTaken(message);
      messages_.receiveParsed(std::move(message));
      break;
    }
  }
  reset();
}

void MessageIntake::finishTaken(Json& message) {
  if (taken_.empty() || !message.is_object()) return;
  auto params = message.find("params");
  if (params == message.end() || !params->is_object()) {
    message = Json();
    return;
  }
  for (const auto& taken : taken_) {
    Json* object = &*params;
    if (!taken->rule->object.empty()) {
      auto inner = params->find(taken->rule->object);
      object = inner != params->end() && inner->is_object() ? &*inner : nullptr;
    }
    if (taken->text.malformed() || !object) {
      std::cerr << "a message of the web engine holds a text out of shape: dropped" << std::endl;
      message = Json();
      return;
    }
    if (taken->text.tooLarge()) (*params)[kTooLargeField] = taken->text.size();
    (*object)[std::string(taken->rule->field)] = taken->text.take();
    if (!taken->rule->erases.empty()) object->erase(std::string(taken->rule->erases));
  }
}

void MessageIntake::reset() {
  mode_ = Mode::Head;
  cap_ = size_ = 0;
  method_.clear();
  // The buffer keeps no more than a small message's room once a large one has gone.
  if (kept_.capacity() >= kLargeMessage)
    std::string().swap(kept_);
  else
    kept_.clear();
  std::string().swap(head_);
  std::string().swap(tail_);
  open_.clear();
  tooDeep_ = 0;
  expectKey_ = inString_ = inKey_ = escaped_ = quietly_ = false;
  key_.clear();
  lastKey_.clear();
  taking_ = nullptr;
  taken_.clear();
}

}  // namespace palumeno::platform::engine
