#pragma once
// One message of the engine as its bytes arrive, whatever pieces they come in. What the host never reads is not
// kept; a message over its cap is read through, keeping only its ends (see DevToolsMessages::receiveTooLarge);
// and the long texts a page hands the host (a posted text, a request's body) are taken out of the message as
// they arrive, decoded, into buffers of their own: the message is never held whole beside them, and a text
// over the host's limit is only counted.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/devtools_messages.hpp"
#include "platform/engine/streamed_text.hpp"
#include "platform/web_view_window.hpp"

namespace palumeno::platform::engine {

using platform::kMaxPageText;

class MessageIntake {
 public:
  explicit MessageIntake(DevToolsMessages& messages, std::size_t maxText = kMaxPageText);
  ~MessageIntake();
  MessageIntake(const MessageIntake&) = delete;
  MessageIntake& operator=(const MessageIntake&) = delete;

  // The next bytes of the message being read.
  void add(std::string_view bytes);
  // The message being read has ended: what was kept of it goes to its handler.
  void end();
  // A whole message at once.
  void whole(std::string_view bytes);
  // The memory held for the message being read.
  std::size_t heldBytes() const;
  // A message this large leaves its memory to the system once it is done with.
  static constexpr std::size_t kLargeMessage = 1u << 20;

 private:
  enum class Mode { Head, Plain, Scanning, Skipping };
  struct Taken;

  void choose();
  void keep(std::string_view bytes);
  void scan(std::string_view bytes);
  void scanStructure(char c);
  void startString();
  void startSkipping(std::string_view also);
  void skip(std::string_view bytes);
  void finishTaken(Json& message);
  void reset();

  DevToolsMessages& messages_;
  std::size_t maxText_;
  Mode mode_ = Mode::Head;
  std::string method_;
  std::size_t cap_ = 0;
  std::size_t size_ = 0;  // the message's bytes so far
  std::string kept_;      // the message as kept: whole, or without its taken texts

  // Reading a message's structure, to know where each string stands.
  struct Container {
    bool object;
    std::string key;  // the key it is the value of, "[]" in an array
  };
  std::vector<Container> open_;
  std::size_t tooDeep_ = 0;  // containers opened below what the host follows
  bool expectKey_ = false;
  bool inString_ = false, inKey_ = false, escaped_ = false;
  std::string key_;          // the key being read, as far as it can name a taken text
  std::string lastKey_;      // the key whose value comes next
  Taken* taking_ = nullptr;  // the taken text being read
  std::vector<std::unique_ptr<Taken>> taken_;

  // The message being read through over its cap: its first and last bytes.
  std::string head_, tail_;
  bool quietly_ = false;
};

}  // namespace palumeno::platform::engine
