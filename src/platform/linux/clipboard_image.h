#pragma once
// The clipboard's images through GDK: read as a texture from any image type GDK can load and
// given as PNG; a received picture offered as a texture, in every image type GDK can write, beside
// its file. Main thread only.

#include <gdk/gdk.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "connector/clipboard.h"
#include "platform/async_clipboard.h"

namespace tv::platform::linux_desktop {

// Reads the clipboard's image (which GDK takes from any image type it loads) and encodes it as PNG at its full size,
// answering within deadlineMs (lateText then). An image that does not decode fails with the connector's unreadable
// text.
void ReadImageAsPng(GdkClipboard* clipboard, guint deadlineMs, std::string lateText,
                    AsyncClipboard::Answer<std::optional<std::string>> answer);

// The providers of a received picture: its own bytes under its type, then the decoded picture in
// every type GDK writes. Fills room (at least two) and gives how many it made; none when the
// bytes do not decode, and then the picture goes as its file only. The caller owns what is made.
size_t PictureProviders(const connector::ClipboardPicture& picture, GdkContentProvider** room);

// The same as bytes for a selection the viewer serves itself: the picture's own bytes under its
// type, and for one that is no PNG its PNG as well, where it decodes.
std::vector<std::pair<std::string, std::string>> PictureForms(const connector::ClipboardPicture& picture);

}  // namespace tv::platform::linux_desktop
