// The script board drawn as the frame function draws it (origin at the board
// area, with the built-in pictures and skin): the editor shows with its look.
#include "tests/gui/WidgetRig.h"

#include "gui/FastText.h"
#include "gui/Pics.h"
#include "platform/Pixmap.h"
#include "platform/qt/RasterGraphics.h"
#include "tools/Highlight.h"
#include "tools/TextBoardEngine.h"
#include "tests/support/Scratch.h"

TEST_F(WidgetRig, TheScriptBoardShowsItsEditorWithTheSkinsLook)
{
    TRasterGraphics raster{800, 600};
    SetGraphics(&raster);
    THighlight::Free();
    TPics::Load("incbin::res");
    auto board = TTextBoardEngine::CreateTextBoard();
    for (int i = 0; i < 2; ++i) {   // the editor lays itself out for the next frame
        now += 16;
        board->Update(0, 0, 0, 0, 0, 0);
        raster.ResetState();
        raster.SetClsColor(40, 40, 40);
        raster.Cls();
        raster.SetColor(0, 0, 0);   // whatever the frame left set
        raster.SetOrigin(0, 40);
        board->Draw(0, 0, 1, 1, 800, 560, 1);
        raster.SetOrigin(0, 0);
    }
    TPixmapPtr shot = raster.GrabPixmap(0, 0, 800, 600);
    ASSERT_TRUE(shot);
    SavePixmapPNG(*shot, ScratchFile("script_board.png"));
    const int stride = raster.Stride() / 4;
    auto pixel = [&](int x, int y) { return raster.BackBits()[size_t(y) * size_t(stride) + size_t(x)]; };
    auto bright = [](uint32_t p) { return ((p >> 16) & 255) > 200 && ((p >> 8) & 255) > 200 && (p & 255) > 200; };
    // The empty second line of the template: the text area's light background.
    EXPECT_TRUE(bright(pixel(400, 40 + 28))) << std::hex << pixel(400, 40 + 28);
    // The editor covers the board area only: above it the canvas stays.
    EXPECT_EQ(pixel(400, 20) & 0xFFFFFF, 0x282828u);
    board->Destroy();
    scriptEditorFont = nullptr;
    THighlight::Free();
    HighlightLineFlags.clear();
    TFastText::Clear();
}
