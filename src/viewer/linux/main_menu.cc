#include "viewer/linux/main_menu.h"

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <string>

#include "viewer/app.h"

namespace tv::viewer::linux_shell {

namespace {

struct editCommand {
  const char* action;
  const char* title;
  const char* command;
  const char* accel;
};

// The titles' umlauts are the precomposed characters. The underscore marks each title's mnemonic
// (Alt and the letter on the bar, the letter alone in an open menu), one letter per menu.
constexpr editCommand kEditCommands[] = {
    {"cut", "Aus_schneiden", WEBKIT_EDITING_COMMAND_CUT, "<Control>x"},
    {"copy", "_Kopieren", WEBKIT_EDITING_COMMAND_COPY, "<Control>c"},
    {"paste", "_Einf\xC3\xBCgen", WEBKIT_EDITING_COMMAND_PASTE, "<Control>v"},
    {"select-all", "_Alles ausw\xC3\xA4hlen", WEBKIT_EDITING_COMMAND_SELECT_ALL, "<Control>a"},
};

void quit(GSimpleAction*, GVariant*, gpointer application) { g_application_quit(G_APPLICATION(application)); }

// The action's name arrives without its prefix: choosing win.copy gives "copy", which matches the
// second row and runs WebKit's copy command. A name outside the table does nothing.
void edit(GSimpleAction* action, GVariant*, gpointer web) {
  for (const auto& command : kEditCommands) {
    if (g_strcmp0(g_action_get_name(G_ACTION(action)), command.action) == 0) {
      webkit_web_view_execute_editing_command(WEBKIT_WEB_VIEW(web), command.command);
    }
  }
}

void addItem(GMenu* menu, const char* title, const char* action, const char* accel) {
  GMenuItem* item = g_menu_item_new(title, action);
  g_menu_item_set_attribute(item, "accel", "s", accel);
  g_menu_append_item(menu, item);
  // The menu has copied the item's attributes, so this reference is no longer needed.
  g_object_unref(item);
}

void returnKeyboard(GtkPopover*, gpointer web) { gtk_widget_grab_focus(GTK_WIDGET(web)); }

// A mnemonic gives the keyboard to the menu bar, which keeps it when its menu closes (an item
// chosen, Escape): the typing that follows belongs to the page.
void returnKeyboardAfterMenus(GtkWidget* widget, WebKitWebView* web) {
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child != nullptr;
       child = gtk_widget_get_next_sibling(child)) {
    if (GTK_IS_POPOVER(child)) {
      // Tied to the view, so that a menu closing as the window goes finds no view that is gone.
      g_signal_connect_object(child, "closed", G_CALLBACK(returnKeyboard), web, static_cast<GConnectFlags>(0));
    } else if (child != GTK_WIDGET(web)) {
      returnKeyboardAfterMenus(child, web);
    }
  }
}

// The window makes its menu bar when it is first shown.
void menusMade(GtkWidget* window, gpointer web) {
  g_signal_handlers_disconnect_by_func(window, reinterpret_cast<gpointer>(menusMade), web);
  returnKeyboardAfterMenus(window, WEBKIT_WEB_VIEW(web));
}

}  // namespace

void InstallMainMenu(GtkApplication* application, GtkApplicationWindow* window, WebKitWebView* web) {
  GSimpleAction* quitAction = g_simple_action_new("quit", nullptr);
  g_signal_connect(quitAction, "activate", G_CALLBACK(quit), application);
  g_action_map_add_action(G_ACTION_MAP(application), G_ACTION(quitAction));
  g_object_unref(quitAction);
  const char* quitAccels[] = {"<Control>q", nullptr};
  gtk_application_set_accels_for_action(application, "app.quit", quitAccels);

  GMenu* bar = g_menu_new();
  GMenu* appMenu = g_menu_new();
  addItem(appMenu, (std::string(kDialogTitle) + " _beenden").c_str(), "app.quit", "<Control>q");
  g_menu_append_submenu(bar, (std::string("_") + kDialogTitle).c_str(), G_MENU_MODEL(appMenu));
  g_object_unref(appMenu);

  GMenu* editMenu = g_menu_new();
  for (const auto& command : kEditCommands) {
    GSimpleAction* action = g_simple_action_new(command.action, nullptr);
    g_signal_connect(action, "activate", G_CALLBACK(edit), web);
    g_action_map_add_action(G_ACTION_MAP(window), G_ACTION(action));
    g_object_unref(action);
    const std::string detailed = std::string("win.") + command.action;
    addItem(editMenu, command.title, detailed.c_str(), command.accel);
  }
  g_menu_append_submenu(bar, "_Bearbeiten", G_MENU_MODEL(editMenu));
  g_object_unref(editMenu);

  gtk_application_set_menubar(application, G_MENU_MODEL(bar));
  g_object_unref(bar);
  gtk_application_window_set_show_menubar(window, TRUE);
  g_signal_connect_after(window, "map", G_CALLBACK(menusMade), web);
}

}  // namespace tv::viewer::linux_shell
