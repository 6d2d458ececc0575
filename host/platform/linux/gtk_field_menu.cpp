#include "platform/linux/gtk_field_menu.hpp"

#include <gtk/gtk.h>

#include <memory>
#include <utility>

namespace palumeno::platform::linuxos {
namespace {

struct OpenMenu {
  engine::FieldState field;
  std::function<void(std::optional<engine::FieldAction>)> chosen;
  std::optional<engine::FieldAction> taken;
  GtkWidget* menu = nullptr;
  bool closing = false;
};

// The menu closes before its item is activated: the answer waits until both have been heard.
gboolean answer(gpointer data) {
  std::unique_ptr<OpenMenu> open(static_cast<OpenMenu*>(data));
  gtk_widget_destroy(open->menu);
  open->chosen(open->taken);
  return G_SOURCE_REMOVE;
}

void onActivate(GtkMenuItem* item, gpointer data) {
  auto* open = static_cast<OpenMenu*>(data);
  open->taken = static_cast<engine::FieldAction>(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), "action")));
}

void onDeactivate(GtkMenuShell*, gpointer data) {
  auto* open = static_cast<OpenMenu*>(data);
  if (std::exchange(open->closing, true)) return;
  g_idle_add(answer, data);
}

GdkRectangle placeOf(const engine::FieldState& field, GdkWindow* root) {
  GdkRectangle at{field.screenX, field.screenY, 1, 1};
  // A right-click puts the menu where the pointer is, whatever the document says.
  if (field.pointer)
    if (GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(root)))
      gdk_window_get_device_position(root, gdk_seat_get_pointer(seat), &at.x, &at.y, nullptr);
  return at;
}

void build(OpenMenu* open, bool clipboardHasText) {
  GdkWindow* root = gdk_get_default_root_window();
  open->menu = gtk_menu_new();
  for (const auto& entry : engine::kFieldMenu) {
    GtkWidget* item = gtk_menu_item_new_with_label(entry.label);
    gtk_widget_set_sensitive(item, engine::fieldActionAvailable(entry.action, open->field, clipboardHasText));
    g_object_set_data(G_OBJECT(item), "action", GINT_TO_POINTER(static_cast<int>(entry.action)));
    g_signal_connect(item, "activate", G_CALLBACK(onActivate), open);
    gtk_menu_shell_append(GTK_MENU_SHELL(open->menu), item);
  }
  gtk_widget_show_all(open->menu);
  g_signal_connect(open->menu, "deactivate", G_CALLBACK(onDeactivate), open);
  GdkRectangle at = placeOf(open->field, root);
  gtk_menu_popup_at_rect(GTK_MENU(open->menu), root, &at, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, nullptr);
  // A menu that could not take the pointer and keyboard (another program holds them) is not shown at all.
  if (!gtk_widget_get_mapped(open->menu)) onDeactivate(nullptr, open);
}

void onTargets(GtkClipboard*, GdkAtom* targets, gint count, gpointer data) {
  build(static_cast<OpenMenu*>(data), targets && gtk_targets_include_text(targets, count));
}

}  // namespace

void showFieldMenu(const engine::FieldState& field, std::function<void(std::optional<engine::FieldAction>)> chosen) {
  if (!gtk_init_check(nullptr, nullptr)) {
    chosen(std::nullopt);
    return;
  }
  auto* open = new OpenMenu{field, std::move(chosen), std::nullopt, nullptr};
  // Paste is greyed when the clipboard holds no text; the question is asked without waiting on the loop.
  gtk_clipboard_request_targets(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), onTargets, open);
}

}  // namespace palumeno::platform::linuxos
