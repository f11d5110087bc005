#include "viewer/linux/navigation_filter.h"

#include <sys/stat.h>
#include <unistd.h>
#include <webkit/webkit.h>

#include <memory>
#include <optional>
#include <string>

#include "base/fs.h"
#include "base/path.h"
#include "platform/linux/xdg_folders.h"
#include "viewer/linux/navigation_filter_rules.h"

namespace tv::viewer::linux_shell {

namespace {

// Shared by the wait and the engine's callback, which may come after the wait has given up.
struct compiling {
  WebKitUserContentManager* manager;
  std::optional<Status> outcome;
  bool timedOut = false;
};

Result<std::string> storeFolder() {
  auto cache = platform::linux_desktop::UserCacheFolder();
  if (!cache) return std::unexpected(cache.error());
  const std::string folder = path::Join({*cache, "Tarvelinde", "ContentFilter"});
  if (auto made = fs::MakeDirAll(folder, 0700); !made) return std::unexpected(made.error());
  // The engine writes and later reads its compiled filters there: only a folder of our own will do.
  struct stat st;
  if (::lstat(folder.c_str(), &st) != 0) return Fail(Error::System("lstat", folder, errno));
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return Fail(Error::System("mkdir", folder, ENOTDIR));
  if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) return Fail(Error::System("chmod", folder, errno));
  return folder;
}

void saved(GObject* store, GAsyncResult* result, gpointer data) {
  std::unique_ptr<std::shared_ptr<compiling>> held(static_cast<std::shared_ptr<compiling>*>(data));
  compiling& state = **held;
  GError* error = nullptr;
  WebKitUserContentFilter* filter =
      webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(store), result, &error);
  if (filter != nullptr) {
    webkit_user_content_manager_add_filter(state.manager, filter);
    webkit_user_content_filter_unref(filter);
    state.outcome = Ok();
  } else {
    state.outcome =
        Fail(std::string(error != nullptr && error->message != nullptr ? error->message : "unbekannter Fehler"));
  }
  if (error != nullptr) g_error_free(error);
  g_object_unref(state.manager);
}

}  // namespace

Status InstallNavigationFilter(WebKitUserContentManager* manager) {
  auto rules = NavigationFilterRules(TV_PORTAL_ORIGIN);
  if (!rules) return std::unexpected(rules.error());
  auto folder = storeFolder();
  if (!folder) return std::unexpected(folder.error());

  WebKitUserContentFilterStore* store = webkit_user_content_filter_store_new(folder->c_str());
  GBytes* source = g_bytes_new(rules->data(), rules->size());
  auto state = std::make_shared<compiling>(compiling{manager, std::nullopt});
  g_object_ref(manager);
  webkit_user_content_filter_store_save(store, kNavigationFilterIdentifier, source, nullptr, saved,
                                        new std::shared_ptr<compiling>(state));
  g_bytes_unref(source);
  g_object_unref(store);

  const guint deadline = g_timeout_add(
      kNavigationFilterWaitMs,
      [](gpointer data) -> gboolean {
        static_cast<compiling*>(data)->timedOut = true;
        return G_SOURCE_REMOVE;
      },
      state.get());
  while (!state->outcome && !state->timedOut) g_main_context_iteration(nullptr, TRUE);
  if (!state->timedOut) g_source_remove(deadline);
  if (!state->outcome)
    return Fail(
        std::string("nicht innerhalb von 5 s \xC3\xBC"
                    "bersetzt"));
  return *state->outcome;
}

}  // namespace tv::viewer::linux_shell
