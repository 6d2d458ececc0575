#include "platform/linux/gtk_dialogs.hpp"

#include <gtk/gtk.h>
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
  if (GTK_IS_LABEL(widget)) g_signal_connect(widget, "activate-link", G_CALLBACK(onLink), data);
  else if (GTK_IS_CONTAINER(widget)) gtk_container_foreach(GTK_CONTAINER(widget), connectLinks, data);
}

const char* iconName(DialogIcon icon) {
  switch (icon) {
    case DialogIcon::Info: return "dialog-information";
    case DialogIcon::Warning: return "dialog-warning";
    case DialogIcon::Error: return "dialog-error";
    case DialogIcon::None: break;
  }
  return nullptr;
}

GtkMessageType messageType(DialogIcon icon) {
  switch (icon) {
    case DialogIcon::Info: return GTK_MESSAGE_INFO;
    case DialogIcon::Warning: return GTK_MESSAGE_WARNING;
    case DialogIcon::Error: return GTK_MESSAGE_ERROR;
    case DialogIcon::None: break;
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
    markup += "<a href=\"" + link + "\">" + link + "</a>";
    last = (*it)[0].second;
  }
  return markup + escape(std::string(last, text.cend()));
}

void GtkDialogs::showMessage(const MessageDialogSpec& dialogText, std::function<void()> closed) {
  // Without a display there is nobody to tell; the caller carries on as if it was dismissed.
  if (!gtk_init_check(nullptr, nullptr)) {
    if (closed) closed();
    return;
  }
  GtkWidget* dialog =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_DESTROY_WITH_PARENT, messageType(dialogText.icon), GTK_BUTTONS_OK, nullptr);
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
