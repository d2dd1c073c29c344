#pragma once
// Files of the player's pictures: where they go and how a picture is written.
//
//   std::u16string dir = ui::GetUserPicturesDirectory() + u"Morvane/";
//   ui::WritePngFile(dir + u"shot.png", frame->data(), frame->width(), frame->height(), frame->stride());

#include <cstdint>
#include <string>

namespace ui {

// The desktop's pictures folder (XDG_PICTURES_DIR of the player's
// user-dirs.dirs), else "Pictures" in the home folder; ends with '/'.
std::u16string GetUserPicturesDirectory();
// Writes 32-bit BGRA pixels (premultiplied alpha, as cairo's ARGB32) as a
// PNG file, made whole before it appears under its name; creates the folder.
// False when nothing could be written.
bool WritePngFile(const std::u16string& path, const uint8_t* bgra, int width, int height, int stride);

}  // namespace ui
