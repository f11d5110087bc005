/*
 * Reads and replaces the desktop clipboard through GDK's asynchronous calls. Each read allocates a
 * record holding the answer callback, a cancellable and a timer; GDK hands it back to filesRead or
 * textRead, which frees it after answering. The timer does not answer by itself: it cancels the
 * read, and the cancelled read then arrives through the same callback. Writing answers before it
 * returns, and StoreForLater runs the main loop until the store has finished or its deadline has
 * passed.
 */
#include "platform/linux/gtk_clipboard.h"

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <utility>

namespace tv::platform::linux_desktop {

namespace {

inline constexpr const char* kSetFailedText = "Dateien konnten nicht in die Zwischenablage gelegt werden";
inline constexpr const char* kNoAnswerText = "Die Zwischenablage antwortet nicht";
// Another program serves what it put on the clipboard; one that never answers must not hold the
// page's request, and the worker with it, for good.
inline constexpr guint kReadTimeoutSeconds = 10;

// Belongs to the running read from the async call until the finish callback takes it into a
// unique_ptr. The timer holds a bare pointer to it, so the record must not go while the timer is
// still set.
template <class T>
struct pendingRead {
  explicit pendingRead(AsyncClipboard::Answer<T> answer) : answer(std::move(answer)) {
    timeout = g_timeout_add_seconds(
        kReadTimeoutSeconds,
        [](gpointer data) -> gboolean {
          auto* pending = static_cast<pendingRead*>(data);
          // Returning G_SOURCE_REMOVE ends the timer, so the id is cleared first; otherwise the
          // destructor would remove a source that no longer exists.
          pending->timeout = 0;
          g_cancellable_cancel(pending->cancellable);
          return G_SOURCE_REMOVE;
        },
        this);
  }
  ~pendingRead() {
    // An answer in time leaves the timer pending; without this it would fire on a freed record.
    if (timeout != 0) g_source_remove(timeout);
    g_object_unref(cancellable);
  }
  // Whether the read ended by the timeout, clearing its error: a refusal reads as an empty
  // clipboard, a timeout does not.
  static bool endedLate(GError*& error) {
    // Only the timer cancels this cancellable, so a cancelled error means that the time ran out.
    const bool late = error != nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    g_clear_error(&error);
    return late;
  }

  AsyncClipboard::Answer<T> answer;
  // Set by its initialiser before the constructor body runs, so it exists when the timer is
  // started.
  GCancellable* cancellable = g_cancellable_new();
  guint timeout = 0;
};

void filesRead(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<pendingRead<std::vector<std::string>>> pending(
      static_cast<pendingRead<std::vector<std::string>>*>(data));
  GError* error = nullptr;
  const GValue* value = gdk_clipboard_read_value_finish(GDK_CLIPBOARD(source), result, &error);
  std::vector<std::string> paths;
  // An empty clipboard, or one without files, reads as no files, as a pasteboard without file
  // URLs does.
  if (value != nullptr && G_VALUE_HOLDS(value, GDK_TYPE_FILE_LIST)) {
    auto* list = static_cast<GdkFileList*>(g_value_get_boxed(value));
    GSList* files = list != nullptr ? gdk_file_list_get_files(list) : nullptr;
    for (GSList* item = files; item != nullptr; item = item->next) {
      // A file without a local path gives null here and is left out of the answer.
      char* path = g_file_get_path(G_FILE(item->data));
      if (path != nullptr && path[0] == '/') paths.emplace_back(path);
      g_free(path);
    }
    // Frees the list cells alone; the files still belong to the GdkFileList.
    g_slist_free(files);
  }
  if (pending->endedLate(error)) return pending->answer(Fail(kNoAnswerText));
  pending->answer(std::move(paths));
}

void textRead(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<pendingRead<std::string>> pending(static_cast<pendingRead<std::string>*>(data));
  GError* error = nullptr;
  char* text = gdk_clipboard_read_text_finish(GDK_CLIPBOARD(source), result, &error);
  std::string answer = text != nullptr ? text : "";
  g_free(text);
  if (pending->endedLate(error)) return pending->answer(Fail(kNoAnswerText));
  pending->answer(std::move(answer));
}

// g_bytes_new copies the text, so the string may go afterwards.
GBytes* bytesOf(const std::string& text) { return g_bytes_new(text.data(), text.size()); }

}  // namespace

GtkClipboard::GtkClipboard() : clipboard_(gdk_display_get_clipboard(gdk_display_get_default())) {}

void GtkClipboard::ReadFiles(Answer<std::vector<std::string>> answer) {
  // Without a clipboard the answer comes at once, from inside this call, and counts as empty.
  if (clipboard_ == nullptr) return answer(std::vector<std::string>{});
  auto* pending = new pendingRead<std::vector<std::string>>(std::move(answer));
  gdk_clipboard_read_value_async(clipboard_, GDK_TYPE_FILE_LIST, G_PRIORITY_DEFAULT, pending->cancellable, filesRead,
                                 pending);
}

void GtkClipboard::ReadText(Answer<std::string> answer) {
  if (clipboard_ == nullptr) return answer(std::string());
  auto* pending = new pendingRead<std::string>(std::move(answer));
  gdk_clipboard_read_text_async(clipboard_, pending->cancellable, textRead, pending);
}

void GtkClipboard::WriteFiles(const std::vector<std::string>& paths, Answer<bool> answer) {
  if (clipboard_ == nullptr) return answer(Fail(kSetFailedText));
  std::string uriList;
  std::string copied = "copy";
  GSList* files = nullptr;
  for (const auto& path : paths) {
    GFile* file = g_file_new_for_path(path.c_str());
    char* uri = g_file_get_uri(file);
    uriList += std::string(uri) + "\r\n";
    copied += "\n" + std::string(uri);
    g_free(uri);
    files = g_slist_prepend(files, file);
  }
  // Prepending avoids walking the list for every file but builds it backwards; this restores the
  // caller's order.
  files = g_slist_reverse(files);
  GdkFileList* list = gdk_file_list_new_from_list(files);
  // The GdkFileList keeps its own references, so the cells and the ones taken above are released.
  g_slist_free_full(files, g_object_unref);

  GBytes* uriBytes = bytesOf(uriList);
  GBytes* copiedBytes = bytesOf(copied);
  GdkContentProvider* providers[] = {
      gdk_content_provider_new_typed(GDK_TYPE_FILE_LIST, list),
      gdk_content_provider_new_for_bytes("text/uri-list", uriBytes),
      // The form in which file managers of the GNOME family paste a copy of the files.
      gdk_content_provider_new_for_bytes("x-special/gnome-copied-files", copiedBytes),
  };
  g_bytes_unref(uriBytes);
  g_bytes_unref(copiedBytes);
  g_boxed_free(GDK_TYPE_FILE_LIST, list);
  // The union takes over the three providers, which is why only content is released below.
  GdkContentProvider* content = gdk_content_provider_new_union(providers, G_N_ELEMENTS(providers));
  // Replaces whatever was there; GDK gives no answer that could refuse it.
  gdk_clipboard_set_content(clipboard_, content);
  g_object_unref(content);
  answer(true);
}

void GtkClipboard::StoreForLater(int timeoutMs) {
  // Content that another program owns is not ours to store.
  if (clipboard_ == nullptr || !gdk_clipboard_is_local(clipboard_)) return;
  // Shared with the callback: a manager that answers after the deadline must find it still there.
  struct storing {
    bool done = false;
    bool abandoned = false;
  };
  auto* state = new storing;
  gdk_clipboard_store_async(
      clipboard_, G_PRIORITY_DEFAULT, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        gdk_clipboard_store_finish(GDK_CLIPBOARD(source), result, nullptr);
        auto* state = static_cast<storing*>(data);
        // Whichever side comes second frees the record. If the store finishes in time, the waiting
        // function deletes it; if the deadline passes first, abandoned is set and this callback
        // deletes it later.
        if (state->abandoned) {
          delete state;
          return;
        }
        state->done = true;
      },
      state);
  bool late = false;
  guint deadline = g_timeout_add(
      static_cast<guint>(timeoutMs),
      [](gpointer data) -> gboolean {
        *static_cast<bool*>(data) = true;
        return G_SOURCE_REMOVE;
      },
      &late);
  while (!state->done && !late) g_main_context_iteration(nullptr, TRUE);
  // The timer writes to late on this stack frame, so it has to be gone before the function
  // returns.
  if (!late) g_source_remove(deadline);
  if (state->done) {
    delete state;
  } else {
    state->abandoned = true;
  }
}

}  // namespace tv::platform::linux_desktop
