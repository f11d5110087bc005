#include "pictures/pictures.h"

#include <gdk/gdk.h>

#include <utility>

namespace simmac::pictures {

namespace {

GdkTexture* textureOf(const Pixels& pixels) {
  GBytes* bytes = g_bytes_new(pixels.bytes.data(), pixels.bytes.size());
  GdkTexture* texture = gdk_memory_texture_new(pixels.width, pixels.height, GDK_MEMORY_R8G8B8A8, bytes,
                                               static_cast<gsize>(pixels.width) * 4);
  g_bytes_unref(bytes);
  return texture;
}

std::string take(GBytes* bytes) {
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string out(data != nullptr ? data : "", size);
  g_bytes_unref(bytes);
  return out;
}

}  // namespace

Pixels Drawn(int width, int height) {
  Pixels pixels{width, height, std::string(static_cast<size_t>(width) * height * 4, '\0')};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      char* p = &pixels.bytes[(static_cast<size_t>(y) * width + x) * 4];
      p[0] = static_cast<char>(x * 37 + y * 11);
      p[1] = static_cast<char>(y * 53 + 7);
      p[2] = static_cast<char>((x ^ y) * 29);
      p[3] = static_cast<char>(0xff);
    }
  }
  return pixels;
}

std::string Png(const Pixels& pixels) {
  GdkTexture* texture = textureOf(pixels);
  std::string out = take(gdk_texture_save_to_png_bytes(texture));
  g_object_unref(texture);
  return out;
}

std::string Tiff(const Pixels& pixels) {
  GdkTexture* texture = textureOf(pixels);
  std::string out = take(gdk_texture_save_to_tiff_bytes(texture));
  g_object_unref(texture);
  return out;
}

std::optional<Pixels> Decode(std::string_view bytes) {
  GBytes* given = g_bytes_new(bytes.data(), bytes.size());
  GdkTexture* texture = gdk_texture_new_from_bytes(given, nullptr);
  g_bytes_unref(given);
  if (texture == nullptr) return std::nullopt;
  Pixels pixels{gdk_texture_get_width(texture), gdk_texture_get_height(texture), {}};
  pixels.bytes.resize(static_cast<size_t>(pixels.width) * pixels.height * 4);
  gdk_texture_download(texture, reinterpret_cast<guchar*>(pixels.bytes.data()), static_cast<gsize>(pixels.width) * 4);
  g_object_unref(texture);
  // GDK downloads in the order of cairo's ARGB32, which on a little-endian machine is B, G, R, A
  // (premultiplied, which an opaque picture does not change).
  for (size_t at = 0; at < pixels.bytes.size(); at += 4) std::swap(pixels.bytes[at], pixels.bytes[at + 2]);
  return pixels;
}

}  // namespace simmac::pictures
