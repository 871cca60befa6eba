/*
 * Tests the desktop integration helpers: quoting a program path for a desktop entry's Exec line,
 * building the entry and MIME package texts, making file URIs, and reading or setting default
 * handlers in mimeapps.list text. RegisterFileTypes then writes these under a data folder and a
 * config folder. Fixture tests each get a folder under QV_TEST_TMP named after the test, removed
 * before and after it. The registration tests call RegisterFileTypes several times on the same
 * folders, so each check depends on what the earlier calls left there.
 */
#include "platform/DesktopIntegration.h"

#include "platform/FileSystem.h"
#include "platform/Stream.h"

#include <gtest/gtest.h>


namespace {

// A failed load gives an empty string, so a missing file reads the same as an empty one.
std::string ReadAll(const std::string& path)
{
    TBank b;
    if (!LoadBank(path, b)) return "";
    return std::string(b.begin(), b.end());
}

void WriteAll(const std::string& path, const std::string& text)
{
    // A fatal assertion in a void helper only leaves the helper; the calling test goes on after a
    // failed write.
    ASSERT_TRUE(AtomicWriteFile(path, TBank(text.begin(), text.end())));
}

class DesktopTest : public ::testing::Test {
protected:
    std::string root;
    void SetUp() override
    {
        root = std::string(QV_TEST_TMP) + "/desktop-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Removing the folder first clears anything an earlier, interrupted run left behind.
        DeleteDir(root, true);
        ASSERT_TRUE(CreateDir(root, true));
    }
    void TearDown() override { DeleteDir(root, true); }
};

TEST(ExecQuoted, EscapesByTheDesktopEntryRules)
{
    struct Row {
        const char* path;
        const char* exec;
    } rows[] = {
        {"/opt/q/quorvex", R"("/opt/q/quorvex")"},
        {"/home/a b/quorvex", R"("/home/a b/quorvex")"},
        {"/home/a\"b/quorvex", R"("/home/a\\"b/quorvex")"},
        {"/home/$HOME/quorvex", R"("/home/\\$HOME/quorvex")"},
        {"/home/100%/quorvex", R"("/home/100%%/quorvex")"},
        {"/home/a`id`/quorvex", R"("/home/a\\`id\\`/quorvex")"},
        {"/home/a\\b/quorvex", R"("/home/a\\\\b/quorvex")"},
        {"/home/Ünïcode/quorvex", "\"/home/Ünïcode/quorvex\""},
    };
    for (const auto& r : rows) EXPECT_EQ(desktop::ExecQuoted(r.path), r.exec) << r.path;
    // A newline cannot be quoted, so the result is empty. The entry text is empty too, so no extra
    // key line can be slipped into the entry.
    EXPECT_EQ(desktop::ExecQuoted("/home/a\nExec=evil"), "");
    EXPECT_EQ(desktop::DesktopEntryText("/home/a\nb"), "");
}

TEST(DesktopEntry, NamesTheProgramAndBothTypes)
{
    const std::string entry = desktop::DesktopEntryText("/opt/q w/quorvex");
    // The quoted path is followed by the %f field code, which hands over a single file.
    EXPECT_NE(entry.find("\nExec=\"/opt/q w/quorvex\" %f\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("MimeType=application/x-quorvex-board;application/x-quorvex-ic;"), std::string::npos);
    // rfind with start 0 checks that the text begins with the group header.
    EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
}

TEST(MimePackage, HoldsBothTypesWithTheirGlobs)
{
    const std::string xml = desktop::MimePackageText();
    EXPECT_NE(xml.find("<mime-type type=\"application/x-quorvex-board\">"), std::string::npos);
    EXPECT_NE(xml.find("<glob pattern=\"*.qvx2\"/>"), std::string::npos);
    EXPECT_NE(xml.find("<mime-type type=\"application/x-quorvex-ic\">"), std::string::npos);
    EXPECT_NE(xml.find("<glob pattern=\"*.ic\"/>"), std::string::npos);
}

TEST(FileUri, IsOnePercentEncodedUri)
{
    EXPECT_EQ(desktop::FileUri("/tmp/exp.png"), "file:///tmp/exp.png");
    EXPECT_EQ(desktop::FileUri("/tmp/a b/ü#%.png"), "file:///tmp/a%20b/%C3%BC%23%25.png");
}

TEST(MimeApps, DefaultHandlerIsReadFromItsGroupOnly)
{
    const std::string text = "[Added Associations]\napplication/x-quorvex-board=other.desktop;\n"
                             "[Default Applications]\napplication/x-quorvex-ic = mine.desktop;\n";
    // The board key sits only under Added Associations, so it does not count. Spaces around '='
    // are accepted, and the value comes back as written, trailing semicolon included.
    EXPECT_EQ(desktop::DefaultHandlerIn(text, "application/x-quorvex-board"), "");
    EXPECT_EQ(desktop::DefaultHandlerIn(text, "application/x-quorvex-ic"), "mine.desktop;");
    const std::string added = desktop::WithDefaultHandler(text, "application/x-quorvex-board", "quorvex.desktop");
    EXPECT_EQ(desktop::DefaultHandlerIn(added, "application/x-quorvex-board"), "quorvex.desktop;");
    EXPECT_EQ(desktop::DefaultHandlerIn(added, "application/x-quorvex-ic"), "mine.desktop;");
    // On empty text the Default Applications group is created.
    EXPECT_EQ(desktop::WithDefaultHandler("", "a/b", "q.desktop"), "[Default Applications]\na/b=q.desktop;\n");
}

TEST_F(DesktopTest, RegistrationWritesOnceAndNeverTakesOverTheUsersChoice)
{
    const std::string data = root + "/data", config = root + "/config";
    CreateDir(config, true);
    WriteAll(config + "/mimeapps.list", "[Default Applications]\napplication/x-quorvex-ic=theirs.desktop;\n");
    WriteAll(root + "/icon.png", "png");
    const std::vector<desktop::TIconFile> icons = {{root + "/icon.png", "48x48/apps/quorvex.png"},
                                                   {root + "/missing.png", "16x16/apps/quorvex.png"}};
    desktop::TRegistration r;
    // The return of 1 means success. The three writes are the package, the entry and one icon.
    // Only the board type gets a default, because the IC type already holds the user's choice.
    ASSERT_EQ(desktop::RegisterFileTypes(data, config, "/opt/q/quorvex", icons, &r), 1);
    EXPECT_EQ(r.written, 3);
    EXPECT_EQ(r.defaultsSet, 1);
    EXPECT_EQ(ReadAll(data + "/mime/packages/quorvex.xml"), desktop::MimePackageText());
    EXPECT_EQ(ReadAll(data + "/applications/quorvex.desktop"), desktop::DesktopEntryText("/opt/q/quorvex"));
    EXPECT_EQ(ReadAll(data + "/icons/hicolor/48x48/apps/quorvex.png"), "png");
    EXPECT_FALSE(FileExists(data + "/icons/hicolor/16x16/apps/quorvex.png"));
    const std::string list = ReadAll(config + "/mimeapps.list");
    EXPECT_EQ(desktop::DefaultHandlerIn(list, "application/x-quorvex-ic"), "theirs.desktop;");
    EXPECT_EQ(desktop::DefaultHandlerIn(list, "application/x-quorvex-board"), "quorvex.desktop;");

    // Again: nothing to do. A moved program: only the entry changes.
    ASSERT_EQ(desktop::RegisterFileTypes(data, config, "/opt/q/quorvex", icons, &r), 1);
    // Files whose content would not change are not rewritten.
    EXPECT_EQ(r.written, 0);
    EXPECT_EQ(r.defaultsSet, 0);
    // Only the entry's Exec line depends on the program path, so one file is written and the list
    // stays byte for byte the same.
    ASSERT_EQ(desktop::RegisterFileTypes(data, config, "/usr/lib/q/quorvex", icons, &r), 1);
    EXPECT_EQ(r.written, 1);
    EXPECT_EQ(ReadAll(config + "/mimeapps.list"), list);
}

TEST(MimeApps, OnlyGroupsOfKeysCountAsAList)
{
    struct Row {
        std::string text;
        bool keyFile;
    } rows[] = {
        {"", true},
        {"# mine\n\n[Default Applications]\ntext/plain=ed.desktop;\r\n[Added Associations]\n", true},
        {"[Default Applications]\nimage/png = v\xC3\xBC.desktop;", true},
        {"text/plain=ed.desktop;\n[Default Applications]\n", false},   // a key before any group
        {"[Default Applications]\njust some words\n", false},
        {"[Default Applications\na=b\n", false},
        {"[]\na=b\n", false},
        {"[Default Applications]\n=b\n", false},
        {"[Default Applications]\na=b\xC3(\n", false},   // broken UTF-8
        {std::string("[Default Applications]\na=b") + '\0' + "c\n", false},
        {"\x89PNG\r\n\x1a\n", false},
    };
    // A list is accepted when it has comments, blank lines, CRLF endings or no final newline. It
    // is rejected for a key before any group, a line without '=', an unclosed or empty group name,
    // an empty key, broken UTF-8, a NUL byte or binary data.
    for (const auto& r : rows) EXPECT_EQ(desktop::IsKeyFileText(r.text), r.keyFile) << r.text;
}

TEST_F(DesktopTest, AListThatCannotBeReadOrUnderstoodIsLeftAlone)
{
    const std::string data = root + "/data", config = root + "/config";
    const std::string list = config + "/mimeapps.list";
    CreateDir(config, true);
    const std::string odd[] = {
        "[Default Applications]\ntext/plain=ed.desktop;\nthis line is no key\n",
        std::string("[Default Applications]") + '\0' + "\xff\xfe",
    };
    for (const auto& text : odd) {
        WriteAll(list, text);
        desktop::TRegistration r;
        // Registration still succeeds when the list is rejected. Only the defaults are skipped,
        // and the file keeps its exact bytes.
        ASSERT_EQ(desktop::RegisterFileTypes(data, config, "/opt/q/quorvex", {}, &r), 1);
        EXPECT_EQ(r.defaultsSet, 0);
        EXPECT_EQ(ReadAll(list), text);
    }
    // A folder in its place cannot be read: it stays a folder.
    DeleteFile(list);
    ASSERT_TRUE(CreateDir(list, true));
    desktop::TRegistration r;
    ASSERT_EQ(desktop::RegisterFileTypes(data, config, "/opt/q/quorvex", {}, &r), 1);
    EXPECT_EQ(r.defaultsSet, 0);
    EXPECT_EQ(FileType(list), FILETYPE_DIR);
}

TEST_F(DesktopTest, ANonWritableDataFolderIsSkipped)
{
    // A data folder below a plain file cannot be made, whoever runs the test.
    WriteAll(root + "/file", "x");
    const std::string data = root + "/file/data";
    // When the data folder cannot be made, registration returns 0 and does not create the user's
    // mimeapps.list.
    EXPECT_EQ(desktop::RegisterFileTypes(data, root + "/config", "/opt/q/quorvex", {}), 0);
    EXPECT_FALSE(FileExists(root + "/config/mimeapps.list"));
}

TEST(DesktopIntegration, TheRunningProgramIsFoundWithoutArgv)
{
    // The path must be absolute and exist; here it names the test program itself.
    const std::string self = desktop::RunningProgramPath();
    ASSERT_FALSE(self.empty());
    EXPECT_EQ(self[0], '/');
    EXPECT_TRUE(FileExists(self));
}

} // namespace
