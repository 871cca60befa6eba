/*
 * Connects the circuit's serial-port devices to one real port. TComPort::Update either stores its
 * first non-zero input as the DTR, RTS or TxD level in TComm, which marks the port used, or reads
 * CTS, DSR, RI or DCD through TComm into every output. TComm keeps static state shared by all
 * devices: the bound backend, the connected port number, the three output levels and the last
 * reconnect time. Init binds a backend when none is bound and reconnects when due. TComm::Update,
 * run once per frame, pushes the levels to the port while some device used it that frame,
 * otherwise closes it, then clears the use mark.
 */
#include "circuit/ComPort.h"

#include "platform/Clock.h"
#include "platform/DebugLog.h"
#include "platform/SerialPort.h"

#include <cstdio>
#include <cstdlib>

namespace {

// The port number of a name "COM" + n + ",...", or 0.
int portNumberOf(const std::string& name)
{
    // A name not starting with "COM" gives 0, as do missing digits; "COM3,9600,N,8,1" gives 3
    // because atoi stops at the comma.
    if (name.compare(0, 3, "COM") != 0) return 0;
    return std::atoi(name.c_str() + 3);
}

class TTermiosBackend : public TSerialBackend {
public:
    int OPENCOM(const std::string& name) override
    {
        const int n = portNumberOf(name);
        if (port_.Open(SerialDevicePath(n))) {
            lastError_.clear();
            return 1;
        }
        // The reason once, not at every retry.
        if (port_.lastError != lastError_) DebugLog("Serial port COM" + std::to_string(n) + ": " + port_.lastError);
        lastError_ = port_.lastError;
        return 0;
    }
    void CLOSECOM() override { port_.Close(); }
    void SENDBYTE(int b) override { port_.WriteByte(static_cast<unsigned char>(b)); }
    void DTR(int v) override { port_.SetDTR(v != 0); }
    void RTS(int v) override { port_.SetRTS(v != 0); }
    void TXD(int v) override { port_.SetTxD(v != 0); }
    int CTS() override { return port_.CTS(); }
    int DSR() override { return port_.DSR(); }
    int RI() override { return port_.RI(); }
    int DCD() override { return port_.DCD(); }
    void REALTIME(int) override {}
    int Probe(int n) override { return SerialPortAvailable(n) ? 1 : 0; }

private:
    TSerialPort port_;
    std::string lastError_;
};

} // namespace

std::unique_ptr<TSerialBackend> MakeSerialBackend() { return std::make_unique<TTermiosBackend>(); }

// ---------------------------------------------------------------- TComm

int TComm::CommPort = 0;
int TComm::CommUsed = 0;
std::unique_ptr<TSerialBackend> TComm::backend_, TComm::installed_;
int TComm::connected_ = 0;
int64_t TComm::lastReconnect_ = 0;
bool TComm::reconnectDue_ = true;
int TComm::dtr_ = 0, TComm::rts_ = 0, TComm::txd_ = 0;

void TComm::LoadFunctions()
{
    if (backend_) return;
    // Moving installed_ leaves it null, so once unbound again the termios backend is built unless
    // setBackend installs another.
    backend_ = installed_ ? std::move(installed_) : MakeSerialBackend();
}

void TComm::setBackend(std::unique_ptr<TSerialBackend> backend)
{
    // The old port is closed before the backend is dropped; the next Init binds the installed one
    // because backend_ is null.
    if (backend_) backend_->CLOSECOM();
    backend_ = nullptr;
    installed_ = std::move(backend);
    connected_ = 0;
    reconnectDue_ = true;
    lastReconnect_ = 0;
    dtr_ = rts_ = txd_ = 0;
    CommUsed = 0;
}

void TComm::reconnect()
{
    if (!backend_) return;
    backend_->CLOSECOM();
    lastReconnect_ = MilliSecs();
    reconnectDue_ = false;
    connected_ = 0;
    // A port number below 1 opens nothing and counts as a failed attempt, printing the failure
    // line.
    if (CommPort >= 1 && backend_->OPENCOM(portName(CommPort)) != 0) connected_ = CommPort;
    if (!connected_) {
        std::printf("%s\n", failureLine);
        std::fflush(stdout);
    } else {
        backend_->REALTIME(1);
    }
}

int TComm::PortAvailable(int n)
{
    if (!backend_) return 0;
    return backend_->Probe(n) != 0 ? 1 : 0;
}

void TComm::Init()
{
    if (!backend_) LoadFunctions();
    // Connected, the port is reopened every reopenMS; unconnected, it is retried every retryMS.
    // With the last reconnect at 5000 ms and a port open, the next comes after 15000 ms.
    const int64_t interval = connected_ ? reopenMS : retryMS;
    if (reconnectDue_ || MilliSecs() - lastReconnect_ > interval) reconnect();
    CommUsed = 1;
}

void TComm::Deinit()
{
    if (!backend_) return;
    backend_->CLOSECOM();
    reconnectDue_ = true;
    lastReconnect_ = 0;
    connected_ = 0;
}

void TComm::Update()
{
    if (CommUsed) Init();
    if (CommUsed && backend_) {
        backend_->DTR(dtr_);
        backend_->RTS(rts_);
        backend_->TXD(txd_);
        // A non-zero TxD level also writes one 0 byte in every frame.
        if (txd_ != 0) backend_->SENDBYTE(0);
    } else {
        Deinit();
    }
    // Cleared so that the next frame closes the port unless a device sets or reads a line before
    // it.
    CommUsed = 0;
}

void TComm::setDTR(int v) { dtr_ = v; CommUsed = 1; }
void TComm::setRTS(int v) { rts_ = v; CommUsed = 1; }
void TComm::setTXD(int v) { txd_ = v; CommUsed = 1; }

// Reading a line also marks the port used and may reconnect; with no backend bound it reads 0.
int TComm::getCTS() { Init(); return backend_ ? backend_->CTS() : 0; }
int TComm::getDSR() { Init(); return backend_ ? backend_->DSR() : 0; }
int TComm::getRI() { Init(); return backend_ ? backend_->RI() : 0; }
int TComm::getDCD() { Init(); return backend_ ? backend_->DCD() : 0; }

// ---------------------------------------------------------------- TComPort

std::shared_ptr<TComPort> TComPort::Create(int kind)
{
    auto t = std::make_shared<TComPort>();
    t->generate(kind);
    return t;
}

void TComPort::generate(int kind_)
{
    kind = kind_;
    width = 4;
    Height = 4;
    const std::vector<int> xs = {2, 0, -2, 0}, ys = {0, 2, 0, -2};
    const std::vector<std::string> caps = {"", "", "", ""};
    input_xpos.clear(); input_ypos.clear(); input_cap.clear();
    output_xpos.clear(); output_ypos.clear(); output_cap.clear();
    // Kinds 0 to 2 get four inputs and the others four outputs, at the same four pin positions.
    if (kind <= 2) {
        input_xpos = xs; input_ypos = ys; input_cap = caps;
    } else {
        output_xpos = xs; output_ypos = ys; output_cap = caps;
    }
}

std::string TComPort::label() const
{
    static const char* const labels[kindCount] = {"DTR (out)", "RTS (out)", "TxD (out)", "CTS (in)",
                                                  "DSR (in)",  "RI (in)",   "DCD (in)"};
    return kind >= 0 && kind < kindCount ? labels[kind] : "";
}

int TComPort::Update(std::span<const int> in, std::span<int> out, TDevice*)
{
    if (kind <= 2) {
        int v = 0;
        // The first non-zero input wins: inputs 0, 1, 0, 1 give 1; all zero gives 0.
        for (int x : in)
            if (x != 0) {
                v = x;
                break;
            }
        if (kind == 0) TComm::setDTR(v);
        else if (kind == 1) TComm::setRTS(v);
        else TComm::setTXD(v);
        return 0;
    }
    int v = 0;
    switch (kind) {
    case 3: v = TComm::getCTS(); break;
    case 4: v = TComm::getDSR(); break;
    case 5: v = TComm::getRI(); break;
    case 6: v = TComm::getDCD(); break;
    default: break;
    }
    for (int& o : out) o = v;
    // Input kinds return 0 and output kinds the count of outputs written.
    return int(out.size());
}
