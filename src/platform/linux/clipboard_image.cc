#include "platform/linux/clipboard_image.h"

#include <memory>
#include <utility>

#include "platform/linux/deadline_answer.h"

namespace tv::platform::linux_desktop {

namespace {

using pngAnswer = DeadlineAnswer<std::optional<std::string>>;

// A texture is immutable and so may be encoded on another thread; a screenshot's PNG takes long
// enough to stall the window if the main thread made it.
void encodeInThread(GTask* task, gpointer source, gpointer data, GCancellable*) {
  (void)source;
  GBytes* png = gdk_texture_save_to_png_bytes(GDK_TEXTURE(data));
  g_task_return_pointer(task, png, reinterpret_cast<GDestroyNotify>(g_bytes_unref));
}

void encoded(GObject*, GAsyncResult* result, gpointer data) {
  auto answer = pngAnswer::Take(data);
  GBytes* png = static_cast<GBytes*>(g_task_propagate_pointer(G_TASK(result), nullptr));
  if (answer->Answered()) {
    if (png != nullptr) g_bytes_unref(png);
    return;
  }
  if (png == nullptr) return static_cast<void>(answer->Give(Fail(connector::kImageUnreadableText)));
  gsize size = 0;
  const auto* bytes = static_cast<const char*>(g_bytes_get_data(png, &size));
  std::string got(bytes != nullptr ? bytes : "", size);
  g_bytes_unref(png);
  answer->Give(std::optional<std::string>(std::move(got)));
}

void textureRead(GObject* source, GAsyncResult* result, gpointer data) {
  auto answer = pngAnswer::Take(data);
  GError* error = nullptr;
  GdkTexture* texture = gdk_clipboard_read_texture_finish(GDK_CLIPBOARD(source), result, &error);
  g_clear_error(&error);
  if (answer->Answered()) {
    if (texture != nullptr) g_object_unref(texture);
    return;
  }
  // The clipboard said it holds an image: one that does not come as a texture cannot be read.
  if (texture == nullptr) return static_cast<void>(answer->Give(Fail(connector::kImageUnreadableText)));
  GTask* task = g_task_new(nullptr, nullptr, encoded, answer->Hold());
  g_task_set_task_data(task, texture, g_object_unref);
  g_task_run_in_thread(task, encodeInThread);
  g_object_unref(task);
}

}  // namespace

void ReadImageAsPng(GdkClipboard* clipboard, guint deadlineMs, std::string lateText,
                    AsyncClipboard::Answer<std::optional<std::string>> answer) {
  auto read = pngAnswer::Start(std::move(answer), deadlineMs, std::move(lateText));
  gdk_clipboard_read_texture_async(clipboard, read->Cancellable(), textureRead, read->Hold());
}

size_t PictureProviders(const connector::ClipboardPicture& picture, GdkContentProvider** room) {
  GBytes* bytes = g_bytes_new(picture.bytes.data(), picture.bytes.size());
  GdkTexture* texture = gdk_texture_new_from_bytes(bytes, nullptr);
  if (texture == nullptr) {
    g_bytes_unref(bytes);
    return 0;
  }
  // A program that asks for the picture's own type gets its very bytes; any other image type is
  // made from the texture.
  room[0] = gdk_content_provider_new_for_bytes(picture.mimeType.c_str(), bytes);
  room[1] = gdk_content_provider_new_typed(GDK_TYPE_TEXTURE, texture);
  g_bytes_unref(bytes);
  g_object_unref(texture);
  return 2;
}

std::vector<std::pair<std::string, std::string>> PictureForms(const connector::ClipboardPicture& picture) {
  std::vector<std::pair<std::string, std::string>> forms = {{picture.mimeType, picture.bytes}};
  if (picture.mimeType == "image/png") return forms;
  GBytes* bytes = g_bytes_new(picture.bytes.data(), picture.bytes.size());
  GdkTexture* texture = gdk_texture_new_from_bytes(bytes, nullptr);
  g_bytes_unref(bytes);
  if (texture == nullptr) return forms;
  GBytes* png = gdk_texture_save_to_png_bytes(texture);
  g_object_unref(texture);
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(png, &size));
  forms.emplace_back("image/png", std::string(data != nullptr ? data : "", size));
  g_bytes_unref(png);
  return forms;
}

}  // namespace tv::platform::linux_desktop
