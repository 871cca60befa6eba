// Recent files, safe file names, view export and the busy window.
#include "app/BusyWindow.h"
#include "platform/FileNames.h"
#include "app/RecentFiles.h"
#include "app/ViewExport.h"
#include "platform/DebugLog.h"
#include "platform/FileSystem.h"
#include "platform/Pixmap.h"
#include "platform/Stream.h"
#include "platform/qt/Gui.h"
#include "tests/support/AppRig.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>

namespace {

std::string bytesOf(const std::string& path)
{
    TBank b;
    if (!LoadBank(path, b)) return "<unreadable>";
    return std::string(b.begin(), b.end());
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    ASSERT_TRUE(AtomicWriteFile(path, TBank(bytes.begin(), bytes.end())));
}

// ---- recent files ----------------------------------------------------------

TEST(RecentFiles, ReadingEndsLinesAtLfOrZeroAndDropsCr)
{
    std::string dir = ScratchDir();
    std::string hist = dir + "/last.hist";
    // Line endings split three ways here: "\r\r\n" loses both CRs, the bare "\n" gives an empty
    // line that is dropped, and the NUL byte cuts "/c/three" into two entries. The last line needs
    // no newline, and UTF-8 bytes pass through unchanged.
    writeBytes(hist, std::string("/a/one.qvx2\r\n/b/two\r\r\n\n/c/th") + '\0' + "ree\n/d/Z\xC3\xA4hler.qvx2");
    EXPECT_EQ(ReadRecentFiles(hist),
              (std::vector<std::string>{"/a/one.qvx2", "/b/two", "/c/th", "ree", "/d/Z\xC3\xA4hler.qvx2"}));
    // A missing history file gives an empty list rather than a failure.
    EXPECT_TRUE(ReadRecentFiles(dir + "/missing.hist").empty());
}

TEST(RecentFiles, WritingUsesCrLfAndRoundTrips)
{
    std::string hist = ScratchDir() + "/last.hist";
    std::vector<std::string> list{"/x/a b.qvx2", "/y/\xC3\xB6.qvx2"};
    ASSERT_TRUE(WriteRecentFiles(list, hist));
    // Every entry, the last one too, ends in CRLF, and spaces and UTF-8 are written as they are.
    EXPECT_EQ(bytesOf(hist), "/x/a b.qvx2\r\n/y/\xC3\xB6.qvx2\r\n");
    EXPECT_EQ(ReadRecentFiles(hist), list);
}

TEST(RecentFiles, RecordingMovesDropsVanishedAndKeepsTwenty)
{
    // Treats every path as existing, so only the move and length rules act in the cases that use
    // it.
    auto all = [](const std::string&) { return true; };
    struct Case {
        const char* what;
        std::vector<std::string> before;
        std::string path;
        std::function<bool(const std::string&)> exists;
        std::vector<std::string> after;
    };
    // Twenty entries /f0../f19. Recording /new drops /f0 from the front, so the oldest entry sits
    // first and the newest last.
    std::vector<std::string> twenty;
    for (int i = 0; i < 20; ++i) twenty.push_back("/f" + std::to_string(i));
    std::vector<std::string> shifted(twenty.begin() + 1, twenty.end());
    shifted.push_back("/new");
    std::vector<Case> cases{
        {"appends", {"/a"}, "/b", all, {"/a", "/b"}},
        {"moves to the end", {"/a", "/b", "/c"}, "/a", all, {"/b", "/c", "/a"}},
        {"21st drops the oldest", twenty, "/new", all, shifted},
        {"vanished pruned", {"/a", "/gone", "/b"}, "/c", [](const std::string& p) { return p != "/gone"; },
         {"/a", "/b", "/c"}},
        {"empty path only prunes", {"/a", "/gone"}, "", [](const std::string& p) { return p != "/gone"; }, {"/a"}},
    };
    // The exists predicate prunes vanished entries even when the path to record is empty and
    // nothing is appended.
    for (const auto& c : cases) EXPECT_EQ(RecordRecentFile(c.before, c.path, c.exists), c.after) << c.what;
}

TEST(RecentFiles, ScriptsAndIcsAreNotRecorded)
{
    // The extension check ignores case (.IC and .Lua are refused). "/a/ic" has no dot, so it
    // counts as having no script or ic extension.
    EXPECT_TRUE(IsRecordedInRecentFiles("/a/b.qvx2"));
    EXPECT_TRUE(IsRecordedInRecentFiles("/a/b.qvx"));
    EXPECT_FALSE(IsRecordedInRecentFiles("/a/b.lua"));
    EXPECT_FALSE(IsRecordedInRecentFiles("/a/b.IC"));
    EXPECT_FALSE(IsRecordedInRecentFiles("/a/b.Lua"));
    EXPECT_TRUE(IsRecordedInRecentFiles("/a/ic"));
}

// ---- safe file names --------------------------------------------------------

TEST(FileNames, NamesFromFileContentStayInsideTheirFolder)
{
    struct Case {
        std::string in, out;
    };
    // Only the last component after either "/" or "\" is kept, and an empty last component such as
    // in "a/" becomes "_". A leading dot becomes "_", so ".." turns into "_." and ".bashrc" into
    // "_bashrc". Control bytes including DEL and the characters :*?"<>| each become "_". The
    // two-byte C1 control in "c1\xC2\x85x" becomes a single "_".
    std::vector<Case> cases{
        {"Counter_$ic12", "Counter_$ic12"},
        {"../../etc/passwd", "passwd"},
        {"..", "_."},
        {".", "_"},
        {"", "_"},
        {"a/", "_"},
        {"..\\..\\x", "x"},
        {".bashrc", "_bashrc"},
        {std::string("a\nb\tc") + '\x7f' + "d", "a_b_c_d"},
        {"Z\xC3\xA4hler 8 Bit", "Z\xC3\xA4hler 8 Bit"},
        {"a:b*c?\"<>|", "a_b_c_____"},
        {"bad\xC3(", "bad__"},
        {"c1\xC2\x85x", "c1_x"},
    };
    for (const auto& c : cases) EXPECT_EQ(SafeFileName(c.in), c.out) << c.in;
    // The folder is joined to the sanitized name, so the "../" parts cannot leave "ics".
    EXPECT_EQ(SafePathIn("ics", "../../home/u/.bashrc"), "ics/_bashrc");
    // Names are capped at 200 bytes.
    EXPECT_EQ(SafeFileName(std::string(300, 'x')).size(), 200u);
    std::string longUtf8;
    // 150 two-byte letters make 300 bytes. The 200-byte cut falls on a letter boundary, so the
    // last two bytes are one whole letter.
    for (int i = 0; i < 150; ++i) longUtf8 += "\xC3\xA4";
    std::string cut = SafeFileName(longUtf8);
    EXPECT_EQ(cut.size(), 200u);
    EXPECT_EQ(cut.substr(198), "\xC3\xA4");
}

TEST(FileNames, ATailAlwaysFitsAfterALongStem)
{
    // The tail is 20 bytes, which leaves 180 bytes for the stem under the 200-byte cap.
    const std::string tail = "_$ic1765000000123.ic";
    std::string umlauts;
    for (int i = 0; i < 150; ++i) umlauts += "\xC3\xA4";
    struct Case {
        std::string stem, name;
    };
    // Stems are cleaned like plain names. Only the stem is shortened, and the tail is always kept
    // whole.
    std::vector<Case> cases{
        {"Counter", "Counter" + tail},
        {"", "_" + tail},
        {"../.hidden", "_hidden" + tail},
        {std::string(180, 'x'), std::string(180, 'x') + tail},
        {std::string(181, 'x'), std::string(180, 'x') + tail},
        {std::string(300, 'x'), std::string(180, 'x') + tail},
        // 180 bytes of room: 90 two-byte letters; 179: still 89, never half of one.
        {umlauts, umlauts.substr(0, 180) + tail},
        {"x" + umlauts, "x" + umlauts.substr(0, 178) + tail},
    };
    for (const auto& c : cases) EXPECT_EQ(SafeFileNameWithTail(c.stem, tail), c.name) << c.stem.size();
    // The tail is sanitized too, so "/" and ":" become "_".
    EXPECT_EQ(SafeFileNameWithTail("a", "/b:c"), "a_b_c");
    // A tail that alone is too long is cut instead: "a" plus 199 bytes of it makes the 200-byte
    // cap.
    EXPECT_EQ(SafeFileNameWithTail("a", std::string(250, 't')), "a" + std::string(199, 't'));
}

// ---- view export -------------------------------------------------------------

class ViewExportTest : public AppRig {
protected:
    ViewExportTest() : AppRig({.makeApp = false}) {}
    void SetUp() override
    {
        AppRig::SetUp();
        // One known pixel lets the PNG round trip check the colour after export.
        image_ = TPixmap::Create(8, 4, PF_RGBA8888);
        image_->WritePixel(1, 1, 0xFF102030);
    }
    // Records each busy on/off value ExportView passes, so the tests can check that the last call
    // turns busy off.
    std::function<void(int)> busyRecorder()
    {
        return [this](int on) { busy_.push_back(on); };
    }
    TPixmapPtr image_;
    std::vector<int> busy_;
};

TEST_F(ViewExportTest, FormatFollowsTheExtension)
{
    // The extension is matched without regard to case. jpg, jpeg and jfif give JPEG, and anything
    // else, or no extension, gives PNG. A dot in a folder name does not count.
    EXPECT_EQ(ExportFormatOf("/a/b.jpg"), IMAGE_JPEG);
    EXPECT_EQ(ExportFormatOf("/a/b.JPEG"), IMAGE_JPEG);
    EXPECT_EQ(ExportFormatOf("/a/b.jfif"), IMAGE_JPEG);
    EXPECT_EQ(ExportFormatOf("/a/b.png"), IMAGE_PNG);
    EXPECT_EQ(ExportFormatOf("/a/b"), IMAGE_PNG);
    EXPECT_EQ(ExportFormatOf("/a.jpg/b"), IMAGE_PNG);
}

TEST_F(ViewExportTest, FileExportWritesTheChosenFormat)
{
    std::string dir = ScratchDir();
    // The expected start bytes are the standard PNG signature and the JPEG start-of-image marker.
    const std::vector<std::pair<std::string, std::string>> cases{
        {dir + "/v.png", "\x89PNG"}, {dir + "/v.jpeg", "\xFF\xD8\xFF"}, {dir + "/v.JPG", "\xFF\xD8\xFF"}};
    for (const auto& [path, magic] : cases) {
        // With the second argument 0, the target path is the answer queued for the save dialog.
        dialogs->files.push_back(path);
        busy_.clear();
        EXPECT_EQ(ExportView(image_, 0, busyRecorder()), 1) << path;
        EXPECT_EQ(bytesOf(path).substr(0, magic.size()), magic) << path;
        ASSERT_FALSE(busy_.empty());
        EXPECT_EQ(busy_.back(), 0);
        EXPECT_TRUE(logHas("Save screen as '" + path + "'"));
    }
    EXPECT_EQ(dialogs->lastFilter, kExportFilter);
    auto png = LoadPixmapPNG(dir + "/v.png");
    ASSERT_TRUE(png);
    // The mask compares only the RGB bytes and ignores alpha: 0xFF102030 read back and masked
    // gives 0x102030.
    EXPECT_EQ(png->ReadPixel(1, 1) & 0xFFFFFF, 0x102030u);
}

TEST_F(ViewExportTest, CancelledOrFailedExportWritesNothing)
{
    // No queued dialog answer acts as a cancel: the result is 0, and busy is still switched off.
    EXPECT_EQ(ExportView(image_, 0, busyRecorder()), 0);
    EXPECT_TRUE(logHas("Abort saving pixmap"));
    EXPECT_EQ(busy_.back(), 0);

    // The folder does not exist, so the write fails and the export reports 0.
    dialogs->files.push_back(ScratchFile("no/such/folder/v.png"));
    EXPECT_EQ(ExportView(image_, 0, busyRecorder()), 0);
    EXPECT_TRUE(logHas("Couldn't save the image"));

    busy_.clear();
    // A null image fails before any busy-on, so the recorder sees a single 0. The log carries the
    // second argument.
    EXPECT_EQ(ExportView(nullptr, 1, busyRecorder()), 0);
    EXPECT_TRUE(logHas("Grab pixmap failed! (1)"));
    EXPECT_EQ(busy_, std::vector<int>{0});
}

TEST_F(ViewExportTest, ClipboardExportPutsHelpExpPngOnTheClipboard)
{
    std::string dir = ScratchDir();
    // The export writes help/exp.png relative to the current folder. The old folder is restored
    // before any expectation is checked.
    std::string old = CurrentDir();
    ASSERT_TRUE(ChangeDir(dir));
    int result = ExportView(image_, 1, busyRecorder());
    ChangeDir(old);
    EXPECT_EQ(result, 1);
    std::string file = dir + "/help/exp.png";
    EXPECT_EQ(bytesOf(file).substr(0, 4), "\x89PNG");
    auto files = ClipboardFiles();
    ASSERT_EQ(files.size(), 1u);
    // Only the 13-byte suffix is compared, because the prefix depends on the scratch folder.
    EXPECT_EQ(files[0].substr(files[0].size() - 13), "/help/exp.png");
    EXPECT_TRUE(logHas("Export image to clipboard (1)"));
}

TEST_F(ViewExportTest, ClipboardExportGoesToTheCacheWhenTheProgramFolderIsNotWritable)
{
    std::string dir = ScratchDir();
    // A plain file named help makes creating the help folder impossible.
    ASSERT_TRUE(AtomicWriteFile(dir + "/help", TBank{'x'}));   // no help folder can be made here
    // The caller's XDG_CACHE_HOME is saved here and restored, or unset, after the export, so later
    // tests see the original environment.
    const char* before = std::getenv("XDG_CACHE_HOME");
    const std::string saved = before ? before : "";
    const std::string cache = dir + "/cache";
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    std::string old = CurrentDir();
    ASSERT_TRUE(ChangeDir(dir));
    // The path is asked for while inside the scratch folder, so it sees the blocked help folder
    // and falls back to the cache.
    const std::string path = ClipboardExportPath();
    int result = ExportView(image_, 1, busyRecorder());
    ChangeDir(old);
    if (before) setenv("XDG_CACHE_HOME", saved.c_str(), 1);
    else unsetenv("XDG_CACHE_HOME");
    EXPECT_EQ(path, cache + "/quorvex/exp.png");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(bytesOf(path).substr(0, 4), "\x89PNG");
    EXPECT_EQ(ClipboardFiles(), std::vector<std::string>{path});
}

// ---- busy window ---------------------------------------------------------------

TEST(BusyWindow, ShowDisablesTheMainWindowAndHideRestoresIt)
{
    auto main = CreateWindow("main", 100, 100, 400, 300, nullptr, WINDOW_TITLEBAR | WINDOW_CLIENTCOORDS);
    // The busy window is a hidden child of main, holding the progress bar.
    auto busy = CreateWindow("", 0, 0, 200, 30, main, WINDOW_TITLEBAR | WINDOW_CLIENTCOORDS | WINDOW_HIDDEN);
    auto bar = CreateProgBar(0, 0, 200, 30, busy);
    main->Show();
    // The second round shows that hiding restores the full state, so the busy window can be shown
    // again.
    for (int round = 0; round < 2; ++round) {   // repeated calls are harmless
        ShowBusyWindow(main, busy, bar, 1);
        ShowBusyWindow(main, busy, bar, 1);
        EXPECT_FALSE(main->Enabled());
        EXPECT_FALSE(busy->Hidden());
        // The bar's progress stays within 0 to 1 while busy.
        EXPECT_GE(bar->Progress(), 0.0f);
        EXPECT_LE(bar->Progress(), 1.0f);
        ShowBusyWindow(main, busy, bar, 0);
        ShowBusyWindow(main, busy, bar, 0);
        EXPECT_TRUE(main->Enabled());
        EXPECT_TRUE(busy->Hidden());
    }
    ShowBusyWindow(nullptr, nullptr, nullptr, 1);   // before the windows exist
    ShowBusyWindow(nullptr, nullptr, nullptr, 0);
    // The child busy window is freed before its parent.
    busy->Free();
    main->Free();
}

} // namespace
