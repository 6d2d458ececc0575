#include "platform/linux/gtk_dialogs.hpp"

#include <gtk/gtk.h>
#include <gdk/gdkx.h>
// Xlib's macro would hide DialogIcon::None.
#undef None

#include <cctype>
#include <filesystem>
#include <set>
#include <regex>

namespace palumeno::platform::linuxos {
namespace {

std::string escape(const std::string& text) {
  gchar* escaped = g_markup_escape_text(text.c_str(), static_cast<gssize>(text.size()));
  std::string result(escaped);
  g_free(escaped);
  return result;
}

struct DialogState {
  System* system;
  std::function<void()> closed;
};

gboolean onLink(GtkLabel*, gchar* uri, gpointer data) {
  // A link that cannot be opened leaves the dialog as it is; there is nobody else to tell.
  (void)static_cast<DialogState*>(data)->system->openWithDefaultHandler(uri);
  return TRUE;  // handled: the dialog stays open
}

void onResponse(GtkDialog* dialog, gint, gpointer data) {
  auto* state = static_cast<DialogState*>(data);
  gtk_widget_destroy(GTK_WIDGET(dialog));
  auto closed = std::move(state->closed);
  delete state;
  if (closed) closed();
}

void connectLinks(GtkWidget* widget, gpointer data) {
  if (GTK_IS_LABEL(widget))
    g_signal_connect(widget, "activate-link", G_CALLBACK(onLink), data);
  else if (GTK_IS_CONTAINER(widget))
    gtk_container_foreach(GTK_CONTAINER(widget), connectLinks, data);
}

const char* iconName(DialogIcon icon) {
  switch (icon) {
    case DialogIcon::Info:
      return "dialog-information";
    case DialogIcon::Warning:
      return "dialog-warning";
    case DialogIcon::Error:
      return "dialog-error";
    case DialogIcon::None:
      break;
  }
  return nullptr;
}

GtkMessageType messageType(DialogIcon icon) {
  switch (icon) {
    case DialogIcon::Info:
      return GTK_MESSAGE_INFO;
    case DialogIcon::Warning:
      return GTK_MESSAGE_WARNING;
    case DialogIcon::Error:
      return GTK_MESSAGE_ERROR;
    case DialogIcon::None:
      break;
  }
  return GTK_MESSAGE_OTHER;
}

}  // namespace

std::string linkifiedMarkup(const std::string& text) {
  static const std::regex address(R"(https?://[^\s<>"]+[^\s<>".,;:!?)])");
  std::string markup;
  auto last = text.cbegin();
  for (std::sregex_iterator it(text.begin(), text.end(), address), end; it != end; ++it) {
    markup += escape(std::string(last, (*it)[0].first));
    std::string link = escape(it->str());
    markup.append("<a href=\"").append(link).append("\">").append(link).append("</a>");
    last = (*it)[0].second;
  }
  return markup + escape(std::string(last, text.cend()));
}

void GtkDialogs::showMessage(const MessageDialogSpec& dialogText, std::function<void()> closed) {
  REQUIRE_MAIN_THREAD(mainThread_);
  // Without a display there is nobody to tell; the caller carries on as if it was dismissed.
  if (!gtk_init_check(nullptr, nullptr)) {
    if (closed) closed();
    return;
  }
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_DESTROY_WITH_PARENT, messageType(dialogText.icon),
                                             GTK_BUTTONS_OK, nullptr);
  // Markup passed through a format would be escaped again and show its tags as text.
  gtk_message_dialog_set_markup(GTK_MESSAGE_DIALOG(dialog), linkifiedMarkup(dialogText.text).c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), dialogText.title.c_str());
  // GTK 3 draws no icon in a message dialog of its own accord; the user should see what kind it is.
  if (const char* icon = iconName(dialogText.icon)) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(dialog), gtk_image_new_from_icon_name(icon, GTK_ICON_SIZE_DIALOG));
    G_GNUC_END_IGNORE_DEPRECATIONS
  }
  auto* state = new DialogState{&system_, std::move(closed)};
  connectLinks(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog)), state);
  g_signal_connect(dialog, "response", G_CALLBACK(onResponse), state);
  gtk_widget_show_all(dialog);
}

}  // namespace palumeno::platform::linuxos

namespace palumeno::platform::linuxos {
namespace {

// What a question or picker keeps until its answer: the caller's callback and the owner window it is
// transient for, and a window group of its own, so that two open dialogs never hold each other's input.
template <typename Answer>
struct Pending final : GtkDialogs::OpenDialog {
  Pending(std::set<OpenDialog*>& open, std::function<void(Answer)> answered)
      : OpenDialog(open), answered(std::move(answered)) {}
  std::function<void(Answer)> answered;
  FilePickerSpec picker;  // pickers only

  // Closes the dialog and answers, once.
  void finish(Answer answer) {
    auto done = std::move(answered);
    delete this;
    if (done) done(std::move(answer));
  }
};

// Raises the dialog and gives it the focus. Stamped with the server's time now: GTK's own stamp is the last
// input it saw, older than a focus the user has given the engine's window since, and X would ignore it.
void bringForward(GtkWidget* dialog) {
  GdkWindow* window = gtk_widget_get_window(dialog);
  if (window && GDK_IS_X11_WINDOW(window))
    gtk_window_present_with_time(GTK_WINDOW(dialog), gdk_x11_get_server_time(window));
  else
    gtk_window_present(GTK_WINDOW(dialog));
}

// Modal to the owner, a window of another process: GTK knows it only as a foreign X window, which the
// realized dialog is made transient for before it shows, and which takes no input until the dialog closes.
// Dismissing is always allowed.
void showModal(GtkWidget* dialog, std::uintptr_t owner, GtkDialogs::OpenDialog* pending) {
  pending->dialog = dialog;
  pending->group = gtk_window_group_new();
  gtk_window_group_add_window(pending->group, GTK_WINDOW(dialog));
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_window_set_deletable(GTK_WINDOW(dialog), TRUE);
  gtk_widget_realize(dialog);
  GdkDisplay* display = gtk_widget_get_display(dialog);
  if (owner && GDK_IS_X11_DISPLAY(display)) {
    pending->owner = gdk_x11_window_foreign_new_for_display(display, static_cast<Window>(owner));
    if (pending->owner) gdk_window_set_transient_for(gtk_widget_get_window(dialog), pending->owner);
    pending->shield =
        std::make_unique<InputShield>(display, static_cast<unsigned long>(owner), [dialog] { bringForward(dialog); });
  }
  gtk_widget_show_all(dialog);
  bringForward(dialog);
}

const char* gtkText(const char* text) { return g_dgettext("gtk30", text); }

const char* stockLabel(StockButton button) {
  switch (button) {
    case StockButton::Ok:
      return gtkText("_OK");
    case StockButton::Cancel:
      return gtkText("_Cancel");
    case StockButton::Yes:
      return gtkText("_Yes");
    case StockButton::No:
      return gtkText("_No");
  }
  return "";
}

using Pressed = std::optional<std::size_t>;

void onQuestionResponse(GtkDialog* dialog, gint response, gpointer data) {
  // The buttons answer with their index; Escape, the close button and the window manager's close with a
  // negative id.
  (void)dialog;
  static_cast<Pending<Pressed>*>(data)->finish(response >= 0 ? Pressed(static_cast<std::size_t>(response)) : Pressed());
}

using Paths = std::optional<std::vector<std::string>>;

// The chosen items' paths; none when one of them has no path in the file system.
Paths chosenPaths(GtkFileChooser* chooser) {
  std::vector<std::string> paths;
  GSList* files = gtk_file_chooser_get_files(chooser);
  bool local = true;
  for (GSList* item = files; item; item = item->next) {
    gchar* path = g_file_get_path(G_FILE(item->data));
    if (path)
      paths.emplace_back(path);
    else
      local = false;
    g_free(path);
  }
  g_slist_free_full(files, g_object_unref);
  if (!local || paths.empty()) return std::nullopt;
  return paths;
}

// A saved name typed without an extension gets the default one. When a file of that name exists already, the
// picker stays open with the name completed, so that its own overwrite question covers it.
bool completeExtension(GtkFileChooser* chooser, const FilePickerSpec& picker, std::vector<std::string>& paths) {
  if (picker.mode != FilePickerMode::Save || !picker.defaultExtension || picker.defaultExtension->empty() ||
      paths.size() != 1)
    return true;
  std::filesystem::path path(paths.front());
  if (path.has_extension()) return true;
  std::filesystem::path completed = path;
  completed += "." + *picker.defaultExtension;
  std::error_code error;
  if (std::filesystem::exists(completed, error)) {
    gtk_file_chooser_set_current_name(chooser, completed.filename().c_str());
    return false;
  }
  paths.front() = completed.string();
  return true;
}

void onPickerResponse(GtkDialog* dialog, gint response, gpointer data) {
  auto* pending = static_cast<Pending<Paths>*>(data);
  if (response != GTK_RESPONSE_ACCEPT) return pending->finish(std::nullopt);
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  Paths paths = chosenPaths(chooser);
  if (paths && !completeExtension(chooser, pending->picker, *paths)) return;
  pending->finish(std::move(paths));
}

void addFileTypes(GtkFileChooser* chooser, const std::vector<FileType>& types) {
  for (const auto& type : types) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, type.name.c_str());
    for (const auto& extension : type.extensions)
      gtk_file_filter_add_pattern(filter, extensionPattern(extension).c_str());
    gtk_file_chooser_add_filter(chooser, filter);
  }
  if (!types.empty()) return;
  GtkFileFilter* all = gtk_file_filter_new();
  gtk_file_filter_set_name(all, "All Files");
  gtk_file_filter_add_pattern(all, "*");
  gtk_file_chooser_add_filter(chooser, all);
}

}  // namespace

GtkDialogs::OpenDialog::OpenDialog(std::set<OpenDialog*>& open) : open_(open) { open_.insert(this); }

GtkDialogs::OpenDialog::~OpenDialog() {
  open_.erase(this);
  shield.reset();
  // The owner takes back the focus its dialog had, as the window the user returns to; without this the
  // focus would fall to the screen's root, and the engine's window would stop taking clicks.
  bool focused = dialog && gtk_window_is_active(GTK_WINDOW(dialog));
  if (dialog) gtk_widget_destroy(dialog);
  if (owner && focused) gdk_window_focus(owner, GDK_CURRENT_TIME);
  if (owner) g_object_unref(owner);
  if (group) g_object_unref(group);
}

GtkDialogs::~GtkDialogs() {
  // Dialogs still open when the program ends go with it; nobody waits for their answers any more.
  bool any = !open_.empty();
  while (!open_.empty()) delete *open_.begin();
  if (any) gdk_display_flush(gdk_display_get_default());
}

std::string extensionPattern(const std::string& extension) {
  std::string pattern = "*.";
  for (char c : extension) {
    auto byte = static_cast<unsigned char>(c);
    if (std::isalpha(byte))
      pattern.append({'[', static_cast<char>(std::tolower(byte)), static_cast<char>(std::toupper(byte)), ']'});
    else if (c == '*' || c == '?' || c == '[' || c == ']')
      pattern.append({'[', c, ']'});
    else
      pattern.push_back(c);
  }
  return pattern;
}

void GtkDialogs::ask(const QuestionSpec& question, std::function<void(std::optional<std::size_t>)> answered) {
  REQUIRE_MAIN_THREAD(mainThread_);
  if (!gtk_init_check(nullptr, nullptr)) return answered(std::nullopt);
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, messageType(question.icon), GTK_BUTTONS_NONE,
                                             "%s", question.text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), question.title.c_str());
  if (const char* icon = iconName(question.icon)) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_message_dialog_set_image(GTK_MESSAGE_DIALOG(dialog), gtk_image_new_from_icon_name(icon, GTK_ICON_SIZE_DIALOG));
    G_GNUC_END_IGNORE_DEPRECATIONS
  }
  for (std::size_t i = 0; i < question.buttons.size(); ++i) {
    const auto& button = question.buttons[i];
    // The page's labels are shown as they are: an underscore in them is no mnemonic.
    GtkWidget* widget = button.stock ? gtk_button_new_with_mnemonic(stockLabel(*button.stock))
                                     : gtk_button_new_with_label(button.label.c_str());
    gtk_widget_set_can_default(widget, TRUE);
    gtk_dialog_add_action_widget(GTK_DIALOG(dialog), widget, static_cast<gint>(i));
  }
  // Return presses the first button.
  if (!question.buttons.empty()) gtk_dialog_set_default_response(GTK_DIALOG(dialog), 0);
  auto* pending = new Pending<Pressed>(open_, std::move(answered));
  g_signal_connect(dialog, "response", G_CALLBACK(onQuestionResponse), pending);
  showModal(dialog, question.owner, pending);
}

void GtkDialogs::pickFiles(const FilePickerSpec& picker,
                           std::function<void(std::optional<std::vector<std::string>>)> chosen) {
  REQUIRE_MAIN_THREAD(mainThread_);
  if (!gtk_init_check(nullptr, nullptr)) return chosen(std::nullopt);
  using Mode = FilePickerMode;
  bool save = picker.mode == Mode::Save;
  bool folders = picker.mode == Mode::OneFolder || picker.mode == Mode::SeveralFolders;
  GtkFileChooserAction action = save      ? GTK_FILE_CHOOSER_ACTION_SAVE
                                : folders ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                          : GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkWidget* dialog =
      gtk_file_chooser_dialog_new(picker.title ? picker.title->c_str() : nullptr, nullptr, action, gtkText("_Cancel"),
                                  GTK_RESPONSE_CANCEL, gtkText(save ? "_Save" : "_Open"), GTK_RESPONSE_ACCEPT, nullptr);
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_select_multiple(chooser,
                                       picker.mode == Mode::SeveralFiles || picker.mode == Mode::SeveralFolders);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, save);
  if (!folders) addFileTypes(chooser, picker.types);
  // A folder that does not exist leaves the picker where it would start anyway.
  if (picker.folder) gtk_file_chooser_set_current_folder(chooser, picker.folder->c_str());
  if (picker.fileName && save) gtk_file_chooser_set_current_name(chooser, picker.fileName->c_str());
  if (picker.fileName && !save && picker.folder)
    gtk_file_chooser_select_filename(chooser, (*picker.folder / *picker.fileName).c_str());
  auto* pending = new Pending<Paths>(open_, std::move(chosen));
  pending->picker = picker;
  g_signal_connect(dialog, "response", G_CALLBACK(onPickerResponse), pending);
  showModal(dialog, picker.owner, pending);
}

}  // namespace palumeno::platform::linuxos
