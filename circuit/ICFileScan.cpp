#include "circuit/ICFileScan.h"

#include "circuit/Packing.h"
#include "circuit/ScriptedTypes.h"
#include "platform/Clock.h"
#include "platform/DebugLog.h"
#include "platform/LogCapture.h"
#include "platform/Zlib.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

// Raised on the helper thread when the scan is dropped before its end; it
// unwinds the parse (no reader catches it: it is no std::exception).
struct TScanCancelled {};

constexpr size_t kInputBytes = size_t(64) << 10;
// Bytes kept before the read position when a piece replaces the one before
// (a line is read in blocks and the stream seeks back to its end).
constexpr size_t kKeepBytes = size_t(4) << 10;

} // namespace

// The body as a read-only stream whose bytes come piece by piece: inflated
// from the file's packed data, or read from it as they are (an old file).
// Every piece after the first is announced to onPiece before it is made.
class TICFileScan::TPieceSource : public TStream {
public:
    TPieceSource(std::unique_ptr<TFileStream> file, bool packed, int64_t size)
        : file_(std::move(file)), packed_(packed), size_(size)
    {
    }

    std::function<void()> onPiece;

    size_t ReadRaw(void* buf, size_t n) override
    {
        auto* out = static_cast<uint8_t*>(buf);
        size_t got = 0;
        while (got < n && pos_ < size_) {
            const int64_t end = bufStart_ + int64_t(buf_.size());
            if (pos_ >= end) {
                // The body's size is known: data that ends before it is
                // corrupt (a reader must not take it for the end of data).
                if (!nextPiece()) throw TReadError("UnpackBank: packed data is corrupt");
                continue;
            }
            const size_t k = std::min(n - got, size_t(end - pos_));
            std::memcpy(out + got, buf_.data() + (pos_ - bufStart_), k);
            got += k;
            pos_ += int64_t(k);
        }
        return got;
    }
    size_t WriteRaw(const void*, size_t) override
    {
        writeFailed_ = true;
        return 0;
    }
    int64_t Pos() const override { return pos_; }
    int64_t Size() const override { return size_; }
    // Back only as far as the bytes kept; forward anywhere within the body
    // (the pieces between are made and dropped as the reads reach them).
    bool Seek(int64_t pos) override
    {
        if (pos < bufStart_ || pos > size_) return false;
        pos_ = pos;
        return true;
    }

    // Makes the pieces left after the parse, so that a packed body is checked
    // to the end of its zlib stream as the whole read checks it. False when
    // the data is corrupt or does not end where its stored size says.
    bool finish()
    {
        while (made_ < size_) {
            pos_ = made_;   // the parse is over: nothing made from here on is kept
            if (!nextPiece()) return false;
        }
        if (!packed_) return true;
        // The stream must end here: one spare byte catches more data than stored.
        uint8_t spare;
        while (!inflater_.Ended() && !inflater_.Failed()) {
            if (inflater_.NeedsInput() && !feed()) return false;
            if (inflater_.Inflate(&spare, 1) > 0) return false;
        }
        return inflater_.Ended() && inflater_.Produced() == uint64_t(size_);
    }

private:
    bool feed()
    {
        input_.resize(kInputBytes);
        const size_t n = file_->ReadRaw(input_.data(), input_.size());
        if (n == 0) return false;
        inflater_.Feed(input_.data(), n);
        return true;
    }

    // The next piece of the body after the bytes made so far; false at the
    // end of the data or on corrupt data.
    bool nextPiece()
    {
        if (made_ >= size_) return false;
        if (made_ > 0 && onPiece) onPiece();
        // Keep a little before the read position; a read far ahead drops all.
        const int64_t keepFrom = std::max(bufStart_, std::min(pos_, made_) - int64_t(kKeepBytes));
        buf_.erase(buf_.begin(), buf_.begin() + (keepFrom - bufStart_));
        bufStart_ = keepFrom;
        const size_t want = size_t(std::min<int64_t>(int64_t(kPieceBytes), size_ - made_));
        const size_t old = buf_.size();
        buf_.resize(old + want);
        size_t got = 0;
        if (packed_) {
            while (got < want && !inflater_.Ended() && !inflater_.Failed()) {
                if (inflater_.NeedsInput() && !feed()) break;
                got += inflater_.Inflate(buf_.data() + old + got, want - got);
            }
        } else {
            got = file_->ReadRaw(buf_.data() + old, want);
        }
        buf_.resize(old + got);
        made_ += int64_t(got);
        return got > 0;
    }

    std::unique_ptr<TFileStream> file_;
    const bool packed_;
    const int64_t size_;
    TZlibInflater inflater_;
    TBank input_;
    TBank buf_;
    int64_t bufStart_ = 0;   // body position of buf_[0]
    int64_t made_ = 0;       // body bytes made so far
    int64_t pos_ = 0;
};

TICFileScan::TICFileScan(std::string path) : path_(std::move(path)) {}

TICFileScan::~TICFileScan()
{
    if (!helper_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        cancelled_ = true;
        helperTurn_ = true;
    }
    turnChanged_.notify_all();
    helper_.join();
}

void TICFileScan::start()
{
    started_ = true;
    auto file = TFileStream::Open(path_, TFileStream::ReadOnly);
    if (!file) {
        done_ = true;
        return;
    }
    const int64_t fileSize = file->Size();
    if (fileSize < 0 || uint64_t(fileSize) > kMaxPackedBodySize) {
        DebugLog("IC '" + path_ + "' is too large");
        done_ = true;
        return;
    }
    if (fileSize == 0) DebugLog("Unexpected end@" + path_);
    // The container: the header's length and text, then the packed body
    // (its stored size, then the zlib stream). Anything else is an old
    // file, a bare body from its first byte.
    const std::string header = TICDescription::icFileHeader;
    bool packed = false;
    int64_t bodySize = fileSize;
    try {
        if (file->ReadInt() == int32_t(header.size())) {
            const std::string text = file->ReadString(header.size());
            packed = text == header;
            if (!packed) DebugLog("Unknown header '" + text + "'");
        }
        if (packed) {
            const int64_t packedBytes = fileSize - file->Pos() - 4;
            bodySize = int64_t(file->ReadUInt());
            if (packedBytes <= 0 || uint64_t(bodySize) > kMaxPackedBodySize ||
                uint64_t(bodySize) / kMaxZlibRatio > uint64_t(packedBytes) + 64) {
                DebugLog("UnpackBank: stored size " + std::to_string(bodySize) + " is not plausible for " +
                         std::to_string(packedBytes) + " packed bytes");
                DebugLog("Can't unpack IC '" + path_ + "'");
                done_ = true;
                return;
            }
        }
    } catch (const std::exception& e) {
        DebugLog(e.what());
        done_ = true;
        return;
    }
    if (!packed) file->Seek(0);
    const bool small = (packed ? fileSize : bodySize) <= kSmallFile && bodySize <= int64_t(kPieceBytes);
    packed_ = packed;
    source_ = std::make_unique<TPieceSource>(std::move(file), packed, bodySize);
    if (small) {
        parse();
        done_ = true;
        pieces_ = 1;
        return;
    }
    source_->onPiece = [this] { yieldPiece(); };
    helper_ = std::thread([this] {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            turnChanged_.wait(lock, [this] { return helperTurn_; });
        }
        TLogCapture capture;
        capture_ = &capture;
        if (!cancelled_) {
            try {
                parse();
            } catch (const TScanCancelled&) {
            }
        }
        std::lock_guard<std::mutex> lock(mutex_);
        takeCapturedLines();
        capture_ = nullptr;
        helperEnded_ = true;
        helperTurn_ = false;
        turnChanged_.notify_all();
    });
}

void TICFileScan::parse()
{
    try {
        auto desc = std::make_shared<TICDescription>();
        if (!desc->readBody(*source_, NoScriptedTypes(), 0, true)) {
            // the reader logged why
        } else if (!packed_ && !source_->Eof()) {
            // An old file is rewritten when its circuit is read; only one that
            // is exactly one body is (the whole read leaves others alone).
            DebugLog("IC '" + path_ + "' has unknown data after its body; it is left as it is");
        } else if (!source_->finish()) {
            DebugLog("UnpackBank: packed data is corrupt");
            DebugLog("Can't unpack IC '" + path_ + "'");
        } else {
            desc->filePath = path_;
            result_ = std::move(desc);
        }
    } catch (const std::exception& e) {
        DebugLog(e.what());
    }
    if (!result_) DebugLog("IC '" + path_ + "' cannot be read; it is left out");
}

void TICFileScan::resume()
{
    std::unique_lock<std::mutex> lock(mutex_);
    helperTurn_ = true;
    turnChanged_.notify_all();
    turnChanged_.wait(lock, [this] { return !helperTurn_; });
}

void TICFileScan::yieldPiece()
{
    std::unique_lock<std::mutex> lock(mutex_);
    takeCapturedLines();
    helperTurn_ = false;
    turnChanged_.notify_all();
    turnChanged_.wait(lock, [this] { return helperTurn_; });
    if (cancelled_) throw TScanCancelled{};
}

void TICFileScan::takeCapturedLines()
{
    if (!capture_) return;
    helperLog_.insert(helperLog_.end(), capture_->lines.begin(), capture_->lines.end());
    capture_->lines.clear();
}

void TICFileScan::handOverLog()
{
    std::vector<std::string> lines;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lines.swap(helperLog_);
    }
    for (const auto& line : lines) DebugLog(line);
}

bool TICFileScan::readFor(int64_t budgetMs)
{
    if (done_) return true;
    const int64_t end = MilliSecs() + budgetMs;
    if (!started_) {
        start();
        if (done_) return true;
    }
    do {
        resume();
        ++pieces_;
        handOverLog();
        if (helperEnded_) {
            helper_.join();
            done_ = true;
        }
    } while (!done_ && MilliSecs() < end);
    return done_;
}
