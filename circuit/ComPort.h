// The serial-port device TComPort (one kind per control line: DTR, RTS and
// TxD driven from the circuit, CTS, DSR, RI and DCD read into it) and the
// bridge TComm that every such device talks to the one primary port through.
//
// The bridge opens the port when a device first uses it, keeps it open while
// devices use it (reopening it every 10 s, or every second while opening
// fails), drives the three output lines once per frame (TComm::Update, from
// the frame function) and closes it in the first frame no device used it.
// It makes its calls on a TSerialBackend: the program's own is built on
// termios (platform/SerialPort.h); tests install one of their own.
//
// Program-wide state, main thread only. Drawing in circuit/ComPortDrawing.cpp.
#pragma once

#include "circuit/Draft.h"

#include <cstdint>
#include <memory>
#include <string>

// The calls the bridge makes on a serial port. A port is named by a text
// "COM" + n + ",9600,N,8,1"; one port is open at a time.
class TSerialBackend {
public:
    virtual ~TSerialBackend() = default;
    // Opens the named port (closing what was open); non-zero when it opened.
    virtual int OPENCOM(const std::string& name) = 0;
    virtual void CLOSECOM() = 0;
    virtual void SENDBYTE(int b) = 0;
    virtual void DTR(int v) = 0;
    virtual void RTS(int v) = 0;
    virtual void TXD(int v) = 0;
    virtual int CTS() = 0;
    virtual int DSR() = 0;
    virtual int RI() = 0;
    virtual int DCD() = 0;
    virtual void REALTIME(int on) = 0;
    // Whether port n can be opened, tried on its own handle without
    // touching the open port.
    virtual int Probe(int n) = 0;
};

// The program's backend over termios.
std::unique_ptr<TSerialBackend> MakeSerialBackend();

class TComm {
public:
    // The failure line, on standard output at every attempt that opens nothing.
    static constexpr const char* failureLine = "COM-Port Verbindung fehlgeschlagen/deaktiviert!";
    static constexpr int64_t retryMS = 1000, reopenMS = 10000;

    // Binds the backend: the one installed by setBackend, else the program's
    // own. The configured port is kept.
    static void LoadFunctions();
    static bool bound() { return backend_ != nullptr; }
    // Tests: the backend the next LoadFunctions binds (null: the program's
    // own); the bridge is unbound and its state reset.
    static void setBackend(std::unique_ptr<TSerialBackend> backend);
    static void setPrimaryPort(int n) { CommPort = n; }
    static int primaryPort() { return CommPort; }
    // The port number open now, 0 when none.
    static int connectedPort() { return connected_; }
    static std::string portName(int n) { return "COM" + std::to_string(n) + ",9600,N,8,1"; }

    static void reconnect();
    static int PortAvailable(int n);
    static void Init();
    static void Deinit();
    // Once per frame, after the board update.
    static void Update();
    static void setDTR(int v);
    static void setRTS(int v);
    static void setTXD(int v);
    static int getCTS();
    static int getDSR();
    static int getRI();
    static int getDCD();

    static int CommPort;
    static int CommUsed;

private:
    static std::unique_ptr<TSerialBackend> backend_, installed_;
    static int connected_;
    // The time of the last (re)connect; reconnectDue_ while none counts
    // (never connected, or closed by Deinit).
    static int64_t lastReconnect_;
    static bool reconnectDue_;
    static int dtr_, rts_, txd_;
};

// kind 0 DTR, 1 RTS, 2 TxD (four inputs, circuit to port); 3 CTS, 4 DSR,
// 5 RI, 6 DCD (four outputs, port to circuit). 4 x 4.
class TComPort : public TFeatureDraft {
public:
    static constexpr int kindCount = 7;
    static std::shared_ptr<TComPort> Create(int kind);
    void generate(int kind);

    int kind = 0;

    int Update(std::span<const int> in, std::span<int> out, TDevice* device) override;
    int clickAble() override { return 0; }
    // "COM" + the port open now (0 while none is).
    std::string GetName() override { return "COM" + std::to_string(TComm::connectedPort()); }
    std::string getID() override { return "$comport" + std::to_string(kind); }
    // "DTR (out)" ... "DCD (in)".
    std::string label() const;
    // The default look and the label under the title.
    void Draw(float x, float y, float zoomX, float zoomY, float tileW, float tileH, TDevice* device) override;
};
