#pragma once
// Compiles a content filter into a store folder through the engine, as the viewer does, and
// waits for the engine's answer.

#include <webkit/webkit.h>

#include <string>

namespace tv::viewer::linux_shell::test {

// The engine's error text, or "" when the filter compiled.
inline std::string CompileFilter(const std::string& folder, const char* identifier, const std::string& rules) {
  struct outcome {
    bool done = false;
    std::string error;
  } result;
  WebKitUserContentFilterStore* store = webkit_user_content_filter_store_new(folder.c_str());
  GBytes* source = g_bytes_new(rules.data(), rules.size());
  webkit_user_content_filter_store_save(
      store, identifier, source, nullptr,
      [](GObject* object, GAsyncResult* async, gpointer data) {
        auto* out = static_cast<outcome*>(data);
        GError* error = nullptr;
        WebKitUserContentFilter* filter =
            webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(object), async, &error);
        if (filter != nullptr) webkit_user_content_filter_unref(filter);
        out->error = error != nullptr ? error->message : (filter == nullptr ? "no filter" : "");
        if (error != nullptr) g_error_free(error);
        out->done = true;
      },
      &result);
  g_bytes_unref(source);
  g_object_unref(store);
  while (!result.done) g_main_context_iteration(nullptr, TRUE);
  return result.error;
}

}  // namespace tv::viewer::linux_shell::test
