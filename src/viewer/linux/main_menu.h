#pragma once
// The menu bar: the application menu with quitting, and the edit menu whose commands act on the
// page. Ctrl+Q quits; the editing keys reach the focused page. Alt+T and Alt+B open the menus.

typedef struct _GtkApplication GtkApplication;
typedef struct _GtkApplicationWindow GtkApplicationWindow;
typedef struct _WebKitWebView WebKitWebView;

namespace tv::viewer::linux_shell {

void InstallMainMenu(GtkApplication* application, GtkApplicationWindow* window, WebKitWebView* web);

}  // namespace tv::viewer::linux_shell
