// Export of the board view as an image: to a PNG or JPEG file the user
// chooses, or to the clipboard as the file help/exp.png.
#pragma once

#include "platform/Pixmap.h"

#include <functional>
#include <string>

enum TImageFormat { IMAGE_PNG = 0, IMAGE_JPEG = 1 };

constexpr const char* kExportFilter =
    "PNG:png;JPEG:jpg,jpeg,jpe,jfif;All files:*";

// Where an export to the clipboard is written: help/exp.png in the current
// folder when that folder is writable, else exp.png in the user's cache
// folder ($XDG_CACHE_HOME/quorvex); "" when neither can be had.
std::string ClipboardExportPath();
// JPEG for a name ending in .jpg, .jpeg, .jpe or .jfif (any case), else PNG.
TImageFormat ExportFormatOf(const std::string& path);
// Saves the image in the format its name asks for (JPEG quality 90); 1 on
// success, 0 with a log line on failure. The target is replaced atomically.
int SaveViewImage(const TPixmap& image, const std::string& path);
// Serves a pending export with the grabbed board area (null when the grab
// failed). setBusy shows (1) or hides (0) the busy window; it is hidden at the
// end in every case. The clipboard form writes the image to
// ClipboardExportPath() and puts that file on the clipboard, together with
// the PNG data; the file form asks for a name.
// 1 when an image was written, else 0.
int ExportView(const TPixmapPtr& grab, int toClipboard, const std::function<void(int)>& setBusy);
