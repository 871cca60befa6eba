// A serial port for tests: it opens, every line reads low, what is sent goes
// nowhere and every port probes as present. Tests override what they watch.
#pragma once

#include "circuit/ComPort.h"

#include <string>

class TQuietPort : public TSerialBackend {
public:
    int OPENCOM(const std::string&) override { return 1; }
    void CLOSECOM() override {}
    void SENDBYTE(int) override {}
    void DTR(int) override {}
    void RTS(int) override {}
    void TXD(int) override {}
    int CTS() override { return 0; }
    int DSR() override { return 0; }
    int RI() override { return 0; }
    int DCD() override { return 0; }
    void REALTIME(int) override {}
    int Probe(int) override { return 1; }
};
