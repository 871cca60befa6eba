// Byte streams: files, growable memory banks and embedded resources, with the
// little-endian primitives every file format of the program is written in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// Raised when a read runs past the end of the data. File readers catch it and
// turn it into a failed result with the message logged.
class TReadError : public std::runtime_error {
public:
    explicit TReadError(const std::string& what) : std::runtime_error(what) {}
};

// A growable block of memory.
using TBank = std::vector<uint8_t>;

class TStream {
public:
    virtual ~TStream() = default;

    // Low level: transfer up to n bytes, returning how many moved.
    virtual size_t ReadRaw(void* buf, size_t n) = 0;
    virtual size_t WriteRaw(const void* buf, size_t n) = 0;
    virtual int64_t Pos() const = 0;
    virtual int64_t Size() const = 0;
    virtual bool Seek(int64_t pos) = 0;
    virtual bool Flush() { return true; }
    virtual void Close() {}

    bool Eof() const { return Pos() >= Size(); }
    int64_t Remaining() const { int64_t r = Size() - Pos(); return r > 0 ? r : 0; }
    // True once any write came up short (disk full, closed file...).
    bool WriteFailed() const { return writeFailed_; }

    // Reads of fixed size raise TReadError when the data ends first.
    void ReadBytes(void* buf, size_t n);
    uint8_t ReadByte();
    int16_t ReadShort();
    int32_t ReadInt();
    uint32_t ReadUInt();
    int64_t ReadLong();
    float ReadFloat();
    double ReadDouble();
    // n raw bytes, each taken as one Latin-1 character; returned as UTF-8.
    std::string ReadString(size_t n);
    // n raw bytes as they are.
    TBank ReadBank(size_t n);
    // A line: bytes up to LF, a NUL byte or the end of data; CR bytes are
    // dropped. Never raises: at the end of data it returns what it has (maybe "").
    // Each byte is one Latin-1 character; the result is UTF-8.
    std::string ReadLine();
    // The same, but the bytes are returned undecoded.
    std::string ReadRawLine();

    void WriteBytes(const void* buf, size_t n);
    void WriteByte(uint8_t v);
    void WriteShort(int16_t v);
    void WriteInt(int32_t v);
    void WriteUInt(uint32_t v);
    void WriteLong(int64_t v);
    void WriteFloat(float v);
    void WriteDouble(double v);
    // UTF-8 text written one byte per character (Latin-1; above U+00FF: "?").
    void WriteString(const std::string& utf8);
    // The same followed by CR LF. CR, LF and NUL inside the text are written
    // as spaces, so a line always reads back as one line.
    void WriteLine(const std::string& utf8);
    // Bytes written as they are, then CR LF (CR, LF and NUL become spaces).
    void WriteRawLine(const std::string& bytes);

protected:
    bool writeFailed_ = false;
};

using TStreamPtr = std::unique_ptr<TStream>;

// A stream over a memory bank that grows as it is written to.
class TBankStream : public TStream {
public:
    TBankStream() : bank_(std::make_shared<TBank>()) {}
    explicit TBankStream(TBank data) : bank_(std::make_shared<TBank>(std::move(data))) {}
    explicit TBankStream(std::shared_ptr<TBank> bank) : bank_(std::move(bank)) {}

    size_t ReadRaw(void* buf, size_t n) override;
    size_t WriteRaw(const void* buf, size_t n) override;
    int64_t Pos() const override { return int64_t(pos_); }
    int64_t Size() const override { return int64_t(bank_->size()); }
    bool Seek(int64_t pos) override;

    TBank& Bank() { return *bank_; }
    const TBank& Bank() const { return *bank_; }
    std::shared_ptr<TBank> SharedBank() const { return bank_; }

private:
    std::shared_ptr<TBank> bank_;
    size_t pos_ = 0;
};

// A read-only stream over memory that somebody else owns (embedded files).
class TMemoryStream : public TStream {
public:
    TMemoryStream(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    size_t ReadRaw(void* buf, size_t n) override;
    size_t WriteRaw(const void*, size_t) override { writeFailed_ = true; return 0; }
    int64_t Pos() const override { return int64_t(pos_); }
    int64_t Size() const override { return int64_t(size_); }
    bool Seek(int64_t pos) override;

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// A file on disk.
class TFileStream : public TStream {
public:
    enum Mode { ReadOnly, WriteNew, ReadWrite };
    // Null when the file cannot be opened (or created, for WriteNew).
    static std::unique_ptr<TFileStream> Open(const std::string& path, Mode mode);
    ~TFileStream() override;

    size_t ReadRaw(void* buf, size_t n) override;
    size_t WriteRaw(const void* buf, size_t n) override;
    int64_t Pos() const override { return pos_; }
    int64_t Size() const override;
    bool Seek(int64_t pos) override;
    bool Flush() override;
    void Close() override;
    // Flushes the file's data to the disk (fsync). False on failure.
    bool Sync();
    int Fd() const { return fd_; }

private:
    explicit TFileStream(int fd) : fd_(fd) {}
    int fd_ = -1;
    int64_t pos_ = 0;
};

extern const char* const incbinPrefix; // "incbin::"

// Opens a path for reading: "incbin::name" opens the embedded file registered
// under name, anything else a file on disk. Null when it cannot be opened.
TStreamPtr ReadStream(const std::string& path);
// Creates (truncates) a file on disk for writing. Null on failure.
// Saves of a user's files go through TAtomicFile (FileSystem.h) instead.
TStreamPtr WriteStream(const std::string& path);
// The whole content of a path (embedded or on disk); false when unreadable.
bool LoadBank(const std::string& path, TBank& out);

// Latin-1 <-> UTF-8 at file boundaries.
std::string Latin1ToUtf8(const std::string& bytes);
// Characters above U+00FF (and broken UTF-8 sequences) become '?'.
std::string Utf8ToLatin1(const std::string& utf8);
