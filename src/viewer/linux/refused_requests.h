#pragma once
// What a page may ask of the engine and the viewer never does: printing and choosing a file (a
// print dialog or a file chooser would be a second window the page opened; a file input sees the
// choice cancelled) and downloads (nothing of a page is written to disk unasked).

typedef struct _WebKitWebView WebKitWebView;

namespace tv::viewer::linux_shell {

void RefusePrintingDownloadsAndFileChoosers(WebKitWebView* web);

}  // namespace tv::viewer::linux_shell
