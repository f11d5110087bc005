#pragma once
// The desktop's clipboard through GDK: plain text, and file lists in the forms file managers read
// (a URI list, and the copied-files form in which pasting makes a copy). GDK allows calls on the
// main thread only, and reads another program's content asynchronously, so this is the callback
// form that the core's main-thread calls serve. Every read and write answers within a bound,
// whether or not the other program or the compositor ever does.

#include "platform/async_clipboard.h"

#include <cstdint>
#include <memory>

#include "platform/linux/gtk_clipboard_read_gate.h"

typedef struct _GdkClipboard GdkClipboard;

namespace tv::platform::linux_desktop {

class GtkClipboard final : public AsyncClipboard {
 public:
  // The default display's clipboard; made on the main thread once GTK is initialised.
  GtkClipboard();
  ~GtkClipboard() override;
  GtkClipboard(const GtkClipboard&) = delete;
  GtkClipboard& operator=(const GtkClipboard&) = delete;

  void ReadFiles(Answer<std::vector<std::string>> answer) override;
  void ReadText(Answer<std::string> answer) override;
  void WriteFiles(const std::vector<std::string>& paths, Answer<bool> answer) override;

  // Asks a clipboard manager, where one runs, to keep what we put on the clipboard after the
  // process has ended. Asks once, and waits at most timeoutMs as a whole while running the main
  // loop; afterwards GTK's own store at the application's shut-down finds nothing left to ask for.
  void StoreForLater(int timeoutMs);

 private:
  // Under Wayland the compositor takes a selection only with an input event of ours newer than the
  // selection it holds, and drops it without a word otherwise; GDK would then take our own stale
  // content for the clipboard's from then on.
  bool compositorWouldTake();
  void clipboardChanged();
  void readTextNow(Answer<std::string> answer, unsigned leftMs);

  GdkClipboard* clipboard_;
  // Every read of the clipboard's content passes it first.
  std::shared_ptr<ClipboardReadGate> readGate_;
  unsigned long changedHandler_ = 0;
  // The last input event's time (as GDK's devices tell it) when another program's content last
  // came in; 0 before any.
  uint32_t inputAtForeignContent_ = 0;
  bool foreignContentSeen_ = false;
};

}  // namespace tv::platform::linux_desktop
