#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace palumeno::platform {

enum class DialogIcon { None, Info, Warning, Error };

struct MessageDialogSpec {
  std::string title;
  DialogIcon icon = DialogIcon::None;
  // Paragraphs are separated by blank lines; http(s) addresses in it become links
  // that open with the default handler while the dialog stays open.
  std::string text;
};

// The system's own buttons, which carry the system's texts in its language.
enum class StockButton { Ok, Cancel, Yes, No };

// A button of a question: the system's own, or one with a label of the page's, shown as it is.
struct DialogButton {
  std::optional<StockButton> stock;
  std::string label;
};

// A question with buttons, modal to the owner window.
struct QuestionSpec {
  std::string title;
  std::string text;  // plain text, shown as it is
  DialogIcon icon = DialogIcon::Info;
  std::vector<DialogButton> buttons;  // in the order shown
  std::uintptr_t owner = 0;           // the native window it is modal to; 0 for none
};

enum class FilePickerMode { OneFile, SeveralFiles, OneFolder, SeveralFolders, Save };

// A kind of file offered by a picker: its label and the extensions it matches, without the dot.
struct FileType {
  std::string name;
  std::vector<std::string> extensions;
};

struct FilePickerSpec {
  FilePickerMode mode = FilePickerMode::OneFile;
  std::optional<std::string> title;  // the system's own when absent
  std::vector<FileType> types;       // files only; empty offers every file
  // The extension a saved name without one gets; the first type's first.
  std::optional<std::string> defaultExtension;
  std::optional<std::filesystem::path> folder;  // where the picker starts
  std::optional<std::string> fileName;          // the name it proposes, files only
  std::uintptr_t owner = 0;
};

// Dialogs run on the main thread without blocking its loop; each answers its own caller. Called on the main
// thread only. A platform without a kind of dialog answers at once as if the user had dismissed it.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual void showMessage(const MessageDialogSpec& dialog, std::function<void()> closed) = 0;
  // Answers with the index of the pressed button, or none when the dialog was dismissed (Escape, the close
  // button, the window manager's close) or could not be shown.
  virtual void ask(const QuestionSpec&, std::function<void(std::optional<std::size_t> pressed)> answered) {
    answered(std::nullopt);
  }
  // Answers with the chosen items' full paths, or none when cancelled or not shown.
  virtual void pickFiles(const FilePickerSpec&, std::function<void(std::optional<std::vector<std::string>>)> chosen) {
    chosen(std::nullopt);
  }
};

}  // namespace palumeno::platform
