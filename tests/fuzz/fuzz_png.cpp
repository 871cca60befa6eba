// PNG pictures: whatever the bytes, loading one never crashes, and a picture
// that loads has as many pixel bytes as its size says.
#include "FuzzSupport.h"

#include "platform/Pixmap.h"
#include "platform/Stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TMemoryStream s(data, size);
    std::string error;
    if (auto pix = LoadPixmapPNG(s, &error)) {
        if (pix->width < 1 || pix->height < 1 ||
            pix->pixels.size() != size_t(pix->Pitch()) * size_t(pix->height))
            FuzzFail("a loaded picture's pixels do not fit its size");
        pix->ReadPixel(pix->width - 1, pix->height - 1);
        pix->Convert(PF_RGB888);
    }
    FuzzResetAfterInput();
    return 0;
}
