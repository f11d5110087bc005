// NSBitmapImageRep: a bitmap made from image data (TIFF, PNG, JPEG), and its PNG form. GDK's own
// image loaders stand in for the system's decoders.

#include <gdk/gdk.h>

#include <string>

#include "appkit/appkit.h"
#include "foundation/foundation.h"
#include "runtime/trace.h"

namespace simmac {

namespace {

// NSBitmapImageFileTypePNG.
constexpr NSUInteger kPngFileType = 4;

// Owns one reference to the texture and drops it on destruction. The pointer is null until
// imageRepWithData: fills it in.
struct ImageRepPayload : Payload {
  ~ImageRepPayload() override {
    if (texture != nullptr) g_object_unref(texture);
  }
  GdkTexture* texture = nullptr;
};

id imageRepWithData(id self, SEL, id data) {
  const std::string* bytes = DataBytes(data);
  GdkTexture* texture = nullptr;
  if (bytes != nullptr && !bytes->empty()) {
    // g_bytes_new copies, so the texture does not depend on how long the NSData lives.
    GBytes* given = g_bytes_new(bytes->data(), bytes->size());
    // The error is not asked for; undecodable bytes simply give a null texture.
    texture = gdk_texture_new_from_bytes(given, nullptr);
    g_bytes_unref(given);
  }
  Trace("imageRep.withData", JsonObject()
                                 .Int("bytes", bytes != nullptr ? static_cast<int64_t>(bytes->size()) : -1)
                                 .Bool("decoded", texture != nullptr)
                                 .str());
  // Nil, empty and undecodable data all give nil and no rep. The trace tells them apart: -1 bytes
  // for nil, 0 for empty.
  if (texture == nullptr) return nullptr;
  id rep = Alloc(reinterpret_cast<Class>(self));
  // Hands over the reference from the decoder without taking another, so the payload's destructor
  // balances it.
  As<ImageRepPayload>(rep)->texture = texture;
  return Autorelease(rep);
}

id representationUsingType(id self, SEL, NSUInteger type, id) {
  Trace("imageRep.representation", JsonObject().Int("type", static_cast<int64_t>(type)).str());
  // PNG is the only form offered; other types give nil.
  if (type != kPngFileType) return nullptr;
  GBytes* png = gdk_texture_save_to_png_bytes(As<ImageRepPayload>(self)->texture);
  gsize size = 0;
  const auto* bytes = static_cast<const char*>(g_bytes_get_data(png, &size));
  // Copies the bytes while png is still alive, because bytes points into it.
  id data = NewData(std::string(bytes, size));
  g_bytes_unref(png);
  return data;
}

}  // namespace

void DefineImageRep() {
  Class rep = DefineClass("NSBitmapImageRep", "NSObject", MakePayload<ImageRepPayload>);
  ClassMethod(rep, "imageRepWithData:", imageRepWithData, "@#:@");
  InstanceMethod(rep, "representationUsingType:properties:", representationUsingType, "@@:Q@");
}

}  // namespace simmac
