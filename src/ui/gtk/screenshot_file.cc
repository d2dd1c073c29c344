/*
 * Finds the user's pictures folder and writes raw pixels to a PNG file. The image is encoded in
 * memory first, so a failed encoding leaves the disk untouched.
 */
#include "ui/gtk/screenshot_file.h"

#include <cairo.h>
#include <glib.h>

#include <string>

#include "base/file_util.h"
#include "base/string_util.h"

namespace ui {

std::u16string GetUserPicturesDirectory() {
  std::string dir;
  // Null when the desktop has no such folder configured; the home folder's "Pictures" then stands
  // in.
  if (const char* pictures = g_get_user_special_dir(G_USER_DIRECTORY_PICTURES); pictures && *pictures)
    dir = pictures;
  else
    dir = std::string(g_get_home_dir()) + "/Pictures";
  if (dir.empty() || dir.back() != '/')
    dir += '/';
  return base::UTF8ToUTF16(dir);
}

bool WritePngFile(const std::u16string& path, const uint8_t* bgra, int width, int height, int stride) {
  if (!bgra || width <= 0 || height <= 0 || stride < width * 4)
    return false;
  // The surface borrows the caller's pixels, which must outlive it. CAIRO_FORMAT_ARGB32 is
  // premultiplied and in native byte order, so B, G, R, A holds on little-endian machines.
  cairo_surface_t* surface = cairo_image_surface_create_for_data(const_cast<uint8_t*>(bgra), CAIRO_FORMAT_ARGB32,
                                                                 width, height, stride);
  std::string png;
  const cairo_status_t status = cairo_surface_write_to_png_stream(
      surface,
      [](void* closure, const unsigned char* data, unsigned int length) {
        static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
        return CAIRO_STATUS_SUCCESS;
      },
      &png);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS)
    return false;
  const size_t slash = path.rfind(u'/');
  // "/a.png" and "a.png" need no folder; "/p/q/a.png" creates "/p/q".
  if (slash != std::u16string::npos && slash > 0)
    base::CreateDirectoryRecursive(path.substr(0, slash));
  return base::WriteFileAtomically(path, png, 0644);
}

}  // namespace ui
