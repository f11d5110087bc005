#pragma once
// The desktop's clipboard through GDK: plain text, and file lists in the forms file managers read
// (a URI list, and the copied-files form in which pasting makes a copy). GDK allows calls on the
// main thread only, and reads another program's content asynchronously, so this is the callback
// form that the core's main-thread calls serve.

#include "platform/async_clipboard.h"

typedef struct _GdkClipboard GdkClipboard;

namespace tv::platform::linux_desktop {

class GtkClipboard final : public AsyncClipboard {
 public:
  // The default display's clipboard; made on the main thread once GTK is initialised.
  GtkClipboard();

  void ReadFiles(Answer<std::vector<std::string>> answer) override;
  void ReadText(Answer<std::string> answer) override;
  void WriteFiles(const std::vector<std::string>& paths, Answer<bool> answer) override;

  // Asks a clipboard manager, where one runs, to keep what we put on the clipboard after the
  // process has ended; waits at most timeoutMs while running the main loop.
  void StoreForLater(int timeoutMs);

 private:
  GdkClipboard* clipboard_;
};

}  // namespace tv::platform::linux_desktop
