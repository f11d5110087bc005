#pragma once
// The desktop's clipboard through GDK: plain text, and file lists in the forms file managers read
// (a URI list, and the copied-files form in which pasting makes a copy). GDK allows calls on the
// main thread only, and reads another program's content asynchronously, so this is the callback
// form that the core's main-thread calls serve. Every read and write answers within a bound,
// whether or not the other program or the compositor ever does.

#include "platform/async_clipboard.h"

#include <memory>

#include "platform/linux/gtk_clipboard_read_gate.h"
#include "platform/linux/gtk_clipboard_wayland_selection.h"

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
  void ReadImage(Answer<std::optional<std::string>> answer) override;
  void WriteFiles(const std::vector<std::string>& paths, Answer<bool> answer) override;
  void WriteFileAndPicture(const std::string& path, const connector::ClipboardPicture& picture,
                           Answer<bool> answer) override;

  // Asks a clipboard manager, where one runs, to keep what we put on the clipboard after the
  // process has ended. Asks once, and waits at most timeoutMs as a whole while running the main
  // loop; afterwards GTK's own store at the application's shut-down finds nothing left to ask for.
  void StoreForLater(int timeoutMs);

 private:
  void readTextNow(Answer<std::string> answer, unsigned leftMs);
  // Puts the files on the clipboard in every file-list form, with the further providers (which it
  // takes over) beside them.
  void writeFiles(const std::vector<std::string>& paths, const connector::ClipboardPicture* picture,
                  Answer<bool> answer);

  GdkClipboard* clipboard_;
  // Every read of the clipboard's content passes it first.
  std::shared_ptr<ClipboardReadGate> readGate_;
  // Null but under Wayland, where the viewer sets the clipboard itself.
  std::shared_ptr<WaylandSelection> selection_;
};

}  // namespace tv::platform::linux_desktop
