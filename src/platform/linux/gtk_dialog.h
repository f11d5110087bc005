#pragma once
// A modal GTK message with one "OK" button, shown over the viewer window when there is one. It
// returns when the user has closed it; the main loop keeps running meanwhile, as AppKit's modal
// dialogs let the run loop go on, so nothing the page posted is lost.

#include <string>

typedef struct _GtkWindow GtkWindow;

namespace tv::platform::linux_desktop {

enum class MessageKind { Info, Warning, Error };

// Without a parent (the notice without a link, a failed start: no viewer window exists yet) the
// message is a top-level window of the application's own rather than a dialog without a parent.
void ShowModalMessage(GtkWindow* parent, const std::string& title, const std::string& text, MessageKind kind);

// Closes every modal message that is up, as its "OK" would, so that each ShowModalMessage returns
// to its caller (main thread): for a quit that must not wait for the user.
void CloseModalMessages();

}  // namespace tv::platform::linux_desktop
