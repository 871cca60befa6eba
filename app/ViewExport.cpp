#include "app/ViewExport.h"

#include "platform/DebugLog.h"
#include "platform/FileSystem.h"
#include "platform/qt/Gui.h"

TImageFormat ExportFormatOf(const std::string& path)
{
    size_t dot = path.find_last_of('.');
    size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return IMAGE_PNG;
    std::string ext;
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
        if (!DirExists("help")) CreateDir("help", false);
        std::string path = CurrentDir() + "/help/exp.png";
        result = SaveViewImage(*grab, path);
        if (result) SetClipboardFiles({path});
        DebugLog("Export image to clipboard (" + std::to_string(result) + ")");
    } else {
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
