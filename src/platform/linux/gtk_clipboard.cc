#include "platform/linux/gtk_clipboard.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/clipboard_formats.h"
#include "platform/linux/clipboard_image.h"
#include "platform/linux/clipboard_offered.h"
#include "platform/linux/deadline_answer.h"

namespace tv::platform::linux_desktop {

namespace {

inline constexpr const char* kSetFailedText = "Dateien konnten nicht in die Zwischenablage gelegt werden";
inline constexpr const char* kNoAnswerText = "Die Zwischenablage antwortet nicht";
// Under Wayland: no window of ours had the keyboard within the read's deadline.
inline constexpr const char* kNotKnownText = "Die Zwischenablage ist erst lesbar, wenn das Fenster aktiv war";
// Another program serves what it put on the clipboard, and a file list or a text is at hand at
// once in any program that still runs; one that is stopped or hangs must not hold the page's
// request, the worker behind it, or the start-up, for longer than a user waits for a paste.
inline constexpr guint kReadTimeoutMs = 5000;
// How long the compositor may take to send back the selection it took: it does so within a round
// trip (weston in a fraction of a millisecond), so this only bounds one that never answers.
inline constexpr guint kWriteConfirmMs = 1000;
// More than the connector takes of a text (512 KiB), and more than 32 URIs of the longest paths.
inline constexpr size_t kMaxReadBytes = 1 << 20;
inline constexpr gsize kReadBlock = 64 * 1024;

inline constexpr const char* kUriList = "text/uri-list";
inline constexpr const char* kCopiedFiles = "x-special/gnome-copied-files";
// The names of UTF-8 text, as X11 (through GDK) and Wayland programs offer it.
inline constexpr const char* kUtf8TextTypes[] = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain"};

// The content as the other program served it, in the first of the asked types that it offers.
struct clipboardBytes {
  std::string mimeType;
  std::string bytes;
  bool complete = true;  // false when cut at kMaxReadBytes
};
// No value: the clipboard offers none of the types, or its owner refused them.
using bytesAnswer = DeadlineAnswer<std::optional<clipboardBytes>>;

// One read under way; owned by whichever GIO callback is pending, one at a time.
struct streamRead {
  explicit streamRead(std::shared_ptr<bytesAnswer> answer) : answer(std::move(answer)) {}
  streamRead(const streamRead&) = delete;
  streamRead& operator=(const streamRead&) = delete;
  ~streamRead() {
    if (stream != nullptr) g_object_unref(stream);
  }
  std::shared_ptr<bytesAnswer> answer;
  GInputStream* stream = nullptr;
  clipboardBytes got;
};

void blockRead(GObject* source, GAsyncResult* result, gpointer data);

void readOn(std::unique_ptr<streamRead> read) {
  GInputStream* stream = read->stream;
  GCancellable* cancellable = read->answer->Cancellable();
  g_input_stream_read_bytes_async(stream, kReadBlock, G_PRIORITY_DEFAULT, cancellable, blockRead, read.release());
}

void blockRead(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<streamRead> read(static_cast<streamRead*>(data));
  GError* error = nullptr;
  GBytes* block = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
  g_clear_error(&error);
  if (read->answer->Answered()) {
    if (block != nullptr) g_bytes_unref(block);
    return;
  }
  // A transfer that breaks off reads as no content, as a refusal does.
  if (block == nullptr) return static_cast<void>(read->answer->Give(std::nullopt));
  gsize size = 0;
  const auto* bytes = static_cast<const char*>(g_bytes_get_data(block, &size));
  if (size == 0) {
    g_bytes_unref(block);
    read->answer->Give(std::move(read->got));
    return;
  }
  const size_t room = kMaxReadBytes - read->got.bytes.size();
  read->got.bytes.append(bytes, std::min<size_t>(size, room));
  g_bytes_unref(block);
  if (size >= room) {
    read->got.complete = false;
    read->answer->Give(std::move(read->got));
    return;
  }
  readOn(std::move(read));
}

void streamStarted(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<streamRead> read(static_cast<streamRead*>(data));
  const char* mimeType = nullptr;
  GError* error = nullptr;
  GInputStream* stream = gdk_clipboard_read_finish(GDK_CLIPBOARD(source), result, &mimeType, &error);
  g_clear_error(&error);
  read->stream = stream;
  if (read->answer->Answered()) return;
  if (stream == nullptr) return static_cast<void>(read->answer->Give(std::nullopt));
  read->got.mimeType = mimeType != nullptr ? mimeType : "";
  readOn(std::move(read));
}

template <size_t N>
void readBytes(GdkClipboard* clipboard, const char* const (&mimeTypes)[N], const std::shared_ptr<bytesAnswer>& answer) {
  const char* types[N + 1];
  for (size_t i = 0; i < N; ++i) types[i] = mimeTypes[i];
  types[N] = nullptr;
  gdk_clipboard_read_async(clipboard, types, G_PRIORITY_DEFAULT, answer->Cancellable(), streamStarted,
                           new streamRead(answer));
}

std::vector<std::string> pathsOf(const std::optional<clipboardBytes>& got) {
  if (!got) return {};
  auto uris = got->mimeType == kCopiedFiles ? UrisOfCopiedFiles(got->bytes) : UrisOfUriList(got->bytes);
  // A list cut short ends in a URI cut short.
  if (!got->complete && !uris.empty()) uris.pop_back();
  std::vector<std::string> paths;
  for (const auto& uri : uris) {
    if (auto path = LocalPathOfUri(uri); !path.empty()) paths.push_back(std::move(path));
  }
  return paths;
}

// g_bytes_new copies the text, so the string may go afterwards.
GBytes* bytesOf(const std::string& text) { return g_bytes_new(text.data(), text.size()); }

}  // namespace

GtkClipboard::GtkClipboard()
    : clipboard_(gdk_display_get_clipboard(gdk_display_get_default())),
      readGate_(ClipboardReadGate::Make(gdk_display_get_default())),
      selection_(WaylandSelection::Make(gdk_display_get_default())) {}

GtkClipboard::~GtkClipboard() = default;

void GtkClipboard::ReadFiles(Answer<std::vector<std::string>> answer) {
  if (clipboard_ == nullptr) return answer(std::vector<std::string>{});
  auto shared = std::make_shared<Answer<std::vector<std::string>>>(std::move(answer));
  readGate_->Pass(
      kReadTimeoutMs,
      [this, shared](guint leftMs) {
        if (OffersNoneOf(clipboard_, {kUriList, kCopiedFiles})) return (*shared)(std::vector<std::string>{});
        auto read = bytesAnswer::Start(
            [answer = std::move(*shared)](Result<std::optional<clipboardBytes>> got) {
              if (!got) return answer(std::unexpected(std::move(got.error())));
              answer(pathsOf(*got));
            },
            leftMs, kNoAnswerText);
        static constexpr const char* kFileListTypes[] = {kUriList, kCopiedFiles};
        readBytes(clipboard_, kFileListTypes, read);
      },
      [shared] { (*shared)(Fail(kNotKnownText)); });
}

void GtkClipboard::ReadText(Answer<std::string> answer) {
  if (clipboard_ == nullptr) return answer(std::string());
  auto shared = std::make_shared<Answer<std::string>>(std::move(answer));
  readGate_->Pass(
      kReadTimeoutMs, [this, shared](guint leftMs) { readTextNow(std::move(*shared), leftMs); },
      [shared] { (*shared)(Fail(kNotKnownText)); });
}

void GtkClipboard::readTextNow(Answer<std::string> answer, guint leftMs) {
  GdkContentFormats* offered = gdk_clipboard_get_formats(clipboard_);
  bool utf8Offered = false;
  for (const char* type : kUtf8TextTypes)
    utf8Offered = utf8Offered || gdk_content_formats_contain_mime_type(offered, type);
  if (utf8Offered) {
    auto read = bytesAnswer::Start(
        [answer = std::move(answer)](Result<std::optional<clipboardBytes>> got) {
          if (!got) return answer(std::unexpected(std::move(got.error())));
          answer(*got ? ValidUtf8((*got)->bytes) : std::string());
        },
        leftMs, kNoAnswerText);
    readBytes(clipboard_, kUtf8TextTypes, read);
    return;
  }
  if (OffersNothingAs(clipboard_, G_TYPE_STRING)) return answer(std::string());
  // Text in another character set: GDK's reader converts it.
  auto read = DeadlineAnswer<std::string>::Start(std::move(answer), leftMs, kNoAnswerText);
  gdk_clipboard_read_text_async(
      clipboard_, read->Cancellable(),
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto read = DeadlineAnswer<std::string>::Take(data);
        GError* error = nullptr;
        char* text = gdk_clipboard_read_text_finish(GDK_CLIPBOARD(source), result, &error);
        g_clear_error(&error);
        // A refusal reads as an empty clipboard.
        read->Give(ValidUtf8(text != nullptr ? text : ""));
        g_free(text);
      },
      read->Hold());
}

void GtkClipboard::ReadImage(Answer<std::optional<std::string>> answer) {
  if (clipboard_ == nullptr) return answer(std::nullopt);
  auto shared = std::make_shared<Answer<std::optional<std::string>>>(std::move(answer));
  readGate_->Pass(
      kReadTimeoutMs,
      [this, shared](guint leftMs) {
        if (!OffersAs(clipboard_, GDK_TYPE_TEXTURE)) return (*shared)(std::nullopt);
        ReadImageAsPng(clipboard_, leftMs, kNoAnswerText, std::move(*shared));
      },
      [shared] { (*shared)(Fail(kNotKnownText)); });
}

void GtkClipboard::WriteFiles(const std::vector<std::string>& paths, Answer<bool> answer) {
  writeFiles(paths, nullptr, std::move(answer));
}

void GtkClipboard::WriteFileAndPicture(const std::string& path, const connector::ClipboardPicture& picture,
                                       Answer<bool> answer) {
  writeFiles({path}, &picture, std::move(answer));
}

void GtkClipboard::writeFiles(const std::vector<std::string>& paths, const connector::ClipboardPicture* picture,
                              Answer<bool> answer) {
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
  if (selection_) {
    g_slist_free_full(files, g_object_unref);
    // The compositor gives the selection only to the client with the keyboard, and tells only
    // that one which it took: without the keyboard nothing is asked, and nothing is changed.
    if (!readGate_->HasKeyboard()) return answer(Fail(kSetFailedText));
    // The list, and the form in which file managers of the GNOME family paste a copy of the files.
    WaylandSelection::Content content = {{kUriList, uriList}, {kCopiedFiles, copied}};
    if (picture != nullptr) {
      for (auto& form : PictureForms(*picture)) content.push_back(std::move(form));
    }
    selection_->Set(std::move(content), kWriteConfirmMs,
                    [answer = std::move(answer)](bool taken) { taken ? answer(true) : answer(Fail(kSetFailedText)); });
    return;
  }
  files = g_slist_reverse(files);
  GdkFileList* list = gdk_file_list_new_from_list(files);
  g_slist_free_full(files, g_object_unref);

  GBytes* uriBytes = bytesOf(uriList);
  GBytes* copiedBytes = bytesOf(copied);
  std::vector<GdkContentProvider*> providers = {
      gdk_content_provider_new_typed(GDK_TYPE_FILE_LIST, list),
      gdk_content_provider_new_for_bytes(kUriList, uriBytes),
      // The form in which file managers of the GNOME family paste a copy of the files.
      gdk_content_provider_new_for_bytes(kCopiedFiles, copiedBytes),
  };
  if (picture != nullptr) {
    GdkContentProvider* pictures[2];
    providers.insert(providers.end(), pictures, pictures + PictureProviders(*picture, pictures));
  }
  g_bytes_unref(uriBytes);
  g_bytes_unref(copiedBytes);
  g_boxed_free(GDK_TYPE_FILE_LIST, list);
  GdkContentProvider* content = gdk_content_provider_new_union(providers.data(), providers.size());
  // Under X11 a refused claim shows at once.
  const bool claimed = gdk_clipboard_set_content(clipboard_, content);
  g_object_unref(content);
  if (!claimed) return answer(Fail(kSetFailedText));
  answer(true);
}

void GtkClipboard::StoreForLater(int timeoutMs) {
  if (clipboard_ == nullptr || !gdk_clipboard_is_local(clipboard_)) return;
  auto stored = DeadlineAnswer<bool>::Start([](Result<bool>) {}, static_cast<guint>(timeoutMs), kNoAnswerText);
  gdk_clipboard_store_async(
      clipboard_, G_PRIORITY_DEFAULT, stored->Cancellable(),
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto stored = DeadlineAnswer<bool>::Take(data);
        gdk_clipboard_store_finish(GDK_CLIPBOARD(source), result, nullptr);
        stored->Give(true);
      },
      stored->Hold());
  while (!stored->Answered()) g_main_context_iteration(nullptr, TRUE);
  // GTK asks once more for every clipboard that is still ours when the application shuts down,
  // and waits up to 10 s for a manager that never answers. A manager that did answer has its copy,
  // and takes the clipboard over once we let go of it, as it does when a program ends.
  if (gdk_clipboard_is_local(clipboard_) && gdk_clipboard_get_content(clipboard_) != nullptr) {
    gdk_clipboard_set_content(clipboard_, nullptr);
  }
}

}  // namespace tv::platform::linux_desktop
