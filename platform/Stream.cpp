/*
 * A stream layer where the TStream base builds little-endian numbers, byte blocks and CR LF text
 * lines on the raw ReadRaw, WriteRaw, Seek and Pos of each stream type: a growable bank, a fixed
 * memory block, or a file read and written with pread and pwrite at its own position. Short reads
 * throw TReadError. Failed writes only set writeFailed_, so a caller checks the flag after
 * writing. Text is Latin-1 on the stream and UTF-8 in the program. A path starting with "incbin::"
 * names an embedded resource that can be read but never written.
 */
#include "platform/Stream.h"
#include "platform/Resources.h"
#include "platform/TextCodec.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

const char* const incbinPrefix = "incbin::";

namespace {

template <typename T> T readLE(TStream& s)
{
    uint8_t b[sizeof(T)];
    s.ReadBytes(b, sizeof(T));
    std::make_unsigned_t<T> v = 0;
    // Byte i lands at bit 8*i; bytes 34 12 give 0x1234. Working in the unsigned type keeps the
    // shifts free of sign extension.
    for (size_t i = 0; i < sizeof(T); ++i) v |= std::make_unsigned_t<T>(b[i]) << (8 * i);
    return T(v);
}

template <typename T> void writeLE(TStream& s, T value)
{
    auto v = std::make_unsigned_t<T>(value);
    uint8_t b[sizeof(T)];
    // The inverse of readLE: 0x1234 is written as 34 12.
    for (size_t i = 0; i < sizeof(T); ++i) b[i] = uint8_t(v >> (8 * i));
    s.WriteBytes(b, sizeof(T));
}

std::string lineSafe(std::string bytes)
{
    // The written line must read back as one line: ReadRawLine ends a line at LF or NUL and drops
    // CR, so each of them becomes a space.
    for (char& c : bytes)
        if (c == '\r' || c == '\n' || c == '\0') c = ' ';
    return bytes;
}

} // namespace

// ---- primitives -------------------------------------------------------------

void TStream::ReadBytes(void* buf, size_t n)
{
    // A zero-length read succeeds without calling ReadRaw.
    size_t got = n ? ReadRaw(buf, n) : 0;
    if (got != n)
        throw TReadError("Error reading from stream: unexpected end of data after " + std::to_string(Pos()) +
                         " bytes");
}

uint8_t TStream::ReadByte() { return readLE<uint8_t>(*this); }
int16_t TStream::ReadShort() { return readLE<int16_t>(*this); }
int32_t TStream::ReadInt() { return readLE<int32_t>(*this); }
uint32_t TStream::ReadUInt() { return readLE<uint32_t>(*this); }
int64_t TStream::ReadLong() { return readLE<int64_t>(*this); }

float TStream::ReadFloat()
{
    uint32_t u = readLE<uint32_t>(*this);
    float f;
    // The four bytes are copied as the float's bit pattern, with no numeric conversion.
    std::memcpy(&f, &u, sizeof f);
    return f;
}

double TStream::ReadDouble()
{
    uint64_t u = readLE<uint64_t>(*this);
    double d;
    std::memcpy(&d, &u, sizeof d);
    return d;
}

TBank TStream::ReadBank(size_t n)
{
    // Never trust n for an allocation: a corrupt length must not reserve
    // gigabytes. Grow in chunks while data actually arrives.
    TBank out;
    const size_t chunk = 1 << 16;
    while (out.size() < n) {
        // Example: n = 150000 reads 65536, 65536 and 18928 bytes, so the buffer grows only as far
        // as the data really goes.
        size_t want = std::min(chunk, n - out.size());
        size_t old = out.size();
        out.resize(old + want);
        size_t got = ReadRaw(out.data() + old, want);
        if (got != want)
            throw TReadError("Error reading from stream: unexpected end of data after " + std::to_string(Pos()) +
                             " bytes");
    }
    return out;
}

std::string TStream::ReadString(size_t n)
{
    TBank b = ReadBank(n);
    return Latin1ToUtf8(std::string(b.begin(), b.end()));
}

std::string TStream::ReadRawLine()
{
    std::string out;
    auto keep = [&out](const char* p, size_t n) {
        // Every CR is dropped wherever it appears in the line, not only the one before LF.
        for (size_t i = 0; i < n; ++i)
            if (p[i] != '\r') out.push_back(p[i]);
    };
    // Seeking to the current position tests whether the stream can seek without moving it.
    if (!Seek(Pos())) {
        // A stream that cannot seek is read byte by byte.
        char c;
        while (ReadRaw(&c, 1) == 1 && c != '\n' && c != '\0') keep(&c, 1);
        return out;
    }
    // Read ahead in blocks (one system call per block, not per byte for a
    // file) and seek back to just behind the line's end.
    char buf[512];
    for (;;) {
        const int64_t start = Pos();
        size_t n = ReadRaw(buf, sizeof buf);
        if (n == 0) break;
        size_t k = 0;
        while (k < n && buf[k] != '\n' && buf[k] != '\0') ++k;
        keep(buf, k);
        if (k < n) {
            // Example: a block starting at 100 reads "ab\ncd", so k is 2 and the next read starts
            // at 103, just after the LF.
            Seek(start + int64_t(k) + 1);
            break;
        }
    }
    return out;
}

std::string TStream::ReadLine() { return Latin1ToUtf8(ReadRawLine()); }

void TStream::WriteBytes(const void* buf, size_t n)
{
    // A short write only sets writeFailed_; nothing is thrown.
    if (n && WriteRaw(buf, n) != n) writeFailed_ = true;
}

void TStream::WriteByte(uint8_t v) { writeLE(*this, v); }
void TStream::WriteShort(int16_t v) { writeLE(*this, v); }
void TStream::WriteInt(int32_t v) { writeLE(*this, v); }
void TStream::WriteUInt(uint32_t v) { writeLE(*this, v); }
void TStream::WriteLong(int64_t v) { writeLE(*this, v); }

void TStream::WriteFloat(float v)
{
    uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    writeLE(*this, u);
}

void TStream::WriteDouble(double v)
{
    uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    writeLE(*this, u);
}

void TStream::WriteString(const std::string& utf8)
{
    std::string b = Utf8ToLatin1(utf8);
    WriteBytes(b.data(), b.size());
}

void TStream::WriteRawLine(const std::string& bytes)
{
    // Lines are always ended with CR LF.
    std::string b = lineSafe(bytes) + "\r\n";
    WriteBytes(b.data(), b.size());
}

void TStream::WriteLine(const std::string& utf8) { WriteRawLine(Utf8ToLatin1(utf8)); }

// ---- memory -----------------------------------------------------------------

size_t TBankStream::ReadRaw(void* buf, size_t n)
{
    if (n == 0 || pos_ >= bank_->size()) return 0;
    size_t k = std::min(n, bank_->size() - pos_);
    std::memcpy(buf, bank_->data() + pos_, k);
    pos_ += k;
    return k;
}

size_t TBankStream::WriteRaw(const void* buf, size_t n)
{
    if (n == 0) return 0; // buf may be null (an empty vector's data())
    // Writing past the end grows the bank; writing inside it overwrites bytes in place.
    if (pos_ + n > bank_->size()) bank_->resize(pos_ + n);
    std::memcpy(bank_->data() + pos_, buf, n);
    pos_ += n;
    return n;
}

bool TBankStream::Seek(int64_t pos)
{
    // Position size() is allowed: it is the end, where reads return 0 and writes append.
    if (pos < 0 || pos > int64_t(bank_->size())) return false;
    pos_ = size_t(pos);
    return true;
}

size_t TMemoryStream::ReadRaw(void* buf, size_t n)
{
    if (n == 0 || pos_ >= size_) return 0;
    size_t k = std::min(n, size_ - pos_);
    std::memcpy(buf, data_ + pos_, k);
    pos_ += k;
    return k;
}

bool TMemoryStream::Seek(int64_t pos)
{
    if (pos < 0 || pos > int64_t(size_)) return false;
    pos_ = size_t(pos);
    return true;
}

// ---- files ------------------------------------------------------------------

std::unique_ptr<TFileStream> TFileStream::Open(const std::string& path, Mode mode)
{
    int flags = O_CLOEXEC;
    switch (mode) {
    case ReadOnly: flags |= O_RDONLY; break;
    // WriteNew empties an existing file; ReadWrite keeps its contents.
    case WriteNew: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
    case ReadWrite: flags |= O_RDWR | O_CREAT; break;
    }
    // The mode 0644 applies only when the file is created, further reduced by the umask.
    int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) return nullptr;
    struct stat st;
    // Opening a directory read-only can succeed, so a directory is rejected here.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<TFileStream>(new TFileStream(fd));
}

TFileStream::~TFileStream() { Close(); }

size_t TFileStream::ReadRaw(void* buf, size_t n)
{
    if (fd_ < 0) return 0;
    size_t done = 0;
    while (done < n) {
        // pread at pos_ + done leaves the descriptor's own offset untouched; pos_ alone is the
        // position. A return of 0 (end of file) ends the loop.
        ssize_t r = ::pread(fd_, static_cast<char*>(buf) + done, n - done, pos_ + int64_t(done));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        done += size_t(r);
    }
    pos_ += int64_t(done);
    return done;
}

size_t TFileStream::WriteRaw(const void* buf, size_t n)
{
    if (fd_ < 0) { writeFailed_ = true; return 0; }
    size_t done = 0;
    while (done < n) {
        // Writing at a position past the end makes the file longer.
        ssize_t r = ::pwrite(fd_, static_cast<const char*>(buf) + done, n - done, pos_ + int64_t(done));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        done += size_t(r);
    }
    pos_ += int64_t(done);
    if (done != n) writeFailed_ = true;
    return done;
}

int64_t TFileStream::Size() const
{
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return 0;
    return int64_t(st.st_size);
}

bool TFileStream::Seek(int64_t pos)
{
    if (fd_ < 0 || pos < 0) return false;
    // Any position at or above 0 is accepted, even past the end of the file.
    pos_ = pos;
    return true;
}

bool TFileStream::Flush() { return fd_ >= 0; }

bool TFileStream::Sync() { return fd_ >= 0 && ::fsync(fd_) == 0; }

void TFileStream::Close()
{
    if (fd_ >= 0) {
        // An error reported by close is recorded as a failed write.
        if (::close(fd_) != 0) writeFailed_ = true;
        fd_ = -1;
    }
}

// ---- opening by path ----------------------------------------------------------

TStreamPtr ReadStream(const std::string& path)
{
    const std::string prefix = incbinPrefix;
    if (path.compare(0, prefix.size(), prefix) == 0) {
        // The rest of the path after the prefix is the name looked up among the embedded files; an
        // unknown name gives null.
        const TEmbeddedFile* f = FindEmbeddedFile(path.substr(prefix.size()));
        if (!f) return nullptr;
        return std::make_unique<TMemoryStream>(f->data, f->size);
    }
    return TFileStream::Open(path, TFileStream::ReadOnly);
}

TStreamPtr WriteStream(const std::string& path)
{
    // Embedded resources cannot be written, so a path with the prefix gives null.
    if (path.compare(0, std::strlen(incbinPrefix), incbinPrefix) == 0) return nullptr;
    return TFileStream::Open(path, TFileStream::WriteNew);
}

bool LoadBank(const std::string& path, TBank& out)
{
    TStreamPtr s = ReadStream(path);
    if (!s) return false;
    // out is cleared only once the stream has opened, so it is left unchanged when opening fails.
    out.clear();
    uint8_t buf[1 << 16];
    for (;;) {
        size_t n = s->ReadRaw(buf, sizeof buf);
        if (n == 0) break;
        out.insert(out.end(), buf, buf + n);
    }
    return true;
}

// ---- Latin-1 ------------------------------------------------------------------

std::string Latin1ToUtf8(const std::string& bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            out.push_back(char(c));
        } else {
            // Example: 0xE9 becomes C3 A9, since 0xC0 | (0xE9 >> 6) = 0xC3 and 0x80 | (0xE9 &
            // 0x3F) = 0xA9.
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::string Utf8ToLatin1(const std::string& utf8)
{
    // Strict decoding: an overlong form such as C0 80 or C1 81 must not sneak
    // in as NUL or "A"; it is broken UTF-8 and becomes "?" like any other.
    std::string out;
    out.reserve(utf8.size());
    // Code points above 0xFF have no Latin-1 byte and are written as "?"; for example U+20AC
    // becomes "?".
    for (char32_t cp : Utf8ToCodepoints(utf8)) out.push_back(cp <= 0xFF ? char(cp) : '?');
    return out;
}
