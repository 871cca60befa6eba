// Serial ports through termios: open a port at 9600 baud, 8 data bits, no
// parity, one stop bit, raw and without waiting; drive its DTR, RTS and TxD
// lines, read its CTS, DSR, RI and DCD lines, write bytes.
//
// The ports are numbered COM1, COM2, ... as the program's settings keep
// them: COM n is the device the environment variable QUORVEX_COM<n> names
// (a device path), or else the n-th of SerialDevices().
//
// A TSerialPort owns its descriptor. No call waits: writes that the port
// does not take at once are dropped, and a port that went away (a closed
// pseudo-terminal, an unplugged adapter) makes the calls fail quietly.
#pragma once

#include <string>
#include <vector>

class TSerialPort {
public:
    TSerialPort() = default;
    ~TSerialPort() { Close(); }
    TSerialPort(const TSerialPort&) = delete;
    TSerialPort& operator=(const TSerialPort&) = delete;

    // Opens the device at 9600 8N1 (closing what was open). False, with the
    // reason in lastError, when it is no terminal or cannot be opened.
    bool Open(const std::string& path);
    std::string lastError;
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

    // Writes one byte if the port takes it now.
    void WriteByte(unsigned char b);
    // Raises (on) or drops a modem line; TxD is held by a break while on.
    void SetDTR(bool on);
    void SetRTS(bool on);
    void SetTxD(bool on);
    // The input lines; false when the port is closed or cannot tell.
    bool CTS() const;
    bool DSR() const;
    bool RI() const;
    bool DCD() const;

    int Fd() const { return fd_; }

private:
    void setLine(int bit, bool on);
    bool line(int bit) const;
    int fd_ = -1;
};

// The serial devices of the machine, in COM order: the links in
// /dev/serial/by-id (sorted), then /dev/ttyUSB*, /dev/ttyACM* and the
// /dev/ttyS* ports that have hardware behind them (each in number order);
// a device reached by two names is listed once, under the first.
std::vector<std::string> SerialDevices();
// The device of COM n: QUORVEX_COM<n> when set, else the n-th of
// SerialDevices(); "" for n < 1 or when there is none.
std::string SerialDevicePath(int n);
// Whether the device of COM n can be opened, tried on a descriptor of its
// own that is closed again at once.
bool SerialPortAvailable(int n);
