#include "viewer/linux/refused_requests.h"

#include <webkit/webkit.h>

namespace tv::viewer::linux_shell {

namespace {

gboolean refusePrint(WebKitWebView*, WebKitPrintOperation*, gpointer) { return TRUE; }

gboolean refuseFileChooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer) {
  webkit_file_chooser_request_cancel(request);
  return TRUE;
}

// Cancelled as it starts: the engine has not yet been told where to write, so nothing is written.
void cancelDownload(WebKitNetworkSession*, WebKitDownload* download, gpointer) { webkit_download_cancel(download); }

}  // namespace

void RefusePrintingDownloadsAndFileChoosers(WebKitWebView* web) {
  g_signal_connect(web, "print", G_CALLBACK(refusePrint), nullptr);
  g_signal_connect(web, "run-file-chooser", G_CALLBACK(refuseFileChooser), nullptr);
  g_signal_connect(webkit_web_view_get_network_session(web), "download-started", G_CALLBACK(cancelDownload), nullptr);
}

}  // namespace tv::viewer::linux_shell
