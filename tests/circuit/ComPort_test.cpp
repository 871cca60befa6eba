// The serial-port devices and their bridge: the calls the bridge makes per
// frame on a recording backend with a clock of the test's, and the program's
// own termios backend on a pseudo-terminal named through QUORVEX_COM<n>.
#include "circuit/BuiltInDrafts.h"
#include "circuit/ComPort.h"
#include "circuit/Device.h"
#include "platform/Clock.h"
#include "platform/SerialPort.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

// Records every call as text; OPENCOM and the line reads answer as set.
class TRecordingBackend : public TSerialBackend {
public:
    // State shared by the fixture and the backend, which keeps only a pointer to it, so it must
    // outlive the backend.
    struct TScript {
        std::vector<std::string> calls;
        int openResult = 1;
        int lines = 0;   // what CTS, DSR, RI and DCD read
        // Port numbers that Probe reports as present; Probe logs nothing, so probing leaves calls
        // untouched.
        std::vector<int> available;
    };
    explicit TRecordingBackend(TScript* s) : s_(s) {}
    // The comma operator logs the call first, then returns the scripted result.
    int OPENCOM(const std::string& name) override { return log("OPENCOM(" + name + ")"), s_->openResult; }
    void CLOSECOM() override { log("CLOSECOM"); }
    void SENDBYTE(int b) override { log("SENDBYTE(" + std::to_string(b) + ")"); }
    void DTR(int v) override { log("DTR(" + std::to_string(v) + ")"); }
    void RTS(int v) override { log("RTS(" + std::to_string(v) + ")"); }
    void TXD(int v) override { log("TXD(" + std::to_string(v) + ")"); }
    int CTS() override { return log("CTS"), s_->lines; }
    int DSR() override { return log("DSR"), s_->lines; }
    int RI() override { return log("RI"), s_->lines; }
    int DCD() override { return log("DCD"), s_->lines; }
    void REALTIME(int on) override { log("REALTIME(" + std::to_string(on) + ")"); }
    int Probe(int n) override
    {
        for (int a : s_->available)
            if (a == n) return 1;
        return 0;
    }

private:
    void log(const std::string& c) { s_->calls.push_back(c); }
    TScript* s_;
};

using TCalls = std::vector<std::string>;

// Each test runs the bridge against a recording backend on port 4, with a clock that returns the
// fixture's now (starting at 5000), so a test moves time by adding to now; TearDown clears the
// backend before script, which that backend points to, is destroyed.
class ComPortBridge : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetMilliSecsSource([this] { return now; });
        TComm::setBackend(std::make_unique<TRecordingBackend>(&script));
        TComm::setPrimaryPort(4);
    }
    void TearDown() override
    {
        TComm::setBackend(nullptr);
        TComm::setPrimaryPort(0);
        SetMilliSecsSource(nullptr);
    }
    // One frame: the devices' steps, then the bridge's update. Returns the calls made.
    TCalls frame(const std::vector<std::pair<std::shared_ptr<TComPort>, int>>& devices)
    {
        // Cleared first so the returned list holds only this frame's calls.
        script.calls.clear();
        for (const auto& [type, input] : devices) {
            std::vector<int> in(size_t(type->countInputs()), 0), out(size_t(type->countOutputs()), 0);
            // Only pin 1 carries the test's value; devices that read the port have no inputs and
            // skip this. lastOutputs keeps only the last device's outputs.
            if (!in.empty()) in[1] = input;
            type->Update(in, out, nullptr);
            lastOutputs = out;
        }
        TComm::Update();
        return script.calls;
    }
    TRecordingBackend::TScript script;
    int64_t now = 5000;
    std::vector<int> lastOutputs;
    // Kinds 0, 2 and 3 are DTR, TxD and CTS in the label order checked below.
    std::shared_ptr<TComPort> dtr = TComPort::Create(0), txd = TComPort::Create(2), cts = TComPort::Create(3);
};

} // namespace

TEST(ComPortType, ShapeLabelsAndIdentifiers)
{
    const char* labels[] = {"DTR (out)", "RTS (out)", "TxD (out)", "CTS (in)", "DSR (in)", "RI (in)", "DCD (in)"};
    for (int k = 0; k < TComPort::kindCount; ++k) {
        auto t = TComPort::Create(k);
        EXPECT_EQ(t->getID(), "$comport" + std::to_string(k));
        EXPECT_EQ(t->label(), labels[k]);
        EXPECT_EQ(t->width, 4);
        EXPECT_EQ(t->Height, 4);
        // Kinds 0 to 2 drive the port, so they have four inputs and no outputs; kinds 3 to 6 read
        // it, so the counts are reversed.
        EXPECT_EQ(t->countInputs(), k <= 2 ? 4 : 0);
        EXPECT_EQ(t->countOutputs(), k <= 2 ? 0 : 4);
        EXPECT_EQ(t->turnable, 0);
    }
    // One input pin on each side of the 4 by 4 body, two units out.
    EXPECT_EQ(TComPort::Create(0)->input_xpos, (std::vector<int>{2, 0, -2, 0}));
    EXPECT_EQ(TComPort::Create(0)->input_ypos, (std::vector<int>{0, 2, 0, -2}));
}

// The first frame of a DTR device with its inputs low opens the configured
// port (not a fixed one) and drives all three lines.
TEST_F(ComPortBridge, FirstFrameOpensTheConfiguredPortAndDrivesTheLines)
{
    // CLOSECOM comes before OPENCOM, and all three output lines are driven even though only a DTR
    // device is placed; the name and settings come from primary port 4.
    EXPECT_EQ(frame({{dtr, 0}}), (TCalls{"CLOSECOM", "OPENCOM(COM4,9600,N,8,1)", "REALTIME(1)", "DTR(0)", "RTS(0)",
                                         "TXD(0)"}));
    EXPECT_EQ(TComm::connectedPort(), 4);
    EXPECT_EQ(dtr->GetName(), "COM4");
    now += 100;
    // A frame 100 ms later does not reopen the port, and pin 1 high gives DTR(1).
    EXPECT_EQ(frame({{dtr, 1}}), (TCalls{"DTR(1)", "RTS(0)", "TXD(0)"}));
}

TEST_F(ComPortBridge, TxDKeepsSendingZeroBytes)
{
    frame({{txd, 1}});
    for (int i = 0; i < 3; ++i) {
        now += 16;
        // Each frame with TxD high sends one zero byte after TXD(1).
        EXPECT_EQ(frame({{txd, 1}}), (TCalls{"DTR(0)", "RTS(0)", "TXD(1)", "SENDBYTE(0)"}));
    }
}

TEST_F(ComPortBridge, RemovedDeviceClosesAndANewOneReopensAtOnce)
{
    frame({{dtr, 0}});
    now += 16;
    // A frame with no devices only closes the port.
    EXPECT_EQ(frame({}), (TCalls{"CLOSECOM"}));
    EXPECT_EQ(TComm::connectedPort(), 0);
    now += 16;   // far less than a second
    // Only 16 ms after the close, the port opens again at once; a fresh open is not held back by
    // the one-second retry wait.
    const TCalls again = frame({{dtr, 0}});
    ASSERT_GE(again.size(), 2u);
    EXPECT_EQ(again[1], "OPENCOM(COM4,9600,N,8,1)");
}

TEST_F(ComPortBridge, RetriesEverySecondAndReopensEveryTenWhileOpen)
{
    script.openResult = 0;
    testing::internal::CaptureStdout();
    frame({{dtr, 0}});
    now += 1000;
    // Exactly 1000 ms after the failed open there is no retry; the wait must be exceeded.
    EXPECT_EQ(frame({{dtr, 0}}), (TCalls{"DTR(0)", "RTS(0)", "TXD(0)"}));   // not more than 1000 ms yet
    now += 1;
    // At 1001 ms the retry runs and prints a second failure line.
    EXPECT_EQ(frame({{dtr, 0}}).at(1), "OPENCOM(COM4,9600,N,8,1)");
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, std::string(TComm::failureLine) + "\n" + TComm::failureLine + "\n");

    script.openResult = 1;
    now += 1001;
    frame({{dtr, 0}});
    EXPECT_EQ(TComm::connectedPort(), 4);
    // Exactly 10000 ms after opening, the frame only drives the three lines; at 10001 ms it starts
    // with CLOSECOM to reopen.
    now += 10000;
    EXPECT_EQ(frame({{dtr, 0}}).size(), 3u);
    now += 1;
    EXPECT_EQ(frame({{dtr, 0}}).at(0), "CLOSECOM");
}

TEST_F(ComPortBridge, NoPortConfiguredNeverOpens)
{
    // With port 0 the bridge prints the failure line, closes, never opens, and still drives the
    // lines.
    TComm::setPrimaryPort(0);
    testing::internal::CaptureStdout();
    const TCalls calls = frame({{dtr, 0}});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(TComm::failureLine) + "\n");
    EXPECT_EQ(calls, (TCalls{"CLOSECOM", "DTR(0)", "RTS(0)", "TXD(0)"}));
    EXPECT_EQ(dtr->GetName(), "COM0");
}

TEST_F(ComPortBridge, InputDevicesReadTheLineInEveryStep)
{
    script.lines = 1;
    frame({{cts, 0}});
    EXPECT_EQ(lastOutputs, (std::vector<int>{1, 1, 1, 1}));
    now += 16;
    script.lines = 0;
    // A reading device created during the frame reads its line (DCD for kind 6) before anything
    // else, and copies it to all four outputs.
    const TCalls calls = frame({{TComPort::Create(6), 0}});
    EXPECT_EQ(calls.front(), "DCD");
    EXPECT_EQ(lastOutputs, (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(ComPortBridge, ProbingLeavesTheOpenPortAlone)
{
    script.available = {2};
    frame({{dtr, 0}});
    script.calls.clear();
    // PortAvailable answers through Probe without closing or reopening the open port 4.
    EXPECT_EQ(TComm::PortAvailable(2), 1);
    EXPECT_EQ(TComm::PortAvailable(3), 0);
    EXPECT_TRUE(script.calls.empty());
    EXPECT_EQ(TComm::connectedPort(), 4);
}

TEST(ComPortNames, EnvironmentNamesThePort)
{
    ::setenv("QUORVEX_COM7", "/dev/some-port", 1);
    EXPECT_EQ(SerialDevicePath(7), "/dev/some-port");
    ::unsetenv("QUORVEX_COM7");
    // Port numbers 0 and below name no device, even when no variable is set.
    EXPECT_EQ(SerialDevicePath(0), "");
    EXPECT_EQ(SerialDevicePath(-3), "");
    ::setenv("QUORVEX_COM9", "/nonexistent/port", 1);
    EXPECT_FALSE(SerialPortAvailable(9));
    ::unsetenv("QUORVEX_COM9");
}

// The program's own backend on a pseudo-terminal: a TxD device sends one zero
// byte per frame at 9600 8N1, the modem lines read 0, and a terminal whose
// other end went away is survived.
TEST(ComPortTerminal, ZeroBytesAt9600AndAClosedOtherEnd)
{
    // A pseudo-terminal pair: the bridge opens the slave side, named through QUORVEX_COM5, and the
    // test reads the master side.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string slave = ::ptsname(master);
    ::setenv("QUORVEX_COM5", slave.c_str(), 1);
    EXPECT_TRUE(SerialPortAvailable(5));
    // Removes the recording backend so the frames reach the pseudo-terminal.
    TComm::setBackend(nullptr);
    TComm::setPrimaryPort(5);
    auto txd = TComPort::Create(2);
    auto cts = TComPort::Create(3);
    for (int i = 0; i < 3; ++i) {
        // Pin 1 high sets TxD, so three frames should give three zero bytes. lines starts at 7 so
        // that the 0s read back show it was written.
        std::vector<int> in = {0, 1, 0, 0}, out;
        txd->Update(in, out, nullptr);
        std::vector<int> none, lines(4, 7);
        cts->Update(none, lines, nullptr);
        EXPECT_EQ(lines, (std::vector<int>{0, 0, 0, 0}));
        TComm::Update();
    }
    EXPECT_EQ(TComm::connectedPort(), 5);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    // The terminal hands bytes to the other end asynchronously: collect them
    // for up to a second.
    char buf[64];
    ssize_t n = 0;
    // The master is non-blocking, so read returns at once when empty; up to 100 waits of 10 ms
    // give about one second.
    for (int tries = 0; tries < 100 && n < 3; ++tries) {
        const ssize_t got = ::read(master, buf + n, sizeof buf - size_t(n));
        if (got > 0) n += got;
        else ::usleep(10000);
    }
    ASSERT_EQ(n, 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(buf[i], 0);

    // A second descriptor on the slave reads the settings the bridge applied: 9600 baud, 8 data
    // bits, no parity, one stop bit.
    const int probe = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(probe, 0);
    termios t{};
    ASSERT_EQ(::tcgetattr(probe, &t), 0);
    ::close(probe);
    EXPECT_EQ(::cfgetospeed(&t), speed_t(B9600));
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(t.c_cflag & PARENB, 0u);
    EXPECT_EQ(t.c_cflag & CSTOPB, 0u);

    ::close(master);
    // After the master is closed, further frames with pin 0 high must still complete, and Deinit
    // leaves no port connected.
    for (int i = 0; i < 3; ++i) {
        std::vector<int> in = {1, 0, 0, 0}, out;
        txd->Update(in, out, nullptr);
        TComm::Update();
    }
    TComm::Deinit();
    EXPECT_EQ(TComm::connectedPort(), 0);
    TComm::setBackend(nullptr);
    TComm::setPrimaryPort(0);
    ::unsetenv("QUORVEX_COM5");
}
