#pragma once
// What another program says its clipboard content offers. Some owners (xclip among them) answer a
// request for any type with their content, an image's bytes for a file list too, and a large one
// keeps them busy sending what nobody reads; so a type the owner does not offer is never asked
// for. Main thread only.

#include <gdk/gdk.h>

#include <initializer_list>

namespace tv::platform::linux_desktop {

// The clipboard has said what it offers, and none of it is one of these types. False while the
// formats are not known yet (an owner that has not answered), so that the read itself finds out.
bool OffersNoneOf(GdkClipboard* clipboard, std::initializer_list<const char*> mimeTypes);
// Whether the clipboard offers a type that GDK turns into a value of this type (G_TYPE_STRING,
// GDK_TYPE_TEXTURE); false while the formats are not known.
bool OffersAs(GdkClipboard* clipboard, GType type);
// The clipboard has said what it offers, and none of it gives a value of this type.
bool OffersNothingAs(GdkClipboard* clipboard, GType type);

}  // namespace tv::platform::linux_desktop
