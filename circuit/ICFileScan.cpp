/*
 * Reads an .ic file's head, then serves its body as a stream that inflates it, or reads it raw, in
 * pieces of at most kPieceBytes, keeping only a short tail before the read position. TICFileScan
 * runs a TICDescription parse over that stream. A small file is parsed at once in start; a larger
 * one is parsed on a helper thread. That thread hands the turn back through onPiece and yieldPiece
 * before each later piece, and readFor keeps calling resume until its budget runs out. The two
 * threads share helperTurn_, helperEnded_, cancelled_ and helperLog_ under mutex_, so only one of
 * them runs at a time.
 */
#include "circuit/ICFileScan.h"

#include "circuit/Packing.h"
#include "circuit/ScriptedTypes.h"
#include "platform/Clock.h"
#include "platform/DebugLog.h"
#include "platform/FileSystem.h"
#include "platform/LogCapture.h"
#include "platform/Zlib.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

// Raised on the helper thread when the scan is dropped before its end; it
// unwinds the parse (no reader catches it: it is no std::exception).
struct TScanCancelled {};

// Packed bytes taken from the file each time the inflater asks for input.
constexpr size_t kInputBytes = size_t(64) << 10;

} // namespace

// One function-local static instance serves every call; it builds nothing, gives no source and
// reports that carried boards are deferred, which parse passes to readBody.
TScriptedTypes& DeferringNoScriptedTypes()
{
    class TDeferring final : public TScriptedTypes {
    public:
        TBuilt create(const std::string&) override { return {}; }
        std::optional<std::string> sourceOf(TDraft&) override { return std::nullopt; }
        void beginRead() override {}
        bool defersCarriedBoards() const override { return true; }
    };
    static TDeferring deferring;
    return deferring;
}

// ---- the container ------------------------------------------------------------------

std::optional<TICFileHead> ReadICFileHead(TFileStream& file, const std::string& path)
{
    const int64_t fileSize = file.Size();
    // A negative size, or one above kMaxPackedBodySize, is refused before anything is read.
    if (fileSize < 0 || uint64_t(fileSize) > kMaxPackedBodySize) {
        DebugLog("IC '" + path + "' is too large");
        return std::nullopt;
    }
    if (fileSize == 0) DebugLog("Unexpected end@" + path);
    const std::string header = TICDescription::icFileHeader;
    TICFileHead head;
    head.bodyBytes = fileSize;
    try {
        // The header is length-prefixed: both the length and the text must match, otherwise packed
        // stays false and the file is taken as an old bare body of fileSize bytes.
        if (file.ReadInt() == int32_t(header.size())) {
            const std::string text = file.ReadString(header.size());
            head.packed = text == header;
            if (!head.packed) DebugLog("Unknown header '" + text + "'");
        }
        if (head.packed) {
            // These are the bytes after the 4-byte stored size; e.g. a 1000-byte file whose header
            // ends at position 20 holds 1000 - 20 - 4 = 976 packed bytes.
            const int64_t packedBytes = fileSize - file.Pos() - 4;
            head.bodyBytes = int64_t(file.ReadUInt());
            if (packedBytes <= 0 ||
                uint64_t(head.bodyBytes) > PlausibleUnpackedSize(size_t(packedBytes), kMaxPackedBodySize)) {
                DebugLog("UnpackBank: stored size " + std::to_string(head.bodyBytes) + " is not plausible for " +
                         std::to_string(packedBytes) + " packed bytes");
                DebugLog("Can't unpack IC '" + path + "'");
                return std::nullopt;
            }
        }
    } catch (const std::exception& e) {
        DebugLog(e.what());
        return std::nullopt;
    }
    // An old file has no head, so reading restarts at byte 0; a packed file stays just past its
    // stored size, at the zlib data.
    if (!head.packed) file.Seek(0);
    return head;
}

std::unique_ptr<TICBodyStream> TICBodyStream::Open(const std::string& path)
{
    auto file = TFileStream::Open(path, TFileStream::ReadOnly);
    if (!file) return nullptr;
    const auto head = ReadICFileHead(*file, path);
    if (!head) return nullptr;
    return std::make_unique<TICBodyStream>(std::move(file), *head);
}

TICBodyStream::TICBodyStream(std::unique_ptr<TFileStream> file, const TICFileHead& head)
    : file_(std::move(file)), head_(head)
{
}

TICBodyStream::~TICBodyStream() = default;

size_t TICBodyStream::ReadRaw(void* buf, size_t n)
{
    auto* out = static_cast<uint8_t*>(buf);
    size_t got = 0;
    // Reads stop at bodyBytes, so a read past the body returns fewer than n bytes, and 0 at its
    // end.
    while (got < n && pos_ < head_.bodyBytes) {
        const int64_t end = bufStart_ + int64_t(buf_.size());
        if (pos_ >= end) {
            // The body's size is known: data that ends before it is corrupt
            // (a reader must not take it for the end of data).
            if (!nextPiece()) throw TReadError("UnpackBank: packed data is corrupt");
            continue;
        }
        // E.g. with buf_ covering body bytes 4096..135168, pos_ 135000 and n 1000, this copies 168
        // bytes and then makes the next piece for the rest.
        const size_t k = std::min(n - got, size_t(end - pos_));
        std::memcpy(out + got, buf_.data() + (pos_ - bufStart_), k);
        got += k;
        pos_ += int64_t(k);
    }
    return got;
}

size_t TICBodyStream::WriteRaw(const void*, size_t)
{
    writeFailed_ = true;
    return 0;
}

bool TICBodyStream::Seek(int64_t pos)
{
    // Back only to bufStart_, the oldest byte still held; forward up to bodyBytes, where ReadRaw
    // then makes pieces until it reaches pos_.
    if (pos < bufStart_ || pos > head_.bodyBytes) return false;
    pos_ = pos;
    return true;
}

bool TICBodyStream::finish()
{
    // Each leftover piece also goes through onPiece, so on the helper this still yields between
    // pieces.
    while (made_ < head_.bodyBytes) {
        pos_ = made_;   // the parse is over: nothing made from here on is kept
        if (!nextPiece()) return false;
    }
    if (!head_.packed) return true;
    // The stream must end here: one spare byte catches more data than stored.
    uint8_t spare;
    // With exactly bodyBytes made, inflating into one spare byte must yield nothing until the zlib
    // stream ends.
    while (!inflater_.Ended() && !inflater_.Failed()) {
        if (inflater_.NeedsInput() && !feed()) return false;
        if (inflater_.Inflate(&spare, 1) > 0) return false;
    }
    return inflater_.Ended() && inflater_.Produced() == uint64_t(head_.bodyBytes);
}

bool TICBodyStream::feed()
{
    input_.resize(kInputBytes);
    const size_t n = file_->ReadRaw(input_.data(), input_.size());
    // An empty read means the file has no more input; callers take this as the end of the packed
    // data.
    if (n == 0) return false;
    inflater_.Feed(input_.data(), n);
    return true;
}

// The next piece of the body after the bytes made so far; false at the end
// of the data or on corrupt data.
bool TICBodyStream::nextPiece()
{
    if (made_ >= head_.bodyBytes) return false;
    if (made_ > 0 && onPiece) onPiece();
    // Keep a little before the read position; a read far ahead drops all.
    const int64_t keepFrom = std::max(bufStart_, std::min(pos_, made_) - int64_t(kKeepBytes));
    buf_.erase(buf_.begin(), buf_.begin() + (keepFrom - bufStart_));
    bufStart_ = keepFrom;
    // E.g. a 300000-byte body with 262144 made asks for 37856.
    const size_t want = size_t(std::min<int64_t>(int64_t(kPieceBytes), head_.bodyBytes - made_));
    const size_t old = buf_.size();
    buf_.resize(old + want);
    size_t got = 0;
    if (head_.packed) {
        // Stops when the piece is full, the stream ends or fails, or the file runs dry; a short
        // piece is kept, and only an empty one reports false.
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

// ---- the scan -----------------------------------------------------------------------

TICFileScan::TICFileScan(std::string path, TWhat what) : path_(std::move(path)), what_(what) {}

TICFileScan::~TICFileScan()
{
    // A live helper waits either for its first turn or in yieldPiece. Setting cancelled_ and
    // giving it the turn makes it skip the parse or unwind through TScanCancelled, so join
    // returns.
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
    source_ = TICBodyStream::Open(path_);
    if (!source_) {
        done_ = true;
        return;
    }
    const int64_t bodySize = source_->Size();
    const int64_t fileSize = FileSize(path_);
    // A packed file is judged by its file size and an old one by its body size, and the body must
    // also fit in one piece. E.g. a 50 KiB packed file with a 200 KiB body is not small.
    const bool small = (source_->packed() ? fileSize : bodySize) <= kSmallFile &&
                       bodySize <= int64_t(TICBodyStream::kPieceBytes);
    if (small) {
        parse();
        done_ = true;
        pieces_ = 1;
        return;
    }
    // Set only on the helper path, so a small file's parse never waits for a turn.
    source_->onPiece = [this] { yieldPiece(); };
    helper_ = std::thread([this] {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // The parse begins only once resume first gives the turn.
            turnChanged_.wait(lock, [this] { return helperTurn_; });
        }
        // capture_ points at this stack object and is cleared under the lock below, before the
        // capture goes out of scope.
        TLogCapture capture;
        capture_ = &capture;
        if (!cancelled_) {
            try {
                parse();
            } catch (const TScanCancelled&) {
            }
        }
        // Ending gives the turn back for good: helperEnded_ tells readFor to join, and clearing
        // helperTurn_ releases resume.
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
        const bool summary = what_ == TWhat::summary;
        if (!desc->readBody(*source_, DeferringNoScriptedTypes(), 0, summary)) {
            // the reader logged why
        } else if (!source_->packed() && !source_->Eof()) {
            // An old file is rewritten when its circuit is read; only one that
            // is exactly one body is (the whole read leaves others alone).
            DebugLog("IC '" + path_ + "' has unknown data after its body; it is left as it is");
        } else if (!source_->finish()) {
            DebugLog("UnpackBank: packed data is corrupt");
            DebugLog("Can't unpack IC '" + path_ + "'");
        } else {
            desc->filePath = path_;
            // An old file read whole is rewritten in the packed form, as the
            // whole read does.
            if (!summary && !source_->packed()) {
                DebugLog("IC '" + path_ + "' isn't compressed yet! I'll do this now...");
                if (!desc->SaveToFile(path_)) DebugLog("IC '" + path_ + "' could not be rewritten");
            }
            // Set only when the body read, the trailing-data check and finish all succeed.
            result_ = std::move(desc);
        }
    } catch (const std::exception& e) {
        DebugLog(e.what());
    }
    // Every failing path ends with one line naming the file.
    if (!result_)
        DebugLog("IC '" + path_ + (what_ == TWhat::summary ? "' cannot be read; it is left out" : "' cannot be read"));
}

void TICFileScan::resume()
{
    // Blocks until the helper clears helperTurn_, either in yieldPiece or when it ends.
    std::unique_lock<std::mutex> lock(mutex_);
    helperTurn_ = true;
    turnChanged_.notify_all();
    turnChanged_.wait(lock, [this] { return !helperTurn_; });
}

void TICFileScan::yieldPiece()
{
    // Runs on the helper as onPiece; its captured lines move to helperLog_ while the program's
    // thread still waits.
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
    // Swaps under the lock and logs outside it, so DebugLog runs on the program's thread without
    // holding mutex_.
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
    // The budget is checked only after a piece, so a budget of 0 still makes one piece.
    const int64_t end = MilliSecs() + budgetMs;
    if (!started_) {
        start();
        if (done_) return true;
    }
    do {
        resume();
        // Counts each turn, including the one in which the helper ended.
        ++pieces_;
        handOverLog();
        if (helperEnded_) {
            helper_.join();
            done_ = true;
        }
    } while (!done_ && MilliSecs() < end);
    return done_;
}

double TICFileScan::progress() const
{
    if (done_) return 1.0;
    if (!source_ || source_->Size() <= 0) return 0.0;
    // E.g. position 65536 in a 262144-byte body gives 0.25.
    return std::clamp(double(source_->Pos()) / double(source_->Size()), 0.0, 1.0);
}
