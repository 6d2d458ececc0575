#pragma once
#include "platform/dialogs.hpp"
#include "platform/system.hpp"

namespace palumeno::platform::linuxos {

class GtkDialogs final : public Dialogs {
 public:
  explicit GtkDialogs(System& system) : system_(system) {}
  void showMessage(const MessageDialogSpec& dialog, std::function<void()> closed) override;

 private:
  System& system_;
};

// The dialog text as Pango markup: escaped, with http(s) addresses turned into links.
std::string linkifiedMarkup(const std::string& text);

}  // namespace palumeno::platform::linuxos
