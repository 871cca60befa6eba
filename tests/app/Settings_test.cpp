/*
 * Tests that TSettings reads and saves its ini file correctly. On a first start it writes every
 * key with its default, in sorted groups with CRLF lines and owner-only permissions, and a later
 * read sees the stored value. Malformed or out-of-range values read back as the case table shows.
 * Window placement is sampled against a replaceable millisecond clock and keeps the last restored
 * shape. The proxy password is stored masked, stays out of the debug log and comes back intact
 * through ProxyFromIni. Tests that install a clock or log reset both to null at the end, so later
 * tests see neither.
 */
#include "app/Settings.h"
#include "platform/Clock.h"
#include "platform/DebugLog.h"
#include "platform/FileSystem.h"
#include "platform/Stream.h"
#include "tests/support/Scratch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {


// Gives "<unreadable>" on a failed load, so a comparison with expected bytes fails and shows that
// value instead of an empty string.
std::string readBytes(const std::string& path)
{
    TBank b;
    if (!LoadBank(path, b)) return "<unreadable>";
    return std::string(b.begin(), b.end());
}

// ASSERT_TRUE inside a void helper only leaves the helper, so a failed write is reported but the
// calling test goes on.
void writeText(const std::string& path, const std::string& text)
{
    ASSERT_TRUE(AtomicWriteFile(path, TBank(text.begin(), text.end())));
}

} // namespace

TEST(Settings, FirstStartWritesEveryDefault)
{
    std::string path = ScratchFile("first.ini");
    // With no file present, readIniFile reports a first start (firstStart 1), and Save then writes
    // every key.
    DeleteFile(path);
    TSettings s;
    s.readIniFile(path);
    EXPECT_EQ(s.firstStart, 1);
    // Setting one key before saving proves that the file holds set values and not only defaults.
    s.iniKeyLanguage->SetValue("Deutsch (German)");
    ASSERT_EQ(s.Save(), 1);
    EXPECT_EQ(readBytes(path),
              "[Board]\r\n"
              "background color=\r\nintelliwire=true\r\nnet color=\r\nrectwire=true\r\nshow border=true\r\n"
              "show dots=true\r\nshow logo=true\r\nshow net=false\r\nsimulation speed=1.0\r\n"
              "simulation speed timer influence=true\r\nskin=1\r\n\r\n"
              "[General]\r\n"
              "brightness=100\r\ndebug on=true\r\nenergy color=\r\ngamepad support=false\r\n"
              "language=Deutsch (German)\r\nlast path=\r\nshow fps=true\r\nshow toolbar=true\r\n"
              "tabber at top=true\r\ntargetfps=60\r\ntool hint=true\r\ntool hint blinking=true\r\n"
              "ui color=255,255,255\r\nwindows with alpha=False\r\n\r\n"
              "[Network]\r\n"
              "default com port=0\r\nhost=\r\nport=43624\r\n\r\n"
              "[Proxy]\r\n"
              "host=\r\nname=\r\nport=8080\r\npw=\r\ntyp=0\r\n\r\n"
              "[Window]\r\n"
              "pos-x=default\r\npos-y=default\r\nsize-height=default\r\nsize-width=default\r\nstate=restored\r\n\r\n");
    // st is zero-initialised, and masking with 0777 drops the file-type bits, so 0600 checks owner
    // read/write only.
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A fresh instance reads the file just written, so it is no longer a first start and sees the
    // stored language.
    TSettings again;
    again.readIniFile(path);
    EXPECT_EQ(again.firstStart, 0);
    EXPECT_EQ(again.iniKeyLanguage->getValue(), "Deutsch (German)");
}

TEST(Settings, ValuesAsRead)
{
    // Each case writes a one-key file with LF endings, reads it into a new TSettings and runs its
    // check on the result.
    struct Case { const char* group; const char* key; const char* value; std::function<void(const TSettings&)> check; };
    // "1,2" has too few parts and leaves all three channels at 255 (sum 765). "1,2,3,4" keeps
    // 1,2,3 (check 123). "1,300,3" clamps green to 255. For speed, "abc" reads 0.0, " 2.5x" reads
    // 2.5, and "-2" or "nan" fall back to 1.0. "TRUE" is true, but "yes" and " true" are false.
    // Brightness is a percentage: 50 gives 0.5, 200 gives 2.0, and 500 or -5 give 1.0.
    std::vector<Case> cases = {
        {"General", "ui color", "1,2", [](const TSettings& s) { EXPECT_EQ(s.uiColR + s.uiColG + s.uiColB, 765); }},
        {"General", "ui color", "1,2,3,4", [](const TSettings& s) { EXPECT_EQ(s.uiColR * 100 + s.uiColG * 10 + s.uiColB, 123); }},
        {"General", "ui color", "1,300,3", [](const TSettings& s) { EXPECT_EQ(s.uiColG, 255); }},
        {"Board", "simulation speed", "abc", [](const TSettings& s) { EXPECT_EQ(s.simSpeed, 0.0); }},
        {"Board", "simulation speed", " 2.5x", [](const TSettings& s) { EXPECT_EQ(s.simSpeed, 2.5); }},
        {"Board", "simulation speed", "-2", [](const TSettings& s) { EXPECT_EQ(s.simSpeed, 1.0); }},
        {"Board", "simulation speed", "nan", [](const TSettings& s) { EXPECT_EQ(s.simSpeed, 1.0); }},
        {"General", "show fps", "TRUE", [](const TSettings& s) { EXPECT_EQ(s.showFPS, 1); }},
        {"General", "show fps", "yes", [](const TSettings& s) { EXPECT_EQ(s.showFPS, 0); }},
        {"General", "show fps", " true", [](const TSettings& s) { EXPECT_EQ(s.showFPS, 0); }},
        {"General", "brightness", "50", [](const TSettings& s) { EXPECT_DOUBLE_EQ(s.brightness, 0.5); }},
        {"General", "brightness", "500", [](const TSettings& s) { EXPECT_DOUBLE_EQ(s.brightness, 1.0); }},
        {"General", "brightness", "150", [](const TSettings& s) { EXPECT_DOUBLE_EQ(s.brightness, 1.5); }},
        {"General", "brightness", "200", [](const TSettings& s) { EXPECT_DOUBLE_EQ(s.brightness, 2.0); }},
        {"General", "brightness", "-5", [](const TSettings& s) { EXPECT_DOUBLE_EQ(s.brightness, 1.0); }},
        {"Board", "skin", "7", [](const TSettings& s) { EXPECT_EQ(s.currentSkin, 1); }},
        {"Board", "skin", "2", [](const TSettings& s) { EXPECT_EQ(s.currentSkin, 2); }},
        {"General", "targetfps", "5", [](const TSettings& s) { EXPECT_EQ(s.targetFPS, 5); }},
        {"General", "targetfps", "99999999999", [](const TSettings& s) { EXPECT_EQ(s.targetFPS, 60); }},
        {"Proxy", "port", "80a", [](const TSettings& s) { EXPECT_EQ(s.getCurrentProxy()->port, "80"); }},
        {"Proxy", "port", "abc", [](const TSettings& s) { EXPECT_EQ(s.getCurrentProxy()->port, "0"); }},
        {"Proxy", "port", "99999", [](const TSettings& s) { EXPECT_EQ(s.getCurrentProxy()->port, "8080"); }},
        {"Proxy", "typ", "5", [](const TSettings& s) { EXPECT_EQ(s.getCurrentProxy()->typ, 5); }},
        {"Proxy", "typ", "3", [](const TSettings& s) { EXPECT_EQ(s.getCurrentProxy()->typ, 0); }},
        {"Network", "default com port", "4", [](const TSettings& s) { EXPECT_EQ(s.defaultComPort, 4); }},
    };
    std::string path = ScratchFile("values.ini");
    for (const auto& c : cases) {
        // Rewriting the same path each round means no key from an earlier case can leak into the
        // next.
        writeText(path, std::string("[") + c.group + "]\n" + c.key + "=" + c.value + "\n");
        TSettings s;
        s.readIniFile(path);
        // Traced before the check runs, so any failure inside check names the key and value that
        // caused it.
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        c.check(s);
    }
    // WindowValue turns "default" into the given fallback and otherwise returns the stored number,
    // negatives included (-12).
    auto key = TINIKey::_create("pos-x", nullptr);
    key->SetValue("default");
    EXPECT_EQ(TSettings::WindowValue(key, 42), 42);
    key->SetValue("-12");
    EXPECT_EQ(TSettings::WindowValue(key, 42), -12);
}

TEST(Settings, WindowPlacementKeepsTheLastRestoredShape)
{
    int64_t now = 5000;
    // now is captured by reference, so each `now +=` below moves the clock the settings see.
    SetMilliSecsSource([&] { return now; });
    TLog log;
    SetCurrentLog(&log);
    TSettings s;
    s.readIniFile(ScratchFile("window.ini"));
    s.collectWindowData(false, false, 10, 20, 800, 600);
    now += 50;
    // Only 50 ms after the first sample, so this sample is dropped and windowX stays 10.
    s.collectWindowData(false, false, 11, 21, 801, 601);   // too soon: ignored
    EXPECT_EQ(s.windowX, 10);
    now += 100;
    // 150 ms after the first sample it is taken: the state becomes maximised, while the stored
    // restored shape stays 10, 20, 800 x 600.
    s.collectWindowData(false, true, 0, 0, 1920, 1080);    // maximised
    now += 100;
    // A minimised sample changes nothing, so the state stays 1 (maximised).
    s.collectWindowData(true, false, -32000, -32000, 0, 0);   // minimised: ignored
    EXPECT_EQ(s.windowState, 1);
    // Copies the collected data into the ini keys and logs "Save window data".
    s._saveWindowData();
    EXPECT_EQ(s.iniKeyWinState->getValue(), "maximized");
    EXPECT_EQ(s.iniKeyWinX->getValue(), "10");
    EXPECT_EQ(s.iniKeyWinWidth->getValue(), "800");
    EXPECT_EQ(s.iniKeyWinHeight->getValue(), "600");
    EXPECT_NE(log.debugData.find("Save window data"), std::string::npos);
    SetCurrentLog(nullptr);
    SetMilliSecsSource(nullptr);
}

TEST(Settings, ProxyPasswordIsMaskedAndNeverLogged)
{
    TLog log;
    SetCurrentLog(&log);
    std::string path = ScratchFile("proxy.ini");
    for (std::string pw : {std::string(""), std::string("s3cr\xC3\xA9t"), std::string("a=b#c"), std::string(" lead;\\")}) {
        // Deleting the file each round makes every password start from a first start.
        DeleteFile(path);
        TSettings s;
        s.readIniFile(path);
        s.setCurrentProxy(*TProxy::Create("proxy.example", "3128", 4, "user", pw));
        s._saveWindowData();
        ASSERT_EQ(s.Save(), 1);
        // The lowercase lookup "proxy" finds the group written as "[Proxy]".
        std::string stored = TINIFile::Load(path)->getGroup("proxy")->getKey("pw")->getValue();
        // Empty is skipped because find("") returns 0 in any string, so this check could never
        // pass for it.
        if (!pw.empty()) {
            EXPECT_EQ(stored.find(pw), std::string::npos);
        }
        // What the updater reads from the file.
        TProxyPtr back = ProxyFromIni(TINIFile::Load(path));
        // The masked value must round-trip exactly, together with the other proxy fields.
        EXPECT_EQ(back->pw, pw);
        EXPECT_EQ(back->host, "proxy.example");
        EXPECT_EQ(back->port, "3128");
        EXPECT_EQ(back->typ, 4);
        EXPECT_EQ(back->Name, "user");
        if (!pw.empty()) {
            EXPECT_EQ(log.debugData.find(pw), std::string::npos);
        }
    }
    EXPECT_NE(log.debugData.find("Save window data"), std::string::npos);
    SetCurrentLog(nullptr);
    // A value that was never masked comes back unchanged.
    EXPECT_EQ(UnmaskProxyPassword("plain"), "plain");   // a hand-written password stays usable
}

TEST(Settings, UnwritableFileIsNotAnError)
{
    TSettings s;
    // The missing directory makes the file unwritable. The read still counts as a first start,
    // Save returns 0, and the defaults stay in effect.
    s.readIniFile(ScratchFile("missing-dir/cfg.ini"));
    EXPECT_EQ(s.firstStart, 1);
    EXPECT_EQ(s.Save(), 0);
    EXPECT_EQ(s.iniKeySimSpeed->getValue(), "1.0");
}
