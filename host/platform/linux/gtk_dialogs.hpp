#pragma once
#include <memory>
#include <set>
#include <string>

#include "platform/dialogs.hpp"

struct _GtkWidget;
struct _GdkWindow;
struct _GtkWindowGroup;
#include "platform/linux/input_shield.hpp"
#include "platform/main_thread.hpp"
#include "platform/system.hpp"

namespace palumeno::platform::linuxos {

class GtkDialogs final : public Dialogs {
 public:
  explicit GtkDialogs(System& system) : system_(system) {}
  ~GtkDialogs() override;
  GtkDialogs(const GtkDialogs&) = delete;
  GtkDialogs& operator=(const GtkDialogs&) = delete;
  void showMessage(const MessageDialogSpec& dialog, std::function<void()> closed) override;
  void ask(const QuestionSpec& question, std::function<void(std::optional<std::size_t>)> answered) override;
  void pickFiles(const FilePickerSpec& picker,
                 std::function<void(std::optional<std::vector<std::string>>)> chosen) override;

  // A question or picker on screen, until it answers or the program ends.
  struct OpenDialog {
    explicit OpenDialog(std::set<OpenDialog*>& open);
    virtual ~OpenDialog();  // closes the dialog
    OpenDialog(const OpenDialog&) = delete;
    OpenDialog& operator=(const OpenDialog&) = delete;
    _GtkWidget* dialog = nullptr;
    _GdkWindow* owner = nullptr;  // the foreign owner window, kept for the dialog's life
    _GtkWindowGroup* group = nullptr;
    std::unique_ptr<InputShield> shield;  // the owner takes no input while the dialog is open

   private:
    std::set<OpenDialog*>& open_;
  };

 private:
  System& system_;
  std::set<OpenDialog*> open_;
  MainThreadAffinity mainThread_;
};

// A glob that matches the extension in any case ("png" gives "*.[pP][nN][gG]"), as a picker on a system that
// ignores case would.
std::string extensionPattern(const std::string& extension);

// The dialog text as Pango markup: escaped, with http(s) addresses turned into links.
std::string linkifiedMarkup(const std::string& text);

}  // namespace palumeno::platform::linuxos
