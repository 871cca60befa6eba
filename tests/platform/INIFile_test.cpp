#include "platform/INIFile.h"
#include "platform/FileSystem.h"
#include "platform/Stream.h"

#include <gtest/gtest.h>
#include <string_view>
#include <sys/stat.h>

namespace {

std::string tmpPath(const std::string& name) { return std::string(QV_TEST_TMP) + "/ini_" + name; }

void writeBytes(const std::string& path, const std::string& bytes)
{
    TBank b(bytes.begin(), bytes.end());
    ASSERT_TRUE(AtomicWriteFile(path, b));
}

std::string readBytes(const std::string& path)
{
    TBank b;
    if (!LoadBank(path, b)) return "<unreadable>";
    return std::string(b.begin(), b.end());
}

// Reads bytes and returns "group:key=value;" for every key in saved order.
// Tests that run side by side pass their own file name.
std::string parse(const std::string& bytes, const std::string& name = "parse.ini")
{
    std::string path = tmpPath(name);
    writeBytes(path, bytes);
    auto f = TINIFile::Load(path);
    if (!f) return "<null>";
    std::string out;
    for (const auto& g : f->getGroupList()) {
        out.append("[").append(g->GetName()).append("]");
        for (const auto& k : g->getKeyList()) out.append(k->GetName()).append("=").append(k->getValue()).append(";");
    }
    return out;
}

} // namespace

TEST(INIFile, ReadingRules)
{
    using namespace std::string_view_literals;
    struct Case { std::string_view bytes; const char* expected; } cases[] = {
        {"[General]\r\na=1\r\n[general]\r\nb=2\r\n"sv, "[General]a=1;b=2;"},
        {"[G]\nKey=1\nKEY=2\n"sv, "[G]Key=2;"},
        {"[a]b]\nk=v\n"sv, "[a]b]k=v;"},
        {"[abc\nk=v\n"sv, "[abc]k=v;"},
        {"[G]\n[]\nk=v\n"sv, "[G]k=v;"},
        {"k=before\n[G]\nk=after\n", "[G]k=after;"},
        {"[G]\nx=y=z\n"sv, "[G]x=y=z;"},
        {"[G]\na = b\n"sv, "[G]a= b;"},
        {"[G]\n   # c=d\n"sv, "[G]"},
        {"[G]\n\tkey=v\n"sv, "[G]key=v;"},
        {"[G]\nno equals sign\n\n   \n"sv, "[G]"},
        {"[G]\nk=v\0[H]\nj=w"sv, "[G]k=v;[H]j=w;"},
        {"  [G]\nk=v\r\r\n", "[G]k=v;"},
        {"[\xC4rger]\nk=1\n[\xE4rger]\nj=2\n"sv, "[\xC3\x84rger]j=2;k=1;"},   // Latin-1 letters fold
        {"[\xD7]\nk=1\n[\xF7]\nj=2\n"sv, "[\xC3\x97]k=1;[\xC3\xB7]j=2;"},   // x and / signs stay distinct
        {"[b]\nz=1\nA=2\n[A]\nk=3\n"sv, "[A]k=3;[b]A=2;z=1;"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse(std::string(c.bytes)), c.expected) << "input: " << c.bytes;
    }
}

TEST(INIFile, GoldenSave)
{
    std::string path = tmpPath("golden.ini");
    writeBytes(path, "# comment\n[Window]\npos-x=5\n[board]\nskin=1\nBackground Color=1,2,3\n");
    auto f = TINIFile::Load(path);
    ASSERT_TRUE(f);
    f->getGroup("General", true)->AddKey("last path", std::string("/home/\xC3\xA9t\xC3\xA9/a\nb\rc"));
    f->getGroup("general")->AddKey("name", "\xE2\x82\xAC");   // euro sign, outside Latin-1
    ASSERT_EQ(f->Save(true), 1);
    EXPECT_EQ(readBytes(path),
              "[board]\r\nBackground Color=1,2,3\r\nskin=1\r\n\r\n"
              "[General]\r\nlast path=/home/\xE9t\xE9/a b c\r\nname=?\r\n\r\n"
              "[Window]\r\npos-x=5\r\n\r\n");
    ASSERT_EQ(f->Save(false), 1);
    EXPECT_EQ(readBytes(path),
              "[board]\r\nBackground Color=1,2,3\r\nskin=1\r\n"
              "[General]\r\nlast path=/home/\xE9t\xE9/a b c\r\nname=?\r\n"
              "[Window]\r\npos-x=5\r\n");
    // The value with the line breaks reads back as one key.
    auto again = TINIFile::Load(path);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->getGroup("GENERAL")->getKey("LAST PATH")->getValue(), "/home/\xC3\xA9t\xC3\xA9/a b c");
    EXPECT_EQ(again->getGroup("general")->getKeyList().size(), 2u);
}

TEST(INIFile, FailuresAndFileMode)
{
    EXPECT_EQ(TINIFile::Load(tmpPath("does-not-exist.ini")), nullptr);
    auto f = TINIFile::Create(tmpPath("no-such-dir/x.ini"));
    f->addGroup("G")->AddKey("k", "v");
    EXPECT_EQ(f->Save(true), 0);

    std::string path = tmpPath("private.ini");
    writeBytes(path, "[P]\npw=x\n");
    ::chmod(path.c_str(), 0644);
    auto p = TINIFile::Load(path);
    ASSERT_TRUE(p);
    p->fileMode = 0600;
    ASSERT_EQ(p->Save(true), 1);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    DeleteFile(path);
    ASSERT_EQ(p->Save(true), 1);   // a new file is private from the start
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(INIFile, GroupAndKeyOperations)
{
    auto f = TINIFile::Create(tmpPath("ops.ini"));
    auto g = f->addGroup("Proxy");
    EXPECT_EQ(f->addGroup("PROXY"), g);
    EXPECT_EQ(f->getGroup("nope"), nullptr);
    EXPECT_FALSE(f->groupExist("nope"));
    auto k = g->getKey("Port", "8080", true);
    EXPECT_EQ(k->getValue(), "8080");
    EXPECT_EQ(g->getKey("port", "1", true), k);   // existing key keeps its value
    EXPECT_EQ(k->getValue(), "8080");
    EXPECT_EQ(g->AddKey("PORT", "81"), k);
    EXPECT_EQ(k->GetName(), "Port");
    EXPECT_EQ(k->getValue(), "81");

    k->setName("Host");
    EXPECT_TRUE(g->keyExist("host"));
    EXPECT_FALSE(g->keyExist("port"));

    auto other = f->addGroup("Network");
    auto copy = k->CopyTo(other);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getValue(), "81");
    EXPECT_EQ(k->CopyTo(g), nullptr);

    g->setName("Alpha");
    EXPECT_TRUE(f->groupExist("alpha"));
    EXPECT_FALSE(f->groupExist("proxy"));
    auto list = f->getGroupList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->GetName(), "Alpha");

    k->remove();
    EXPECT_FALSE(g->keyExist("host"));
    EXPECT_EQ(k->getValue(), "81");   // still usable by its holder
    f->removeGroup("network");
    EXPECT_FALSE(f->groupExist("network"));
    other->AddKeys(g);
    f->Clear();
    EXPECT_TRUE(f->getGroupList().empty());
}

// Whatever a file says, saving what was read and reading it again gives the
// same groups, keys and values: a key whose name looks like a group header or
// a comment once its leading tab or control byte is trimmed stays a key of
// its own group.
TEST(INIFile, SaveThenLoadKeepsEveryKey)
{
    using namespace std::string_view_literals;
    struct Case { std::string_view bytes; const char* expected; } cases[] = {
        {"[Settings]\r\n\t[Proxy]=1\r\nhost=a\r\n[Window]\r\nx=2\r\n"sv, "[Settings][Proxy]=1;host=a;[Window]x=2;"},
        {"[G]\n\t#note=1\ny=2\n"sv, "[G]#note=1;y=2;"},
        {"[G]\n\x01[H]=2\nk=v\n"sv, "[G][H]=2;k=v;"},
        {"[G]\n \t [a]b=3\n\x1f#=4\n"sv, "[G]#=4;[a]b=3;"},
        {"[G]\n\t[=5\n\t]x=6\n"sv, "[G][=5;]x=6;"},
        {"[G]\n=empty name\n[ spaced ]\n k =v \n"sv, "[ spaced ]k=v ;[G]=empty name;"},
        {"[\xE9t\xE9]\n\t[\xE9]=\xFF\n"sv, "[\xC3\xA9t\xC3\xA9][\xC3\xA9]=\xC3\xBF;"},
    };
    for (const auto& c : cases) {
        std::string first = parse(std::string(c.bytes), "keep.ini");
        EXPECT_EQ(first, c.expected) << "input: " << c.bytes;
        auto f = TINIFile::Load(tmpPath("keep.ini"));
        ASSERT_TRUE(f);
        for (bool blank : {false, true}) {
            ASSERT_EQ(f->Save(blank), 1);
            EXPECT_EQ(parse(readBytes(tmpPath("keep.ini")), "keep.ini"), first) << "input: " << c.bytes;
        }
    }
}

// Names that no line can carry are left out of the file instead of turning
// into other keys or moving keys into another group.
TEST(INIFile, SaveLeavesOutNamesNoLineCanCarry)
{
    std::string path = tmpPath("unwritable.ini");
    auto f = TINIFile::Create(path);
    auto g = f->addGroup("A");
    g->AddKey("k", "1");
    g->AddKey("k=x", "2");          // would read back as key "k"
    g->AddKey(" k", "3");           // would read back as key "k"
    g->AddKey("line\nbreak", "4");  // would read back as "line break"
    g->AddKey("\xC4\x80", "5");     // beyond Latin-1: would read back as "?"
    g->AddKey("[B]", "6");          // kept behind a tab
    f->addGroup("")->AddKey("lost", "7");   // "[]" would put it into the group before
    f->addGroup("C")->AddKey("c", "8");
    ASSERT_EQ(f->Save(false), 1);
    EXPECT_EQ(readBytes(path), "[A]\r\n\t[B]=6\r\nk=1\r\n[C]\r\nc=8\r\n");
    EXPECT_EQ(parse(readBytes(path), "leftout.ini"), "[A][B]=6;k=1;[C]c=8;");
}
