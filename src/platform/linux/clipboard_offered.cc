/*
 * Answers from the formats the clipboard already announces, without starting a read; a missing or
 * empty format list counts as not known yet and makes all three answers false.
 */
#include "platform/linux/clipboard_offered.h"

namespace tv::platform::linux_desktop {

namespace {

// Either kind is enough, since content may be announced by MIME types alone.
bool known(GdkContentFormats* formats) {
  gsize types = 0, mimeTypes = 0;
  gdk_content_formats_get_gtypes(formats, &types);
  gdk_content_formats_get_mime_types(formats, &mimeTypes);
  return types + mimeTypes > 0;
}

}  // namespace

bool OffersNoneOf(GdkClipboard* clipboard, std::initializer_list<const char*> mimeTypes) {
  GdkContentFormats* offered = gdk_clipboard_get_formats(clipboard);
  if (offered == nullptr || !known(offered)) return false;
  for (const char* type : mimeTypes) {
    if (gdk_content_formats_contain_mime_type(offered, type)) return false;
  }
  return true;
}

bool OffersAs(GdkClipboard* clipboard, GType type) {
  GdkContentFormats* offered = gdk_clipboard_get_formats(clipboard);
  if (offered == nullptr) return false;
  // The union consumes the reference it is given, while offered still belongs to the clipboard,
  // hence the extra ref.
  GdkContentFormats* readable = gdk_content_formats_union_deserialize_gtypes(gdk_content_formats_ref(offered));
  const bool found = gdk_content_formats_contain_gtype(readable, type);
  gdk_content_formats_unref(readable);
  return found;
}

bool OffersNothingAs(GdkClipboard* clipboard, GType type) {
  GdkContentFormats* offered = gdk_clipboard_get_formats(clipboard);
  // Without known(), an empty list would pass as a definite no.
  return offered != nullptr && known(offered) && !OffersAs(clipboard, type);
}

}  // namespace tv::platform::linux_desktop
