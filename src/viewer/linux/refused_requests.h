#pragma once
// What a page may ask of the engine and the viewer never does: printing (a print dialog would be a
// second window the page opened) and downloads (nothing of a page is written to disk unasked).

typedef struct _WebKitWebView WebKitWebView;

namespace tv::viewer::linux_shell {

void RefusePrintingAndDownloads(WebKitWebView* web);

}  // namespace tv::viewer::linux_shell
