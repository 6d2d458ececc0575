/*
 * Decodes an image with gdk-pixbuf, scales it to three square sizes and appends each as its width,
 * height and packed pixels. If scaling fails midway, the sizes already finished are still
 * returned.
 */
#include "platform/linux/window_icon.hpp"

#include <cstddef>

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace palumeno::platform::linuxos {

std::vector<unsigned long> windowIconCardinals(std::string_view png) {
  if (png.empty()) return {};
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  bool read = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr) &&
              gdk_pixbuf_loader_close(loader, nullptr);
  // The loader owns this image, so the loader may be released only after the last scaling.
  GdkPixbuf* image = read ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  std::vector<unsigned long> icon;
  for (int size : {32, 64, 128}) {
    if (!image) break;
    GdkPixbuf* scaled = gdk_pixbuf_scale_simple(image, size, size, GDK_INTERP_BILINEAR);
    if (!scaled) break;
    GdkPixbuf* rgba = gdk_pixbuf_add_alpha(scaled, FALSE, 0, 0, 0);
    g_object_unref(scaled);
    if (!rgba) break;
    const guchar* pixels = gdk_pixbuf_get_pixels(rgba);
    int stride = gdk_pixbuf_get_rowstride(rgba);
    icon.push_back(static_cast<unsigned long>(size));
    icon.push_back(static_cast<unsigned long>(size));
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        // Rows can be padded, so the stride and not size * 4 leads from one row to the next.
        const guchar* p = pixels + std::ptrdiff_t{y} * stride + std::ptrdiff_t{x} * 4;
        // The bytes lie as R, G, B, A: 0x11, 0x22, 0x33 with alpha 0xFF become 0xFF112233.
        icon.push_back((static_cast<unsigned long>(p[3]) << 24) | (static_cast<unsigned long>(p[0]) << 16) |
                       (static_cast<unsigned long>(p[1]) << 8) | p[2]);
      }
    g_object_unref(rgba);
  }
  // After a failed write the && above never reached the close, and a loader has to be closed
  // before its last reference goes.
  if (!read) gdk_pixbuf_loader_close(loader, nullptr);
  g_object_unref(loader);
  return icon;
}

}  // namespace palumeno::platform::linuxos
