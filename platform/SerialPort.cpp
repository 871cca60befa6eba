/*
 * Opens and drives serial devices through termios and modem-control ioctls, and finds which device
 * each COM number stands for. TSerialPort keeps one descriptor in fd_, set only by a successful
 * Open and reset by Close; the other members check it and do nothing, or read false, while it is
 * -1. SerialDevices gathers names from several folders and drops those that resolve to a device
 * already listed; SerialDevicePath and SerialPortAvailable index into that list.
 */
#include "platform/SerialPort.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

bool TSerialPort::Open(const std::string& path)
{
    // Closing first means a second Open never leaks the previous descriptor, and a failed Open
    // leaves the port closed.
    Close();
    if (path.empty()) {
        lastError = "no device for this port";
        return false;
    }
    // O_NONBLOCK keeps the open from waiting for a carrier and makes later writes fail at once
    // instead of waiting.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        lastError = "cannot open '" + path + "': " + std::strerror(errno);
        return false;
    }
    termios t{};
    // tcgetattr fails on anything that is not a terminal, which is how a plain file is refused.
    if (::tcgetattr(fd, &t) != 0) {
        lastError = "'" + path + "' is no serial port: " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    ::cfmakeraw(&t);
    ::cfsetispeed(&t, B9600);
    ::cfsetospeed(&t, B9600);
    t.c_cflag &= ~tcflag_t(CSIZE | PARENB | CSTOPB | CRTSCTS);
    // 8 data bits, no parity, one stop bit, no hardware flow control; CLOCAL makes the modem lines
    // irrelevant to opening and reading.
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY);
    // With VMIN and VTIME both 0, a read returns at once with whatever is waiting.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (::tcsetattr(fd, TCSANOW, &t) != 0) {
        lastError = "cannot set up '" + path + "': " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    fd_ = fd;
    lastError.clear();
    return true;
}

void TSerialPort::Close()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void TSerialPort::WriteByte(unsigned char b)
{
    if (fd_ < 0) return;
    // A full buffer, or a port that went away: the byte is dropped.
    while (::write(fd_, &b, 1) < 0 && errno == EINTR) {
    }
}

void TSerialPort::setLine(int bit, bool on)
{
    // TIOCMBIS sets and TIOCMBIC clears the modem bits in the mask that bit points to.
    if (fd_ >= 0) ::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit);
}

bool TSerialPort::line(int bit) const
{
    int bits = 0;
    return fd_ >= 0 && ::ioctl(fd_, TIOCMGET, &bits) == 0 && (bits & bit) != 0;
}

void TSerialPort::SetDTR(bool on) { setLine(TIOCM_DTR, on); }
void TSerialPort::SetRTS(bool on) { setLine(TIOCM_RTS, on); }
void TSerialPort::SetTxD(bool on)
{
    if (fd_ >= 0) ::ioctl(fd_, on ? TIOCSBRK : TIOCCBRK, 0);
}
bool TSerialPort::CTS() const { return line(TIOCM_CTS); }
bool TSerialPort::DSR() const { return line(TIOCM_DSR); }
bool TSerialPort::RI() const { return line(TIOCM_RNG); }
bool TSerialPort::DCD() const { return line(TIOCM_CAR); }

namespace {

// The names in a folder that start with prefix, ordered by their number
// part ("ttyUSB2" before "ttyUSB10"), then by name.
std::vector<std::string> namesIn(const std::string& dir, const std::string& prefix)
{
    std::vector<std::string> out;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d)) {
            const std::string n = e->d_name;
            if (n.size() > prefix.size() && n.compare(0, prefix.size(), prefix) == 0) out.push_back(n);
        }
        ::closedir(d);
    }
    // A name whose tail after the prefix is all digits and shorter than 9 characters sorts by that
    // number; any other tail gets INT_MAX, so such names come last, ordered by name.
    const auto number = [&](const std::string& n) {
        const std::string tail = n.substr(prefix.size());
        return tail.find_first_not_of("0123456789") == std::string::npos && tail.size() < 9 ? std::atoi(tail.c_str())
                                                                                               : INT_MAX;
    };
    std::sort(out.begin(), out.end(), [&](const std::string& a, const std::string& b) {
        const int na = number(a), nb = number(b);
        return na != nb ? na < nb : a < b;
    });
    return out;
}

std::string realPath(const std::string& path)
{
    char buf[PATH_MAX];
    // A path that cannot be resolved, such as a dangling link, gives "" and the caller skips it.
    return ::realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

// A ttyS port with a UART behind it: the kernel reports a type other than 0.
bool hasHardware(const std::string& name)
{
    std::ifstream f("/sys/class/tty/" + name + "/type");
    int type = 0;
    return f && (f >> type) && type != 0;
}

} // namespace

std::vector<std::string> SerialDevices()
{
    std::vector<std::string> out, seen;
    // Devices are compared by resolved path, so a by-id link and the /dev node it points to count
    // once, under whichever name came first.
    const auto add = [&](const std::string& path) {
        const std::string real = realPath(path);
        if (real.empty() || std::find(seen.begin(), seen.end(), real) != seen.end()) return;
        seen.push_back(real);
        out.push_back(path);
    };
    std::vector<std::string> links = namesIn("/dev/serial/by-id", "");
    // Sorted again by plain name, since with an empty prefix all-digit names would otherwise be
    // ordered by number.
    std::sort(links.begin(), links.end());
    for (const auto& n : links)
        if (n != "." && n != "..") add("/dev/serial/by-id/" + n);
    for (const auto& n : namesIn("/dev", "ttyUSB")) add("/dev/" + n);
    for (const auto& n : namesIn("/dev", "ttyACM")) add("/dev/" + n);
    for (const auto& n : namesIn("/dev", "ttyS"))
        if (hasHardware(n)) add("/dev/" + n);
    return out;
}

std::string SerialDevicePath(int n)
{
    if (n < 1) return "";
    // A variable that is set but empty is ignored.
    if (const char* env = std::getenv(("QUORVEX_COM" + std::to_string(n)).c_str()); env && *env) return env;
    const auto devices = SerialDevices();
    return size_t(n) <= devices.size() ? devices[size_t(n) - 1] : "";
}

bool SerialPortAvailable(int n)
{
    const std::string path = SerialDevicePath(n);
    if (path.empty()) return false;
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const bool tty = ::isatty(fd) != 0;
    ::close(fd);
    return tty;
}
