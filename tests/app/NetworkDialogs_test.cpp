// The network, serial-port and proxy dialogs, driven through the hooks that
// hand a test each dialog once it is shown, and the network's upkeep with its
// notice of a lost server.
#include "tests/support/AppRig.h"
#include "app/NetworkDialogs.h"
#include "app/Language.h"
#include "app/ProxyTool.h"
#include "app/TabLabels.h"

#include "circuit/ComPort.h"
#include "circuit/WirelessChannels.h"
#include "platform/FileSystem.h"
#include "platform/Localization.h"
#include "platform/Resources.h"
#include "platform/Socket.h"
#include "platform/TextHelpers.h"

#include "tests/circuit/WirelessTestSupport.h"
#include "tests/support/QuietSerialPort.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

namespace {

// Builds the gadget-action event the tests emit, from inside the dialog hooks, to press a dialog's
// buttons and check boxes.
TEventPtr press(const TGadgetPtr& g) { return TEvent::Create(EVENT_GADGETACTION, g); }

// Each test gets a hidden main window with a network menu. That menu holds the create and connect
// items that the network code relabels and disables. Each test also gets a scratch ini file that
// starts out absent.
class NetworkDialogsTest : public AppRig {
protected:
    NetworkDialogsTest() : AppRig({.proceedAnswer = 0}) {}   // No to every question
    void SetUp() override
    {
        AppRig::SetUp();
        // Flushing before the window is built keeps events left over from the rig's setup out of
        // the dialogs' own loops.
        FlushEvents();
        iniPath = ScratchFile("network-dialogs.ini");
        // Removing the file first lets tests use FileExists and SettingOnDisk knowing only this
        // test wrote it; readIniFile then points the settings at this path.
        std::remove(iniPath.c_str());
        app->settings.readIniFile(iniPath);
        app->Window = CreateWindow("", 0, 0, 640, 480, nullptr, WINDOW_TITLEBAR | WINDOW_MENU | WINDOW_HIDDEN);
        auto net = CreateMenu("{{wm_network}}", tagNone, app->Window->WindowMenu());
        app->menuCreateServer = CreateMenu("{{net_createserver}}", tagCreateServer, net);
        app->menuConnectServer = CreateMenu("{{net_connectserver}}", tagConnectServer, net);
    }
    void TearDown() override
    {
        // The hooks capture test locals by reference, so they are cleared before those locals are
        // gone.
        onNetworkDialog = nullptr;
        onComDialog = nullptr;
        onProxyTool = nullptr;
        // The object WirelessNetwork() returns outlives each test, so a server, a client or a
        // lost-connection flag left here would reach the next test.
        WirelessNetwork().closeNetwork();
        WirelessNetwork().WirelessConnectionLost = 0;
        if (app->Window) app->Window->Free();
        FlushEvents();
        std::remove(iniPath.c_str());
        AppRig::TearDown();
    }
    // A missing key yields "(none)", so the comparison fails with a readable value instead of
    // dereferencing null.
    std::string iniValue(const TINIKeyPtr& key) const { return key ? key->getValue() : "(none)"; }

    std::string iniPath;
};

} // namespace

// NetworkPortOf keeps a leading number: "80a" gives 80, and " 1" gives 1. Text without a leading
// number gives 0, and so do the out-of-range "65536" and the negative "-5". ServerModeFlags turns
// a mode row into a pair: row 0 gives (1,1), row 1 gives (1,0) and row 2 gives (0,1).
TEST(NetworkDialogPieces, PortsAndModes)
{
    const struct {
        const char* text;
        int port;
    } ports[] = {{"43624", 43624}, {"80a", 80}, {"abc", 0}, {"", 0}, {"65535", 65535}, {"65536", 0}, {"-5", 0},
                 {" 1", 1}};
    for (const auto& p : ports) EXPECT_EQ(NetworkPortOf(p.text), p.port) << p.text;
    EXPECT_EQ(ServerModeFlags(0), std::make_pair(1, 1));
    EXPECT_EQ(ServerModeFlags(1), std::make_pair(1, 0));
    EXPECT_EQ(ServerModeFlags(2), std::make_pair(0, 1));
}

// Letters in the port field are refused without storing anything; a good
// port and the "receive only" mode make a server; the menus and the title
// follow; choosing an item again ends the server.
TEST_F(NetworkDialogsTest, CreatingAServer)
{
    const int port = freeTcpPort();
    TNetworkDialog shown;
    // The dialog is copied so the notice hook can still reach its gadgets. Letters in the port
    // field make the first OK fail.
    onNetworkDialog = [&](const TNetworkDialog& d) {
        shown = d;
        d.tftPort->SetText("abc");
        EmitEvent(press(d.cmdOk));
    };
    // This runs while the dialog is still open. The stored port must still be the default 43624,
    // then a free port and mode row 1 are entered. Through ServerModeFlags(1), row 1 gives send
    // flag 1 and take flag 0, as checked below.
    dialogs->onNotice = [&] {
        // The dialog stays for another try.
        EXPECT_EQ(iniValue(app->settings.iniKeyServerPort), "43624");
        shown.tftPort->SetText(std::to_string(port));
        shown.cbMode->SelectItem(1);
        EmitEvent(press(shown.cmdOk));
    };
    // Argument 0 opens the create dialog; argument 1, used in the tests below, opens the connect
    // dialog without a mode box.
    app->menCreateServer(0);
    // A single notice shows that the first OK was refused and the second succeeded.
    ASSERT_EQ(dialogs->notices, (std::vector<std::string>{LocalizeString("{{net_creationfailed}}")}));
    EXPECT_FALSE(shown.tftHost->Enabled());
    EXPECT_EQ(shown.cbMode->CountItems(), 3);
    EXPECT_TRUE(shown.window->Freed());
    EXPECT_TRUE(app->Window->Enabled());
    TWirelessNetwork& net = WirelessNetwork();
    ASSERT_TRUE(net.networkExists());
    EXPECT_EQ(net.WirelessIsServer, 1);
    EXPECT_EQ(net.WirelessSendFlag, 1);
    EXPECT_EQ(net.WirelessTakeFlag, 0);
    EXPECT_EQ(iniValue(app->settings.iniKeyServerPort), std::to_string(port));
    // The port is compared on disk, not only in memory, so it must have been written when the
    // server was made.
    EXPECT_EQ(SettingOnDisk(app->settings, &TSettings::iniKeyServerPort), std::to_string(port));
    EXPECT_EQ(app->menuCreateServer->Text(), "{{net_closeserver}}");
    EXPECT_FALSE(app->menuConnectServer->Enabled());
    EXPECT_NE(windowTitle(*app).find(" - {{wnd_server}}"), std::string::npos);

    // The connect item would be disabled; the create item ends the server.
    bool opened = false;
    // The hook only records whether a dialog opens. With a server running, the create item must
    // close it without asking.
    onNetworkDialog = [&](const TNetworkDialog&) { opened = true; };
    app->menCreateServer(0);
    EXPECT_FALSE(opened);
    EXPECT_FALSE(net.networkExists());
    EXPECT_TRUE(logHas(LocalizeString("{{net_closedserver}}")));
    EXPECT_EQ(app->menuCreateServer->Text(), "{{net_createserver}}");
    EXPECT_TRUE(app->menuConnectServer->Enabled());
    EXPECT_EQ(windowTitle(*app).find("{{wnd_server}}"), std::string::npos);
}

// A client: the title says so; when the server goes the next frames give
// exactly one notice and put the menus and title back.
TEST_F(NetworkDialogsTest, ConnectingAndLosingTheServer)
{
    // A second network end in the same process plays the server. CreateServer returns 1 once it
    // listens, with both flags set.
    TWirelessSide server;
    const int port = freeTcpPort();
    ASSERT_EQ(server.net.CreateServer(port, 1, 1), 1);
    onNetworkDialog = [&](const TNetworkDialog& d) {
        EXPECT_EQ(d.cbMode, nullptr);
        EXPECT_TRUE(d.tftHost->Enabled());
        d.tftHost->SetText("127.0.0.1");
        d.tftPort->SetText(std::to_string(port));
        EmitEvent(press(d.cmdOk));
    };
    app->menCreateServer(1);
    EXPECT_TRUE(dialogs->notices.empty());
    ASSERT_TRUE(WirelessNetwork().isClient());
    EXPECT_EQ(iniValue(app->settings.iniKeyServerHost), "127.0.0.1");
    EXPECT_FALSE(app->menuCreateServer->Enabled());
    EXPECT_EQ(app->menuConnectServer->Text(), "{{net_disconnectserver}}");
    EXPECT_NE(windowTitle(*app).find(" - {{wnd_client}}"), std::string::npos);

    // The client learns of the closed server only while it polls. Up to 2000 updates with 2 ms
    // sleeps (about 4 s) wait for the first notice.
    server.net.closeNetwork();
    for (int i = 0; i < 2000 && dialogs->notices.empty(); ++i) {
        app->updateNetwork();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Ten more updates after the first notice prove that the loss is reported once, not once per
    // frame.
    for (int i = 0; i < 10; ++i) app->updateNetwork();
    EXPECT_EQ(dialogs->notices, (std::vector<std::string>{LocalizeString("{{net_disconnect}}")}));
    EXPECT_FALSE(WirelessNetwork().networkExists());
    EXPECT_TRUE(app->menuCreateServer->Enabled());
    EXPECT_EQ(app->menuConnectServer->Text(), "{{net_connectserver}}");
    EXPECT_EQ(windowTitle(*app).find("{{wnd_client}}"), std::string::npos);
}

// A failed connection leaves the dialog open; cancel leaves without a network.
TEST_F(NetworkDialogsTest, FailedConnectionKeepsTheDialog)
{
    TNetworkDialog shown;
    onNetworkDialog = [&](const TNetworkDialog& d) {
        shown = d;
        d.tftHost->SetText("127.0.0.1");
        // The port is free, so no server listens there and the connection fails.
        d.tftPort->SetText(std::to_string(freeTcpPort()));
        EmitEvent(press(d.cmdOk));
    };
    // Cancel pressed from the notice ends the dialog's loop, so menCreateServer returns without a
    // network.
    dialogs->onNotice = [&] { EmitEvent(press(shown.cmdCancel)); };
    app->menCreateServer(1);
    EXPECT_EQ(dialogs->notices, (std::vector<std::string>{LocalizeString("{{net_connectionfailed}}")}));
    EXPECT_FALSE(WirelessNetwork().networkExists());
    EXPECT_EQ(app->menuConnectServer->Text(), "{{net_connectserver}}");
}

// The list: no port, then every port the bridge can open with its device;
// refresh shows a port that came later; a double click stores the choice.
TEST_F(NetworkDialogsTest, SerialPortList)
{
    // The fake backend reads the test's port list through a pointer. Ports added after the backend
    // moves into TComm therefore show up on refresh. CLOSECOM only counts its calls.
    struct TProbe : TQuietPort {
        std::vector<int>* ports;
        int* closes;
        int OPENCOM(const std::string&) override { return 0; }
        void CLOSECOM() override { ++*closes; }
        int Probe(int n) override { return std::find(ports->begin(), ports->end(), n) != ports->end(); }
    };
    // The English language and localization mode give the translated row texts. The previous mode
    // is saved so it can be restored at the end.
    RegisterEmbeddedResources();
    auto english = TLanguage::Load("incbin::lang/english.lng");
    ASSERT_TRUE(english);
    const bool mode = LocalizationMode();
    SetLocalizationMode(true);
    SetLocalizationLanguage(english);
    // Ports 2 and 5 exist at first. The environment variables name the devices shown in
    // parentheses after each port.
    std::vector<int> ports = {2, 5};
    auto backend = std::make_unique<TProbe>();
    int closes = 0;
    backend->ports = &ports;
    backend->closes = &closes;
    TComm::setBackend(std::move(backend));
    // Primary port 5 is expected at row 2, after "No serial port" at row 0 and COM2 at row 1.
    TComm::setPrimaryPort(5);
    ::setenv("QUORVEX_COM2", "/dev/first", 1);
    ::setenv("QUORVEX_COM5", "/dev/second", 1);
    ::setenv("QUORVEX_COM7", "/dev/later", 1);
    std::vector<std::string> rows;
    int selected = -1;
    onComDialog = [&](const TComDialog& d) {
        for (int i = 0; i < d.list->CountItems(); ++i) rows.push_back(d.list->ItemShownText(i));
        selected = d.list->SelectedItem();
        EXPECT_EQ(closes, 0);   // the probes leave a port in use alone
        // COM7 appears only after the refresh, giving rows none, COM2, COM5 and COM7. Index 3 is
        // therefore COM7.
        ports.push_back(7);
        EmitEvent(press(d.cmdRefresh));
        EmitEvent(EVENT_GADGETACTION, d.list, 3);   // a double click on the fourth row
    };
    app->menComSetup();
    EXPECT_EQ(rows, (std::vector<std::string>{"No serial port", "COM2 (/dev/first)", "COM5 (/dev/second)"}));
    EXPECT_EQ(selected, 2);
    EXPECT_EQ(TComm::primaryPort(), 7);
    EXPECT_EQ(iniValue(app->settings.iniKeyComPort), "7");
    EXPECT_EQ(SettingOnDisk(app->settings, &TSettings::iniKeyComPort), "7");   // written at once
    EXPECT_TRUE(logHas("Now use COM7 as primary COM-Port."));
    // Environment, language, backend and primary port are put back so later tests see the
    // defaults.
    for (const char* v : {"QUORVEX_COM2", "QUORVEX_COM5", "QUORVEX_COM7"}) ::unsetenv(v);
    SetLocalizationLanguage(nullptr);
    SetLocalizationMode(mode);
    TComm::setBackend(nullptr);
    TComm::setPrimaryPort(0);
}

// ---- proxy ------------------------------------------------------------------------------------

TEST(ProxyToolRows, TypesMapToRows)
{
    // typeRow maps types 0, 4 and 5 to rows 0, 1 and 2, and any other type, such as 7, to row 0.
    // rowType maps the rows back.
    EXPECT_EQ(TProxyTool::typeRow(0), 0);
    EXPECT_EQ(TProxyTool::typeRow(4), 1);
    EXPECT_EQ(TProxyTool::typeRow(5), 2);
    EXPECT_EQ(TProxyTool::typeRow(7), 0);
    EXPECT_EQ(TProxyTool::rowType(2), 5);
    EXPECT_EQ(TProxyTool::rowType(1), 4);
    EXPECT_EQ(TProxyTool::rowType(0), 0);
}

TEST_F(NetworkDialogsTest, ProxyDialogAnswers)
{
    // Fields, in TProxy order, are host, port, typ, Name and pw. The check box starts ticked when
    // a name or password is given. Case one shows port "80a" becoming "80" and type 7 shown at row
    // 0. Case three shows unticking clearing both name and password.
    struct TCase {
        TProxy given;
        bool untick;
        int typeRow;
        bool shownChecked;
        TProxy expected;
    } cases[] = {
        {{"proxy", "80a", 7, "", ""}, false, 2, false, {"proxy", "80", 5, "", ""}},
        {{"p", "8080", 4, "me", "secret"}, false, 1, true, {"p", "8080", 4, "me", "secret"}},
        {{"p", "3128", 0, "me", "secret"}, true, 0, true, {"p", "3128", 0, "", ""}},
        {{"p", "1", 5, "", "pw"}, false, 2, true, {"p", "1", 5, "", "pw"}},
    };
    for (const auto& c : cases) {
        int shownRow = -1;
        bool checked = false, nameEnabled = false;
        onProxyTool = [&](TProxyTool& t) {
            shownRow = t.cbType->SelectedItem();
            checked = t.cbExt->ButtonState();
            nameEnabled = t.tftName->Enabled();
            // The press after SetButtonState lets the tool react to the new state, as the cleared
            // name and password in case three show.
            if (c.untick) {
                t.cbExt->SetButtonState(false);
                EmitEvent(press(t.cbExt));
            }
            t.cbType->SelectItem(c.typeRow);
            EmitEvent(press(t.cmdOk));
        };
        TProxyTool tool;
        auto given = std::make_shared<TProxy>(c.given);
        // run returns the confirmed proxy, or null on cancel or terminate.
        TProxyPtr r = tool.run(given, app->Window);
        ASSERT_TRUE(r);
        EXPECT_EQ(shownRow, TProxyTool::typeRow(c.given.typ));
        EXPECT_EQ(checked, c.shownChecked);
        EXPECT_EQ(nameEnabled, c.shownChecked);
        EXPECT_EQ(r->host, c.expected.host);
        EXPECT_EQ(r->port, c.expected.port);
        EXPECT_EQ(r->typ, c.expected.typ);
        EXPECT_EQ(r->Name, c.expected.Name);
        EXPECT_EQ(r->pw, c.expected.pw);
        EXPECT_TRUE(app->Window->Enabled());
    }
}

// The proxy confirmed in its dialog is in cfg.ini at once; a cancelled
// dialog writes nothing.
TEST_F(NetworkDialogsTest, TheChosenProxyIsWrittenAtOnce)
{
    // Cancel comes first, so the file stays absent. Only the confirmed pass creates it, and the
    // final check reads the confirmed host from disk.
    for (const bool confirm : {false, true}) {
        onProxyTool = [&](TProxyTool& t) {
            t.tftAdress->SetText("proxy.example");
            EmitEvent(press(confirm ? t.cmdOk : t.cmdCancel));
        };
        app->menEditProxy();
        EXPECT_EQ(FileExists(iniPath), confirm);
    }
    EXPECT_EQ(SettingOnDisk(app->settings, &TSettings::iniKeyProxyAdress), "proxy.example");
}

// A proxy port no connection can have is refused with a notice and the
// dialog stays open; without a host (no proxy) the port is not checked.
TEST_F(NetworkDialogsTest, ProxyDialogRefusesPortsOutsideTheRange)
{
    // Ports outside 1 to 65535, or not numbers, are refused. With an empty host even "99999"
    // passes unchecked and comes back as LeadingInteger's value.
    struct TCase {
        const char* host;
        const char* port;
        bool refused;
    } cases[] = {{"proxy", "65536", true}, {"proxy", "0", true},     {"proxy", "-8", true}, {"proxy", "port", true},
                 {"proxy", "65535", false}, {"proxy", "1", false}, {"", "99999", false}};
    for (const auto& c : cases) {
        dialogs->notices.clear();
        // The pointer lets the notice hook reach the tool that is still open.
        TProxyTool* shown = nullptr;
        onProxyTool = [&](TProxyTool& t) {
            shown = &t;
            t.tftAdress->SetText(c.host);
            t.tftPort->SetText(c.port);
            EmitEvent(press(t.cmdOk));
        };
        // After the notice a valid port is given.
        dialogs->onNotice = [&] {
            shown->tftPort->SetText("3128");
            EmitEvent(press(shown->cmdOk));
        };
        TProxyTool tool;
        TProxyPtr r = tool.run(TProxy::Create("h", "1", 0, "", ""), app->Window);
        ASSERT_TRUE(r) << c.port;
        EXPECT_EQ(dialogs->notices.size(), c.refused ? 1u : 0u) << c.port;
        // A refused port ends as "3128", the value given from the notice. Any other port ends as
        // its leading integer, for example "65535".
        EXPECT_EQ(r->port, c.refused ? "3128" : std::to_string(LeadingInteger(c.port))) << c.port;
        EXPECT_EQ(logHas("No valid proxy port: '" + std::string(c.port) + "'"), c.refused) << c.port;
    }
    // The notice hook captures this test's locals, so it is cleared here.
    dialogs->onNotice = nullptr;
}

TEST_F(NetworkDialogsTest, ProxyDialogCancelAndTerminate)
{
    onProxyTool = [&](TProxyTool& t) { EmitEvent(press(t.cmdCancel)); };
    TProxyTool a;
    EXPECT_FALSE(a.run(TProxy::Create("h", "1", 0, "", ""), app->Window));

    // Terminate makes run return null, and the request is queued again so the dispatcher still
    // sees it.
    onProxyTool = [&](TProxyTool&) { EmitEvent(EVENT_APPTERMINATE); };
    TProxyTool b;
    EXPECT_FALSE(b.run(TProxy::Create("h", "1", 0, "", ""), app->Window));
    TEventPtr again = PollEvent();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->id, EVENT_APPTERMINATE);
}

// The confirmed record is stored with the password masked and the log never sees it.
TEST_F(NetworkDialogsTest, EditProxyStoresTheRecordWithoutLoggingThePassword)
{
    onProxyTool = [&](TProxyTool& t) {
        t.tftAdress->SetText("proxy.example");
        t.tftPort->SetText("3128");
        // Ticking the box and pressing it enables the name and password fields before they are
        // filled in.
        t.cbExt->SetButtonState(true);
        EmitEvent(press(t.cbExt));
        t.tftName->SetText("user");
        t.tftPW->SetText("hunter2-secret");
        EmitEvent(press(t.cmdOk));
    };
    app->menEditProxy();
    TProxyPtr p = app->settings.getCurrentProxy();
    EXPECT_EQ(p->host, "proxy.example");
    EXPECT_EQ(p->Name, "user");
    EXPECT_EQ(p->pw, "hunter2-secret");
    // The in-memory record keeps the plain password, while the ini key holds a different, masked
    // value.
    EXPECT_NE(iniValue(app->settings.iniKeyProxyPW), "hunter2-secret");
    EXPECT_TRUE(logHas("Use new proxy config..."));
    EXPECT_FALSE(logHas("hunter2"));
    // Save must return 1. Then up to 4096 bytes of the file are read to confirm that no part of
    // the password is written.
    ASSERT_EQ(app->settings.Save(), 1);
    std::FILE* f = std::fopen(iniPath.c_str(), "rb");
    ASSERT_TRUE(f);
    std::string text(4096, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), f));
    std::fclose(f);
    EXPECT_EQ(text.find("hunter2"), std::string::npos);
}
