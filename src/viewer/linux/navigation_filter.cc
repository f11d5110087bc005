/*
 * Builds the rules, has WebKit compile them into a private cache folder and adds the resulting
 * filter to the content manager. The compile is asynchronous: InstallNavigationFilter starts it,
 * then runs the main context until saved or the deadline has settled the shared DeadlineAnswer. A
 * failure in the rules or the folder returns before anything is started. Other main-context
 * callbacks can run during the wait, so the caller must be ready for them.
 */
#include "viewer/linux/navigation_filter.h"

#include <sys/stat.h>
#include <unistd.h>
#include <webkit/webkit.h>

#include <memory>
#include <optional>
#include <string>

#include "base/fs.h"
#include "base/path.h"
#include "platform/linux/deadline_answer.h"
#include "platform/linux/xdg_folders.h"
#include "viewer/linux/navigation_filter_rules.h"

namespace tv::viewer::linux_shell {

namespace {

// The engine's callback holds the manager, since it may come after the wait has given up: the
// filter is still added then.
struct pendingFilter {
  std::shared_ptr<platform::linux_desktop::DeadlineAnswer<bool>> answer;
  WebKitUserContentManager* manager;
};

Result<std::string> storeFolder() {
  auto cache = platform::linux_desktop::UserCacheFolder();
  if (!cache) return std::unexpected(cache.error());
  const std::string folder = path::Join({*cache, "Tarvelinde", "ContentFilter"});
  if (auto made = fs::MakeDirAll(folder, 0700); !made) return std::unexpected(made.error());
  // The engine writes and later reads its compiled filters there: only a folder of our own will do.
  struct stat st;
  if (::lstat(folder.c_str(), &st) != 0) return Fail(Error::System("lstat", folder, errno));
  // lstat does not follow a link in the last path part, so a symbolic link fails the directory
  // test even when it points to a folder of ours.
  if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return Fail(Error::System("mkdir", folder, ENOTDIR));
  // Group and other bits alone count: 0755 & 077 is 055, so the mode is reset to 0700, while 0700
  // gives 0 and is left.
  if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) return Fail(Error::System("chmod", folder, errno));
  return folder;
}

void saved(GObject* store, GAsyncResult* result, gpointer data) {
  std::unique_ptr<pendingFilter> pending(static_cast<pendingFilter*>(data));
  GError* error = nullptr;
  WebKitUserContentFilter* filter =
      webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(store), result, &error);
  if (filter != nullptr) {
    // Added before the answer is given, so a caller still waiting returns with the filter in
    // place.
    webkit_user_content_manager_add_filter(pending->manager, filter);
    webkit_user_content_filter_unref(filter);
    pending->answer->Give(true);
  } else {
    pending->answer->Give(
        Fail(std::string(error != nullptr && error->message != nullptr ? error->message : "unbekannter Fehler")));
  }
  g_clear_error(&error);
  // Releases the reference taken when the save was started.
  g_object_unref(pending->manager);
}

}  // namespace

Status InstallNavigationFilter(WebKitUserContentManager* manager) {
  auto rules = NavigationFilterRules(TV_PORTAL_ORIGIN);
  if (!rules) return std::unexpected(rules.error());
  auto folder = storeFolder();
  if (!folder) return std::unexpected(folder.error());

  std::optional<Status> outcome;
  // The last text is split after \xBC because b and e are hex digits and would be read into the
  // escape.
  auto answer = platform::linux_desktop::DeadlineAnswer<bool>::Start(
      [&outcome](Result<bool> installed) {
        outcome = installed ? Ok() : Status(std::unexpected(std::move(installed.error())));
      },
      kNavigationFilterWaitMs,
      "nicht innerhalb von " + std::to_string(kNavigationFilterWaitMs / 1000) + " s \xC3\xBC" + "bersetzt");

  WebKitUserContentFilterStore* store = webkit_user_content_filter_store_new(folder->c_str());
  GBytes* source = g_bytes_new(rules->data(), rules->size());
  // No cancellable: a filter that comes after the wait is still worth having.
  webkit_user_content_filter_store_save(store, kNavigationFilterIdentifier, source, nullptr, saved,
                                        new pendingFilter{answer, WEBKIT_USER_CONTENT_MANAGER(g_object_ref(manager))});
  g_bytes_unref(source);
  g_object_unref(store);
  while (!answer->Answered()) g_main_context_iteration(nullptr, TRUE);
  return *outcome;
}

}  // namespace tv::viewer::linux_shell
