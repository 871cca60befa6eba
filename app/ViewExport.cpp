/*
 * Writes a grabbed board image to disk and, in the clipboard form, offers it on the clipboard.
 * ExportView picks the target: ClipboardExportPath for the clipboard, or a name asked of the user.
 * SaveViewImage then writes JPEG or PNG, as ExportFormatOf reads that name's extension. The busy
 * window is hidden before the file dialog, shown while saving and hidden again at the end.
 */
#include "app/ViewExport.h"

#include "platform/DebugLog.h"
#include "platform/FileSystem.h"
#include "platform/Stream.h"
#include "platform/qt/Gui.h"

#include <cstdlib>
#include <unistd.h>

std::string ClipboardExportPath()
{
    // help is created when missing, but it is used only when the process can also write into it;
    // otherwise the cache folder is tried.
    if ((DirExists("help") || CreateDir("help", false)) && access("help", W_OK) == 0)
        return CurrentDir() + "/help/exp.png";
    std::string cache;
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    // A relative XDG_CACHE_HOME is passed over for $HOME/.cache; with neither one set, there is no
    // path.
    if (xdg && xdg[0] == '/') cache = xdg;
    else if (home && home[0]) cache = std::string(home) + "/.cache";
    else return "";
    cache += "/quorvex";
    if (!DirExists(cache) && !CreateDir(cache, true)) return "";
    return cache + "/exp.png";
}

TImageFormat ExportFormatOf(const std::string& path)
{
    size_t dot = path.find_last_of('.');
    size_t slash = path.find_last_of('/');
    // A dot before the last slash belongs to a folder name, so "dir.v2/shot" is saved as PNG.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return IMAGE_PNG;
    std::string ext;
    // ASCII lowercasing, so "Shot.JPG" gives ".jpg".
    for (char c : path.substr(dot)) ext.push_back((c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c);
    return (ext == ".jpg" || ext == ".jpeg" || ext == ".jpe" || ext == ".jfif") ? IMAGE_JPEG : IMAGE_PNG;
}

int SaveViewImage(const TPixmap& image, const std::string& path)
{
    std::string why;
    bool ok = ExportFormatOf(path) == IMAGE_JPEG ? SavePixmapJPeg(image, path, 90, &why)
                                                 : SavePixmapPNG(image, path, &why);
    if (!ok) DebugLog("Couldn't save the image '" + path + "' (" + why + ")!");
    return ok ? 1 : 0;
}

int ExportView(const TPixmapPtr& grab, int toClipboard, const std::function<void(int)>& setBusy)
{
    auto busy = [&](int on) {
        if (setBusy) setBusy(on);
    };
    int result = 0;
    if (!grab) {
        DebugLog("Grab pixmap failed! (" + std::to_string(toClipboard) + ")");
    } else if (toClipboard) {
        const std::string path = ClipboardExportPath();
        // An empty path counts as a failure, and no save is tried.
        result = path.empty() ? 0 : SaveViewImage(*grab, path);
        if (result) {
            // Offered as the file and as PNG data, for file managers and image editors alike.
            TBank png;
            // When the saved file cannot be read back, the clipboard still gets the file, with
            // empty PNG data.
            if (!LoadBank(path, png)) png.clear();
            result = SetClipboardFileAndPng(path, png) ? 1 : 0;
        }
        DebugLog("Export image to clipboard (" + std::to_string(result) + ")");
    } else {
        // Hidden so that the busy window does not cover the file dialog.
        busy(0);
        std::string path = RequestFile("{{wmf_exportview}}", kExportFilter, true, "");
        if (path.empty()) {
            DebugLog("Abort saving pixmap");
        } else {
            DebugLog("Save screen as '" + path + "'");
            busy(1);
            result = SaveViewImage(*grab, path);
        }
    }
    busy(0);
    return result;
}
