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

// Whether the clipboard offers a type that GDK turns into a value of this type (G_TYPE_STRING,
// GDK_TYPE_TEXTURE). Some owners (xclip among them) answer a request for any type with their
// content, so only what the clipboard offers may be asked for.
bool Offers(GdkClipboard* clipboard, GType type);

// Reads the clipboard's image and encodes it as PNG at its full size, answering within deadlineMs
// (lateText then). An image that does not decode fails with the connector's unreadable text.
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
