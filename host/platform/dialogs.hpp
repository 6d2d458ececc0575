#pragma once
#include <functional>
#include <string>

namespace palumeno::platform {

enum class DialogIcon { None, Info, Warning, Error };

struct MessageDialogSpec {
  std::string title;
  DialogIcon icon = DialogIcon::None;
  // Paragraphs are separated by blank lines; http(s) addresses in it become links
  // that open with the default handler while the dialog stays open.
  std::string text;
};

// Dialogs run on the main thread without blocking its loop; each answers its own caller.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual void showMessage(const MessageDialogSpec& dialog, std::function<void()> closed) = 0;
};

}  // namespace palumeno::platform
