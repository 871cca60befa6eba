// The .ic file container read as a stream, and reading an .ic file in pieces.
//
// TICBodyStream is the one reader of the container: the head (ReadICFileHead),
// then the body made piece by piece, inflated by zlib's streaming inflate
// (or read as it is from an old file), so that no read holds the whole file
// or the whole body in memory beside what it builds.
//
// TICFileScan reads one file in pieces, so that no IC file holds a frame for
// its whole read: what the device chooser needs (its texts, pins, look, place
// in the chooser and cycles; TWhat::summary: the netlist and the carried board
// are checked and counted but stay in the file), or the whole description
// with its circuit (TWhat::circuit: the carried board kept unbuilt, as its
// bytes), which TICDescription::takeCircuitOf hands to the summary read
// before. The packed body is checked to its end, so a file the whole read
// would refuse is refused here too.
//
// A small file is read at once. A larger one is parsed on a helper thread
// that runs only while readFor waits for it: the two threads take turns, one
// piece at a time, so the parse touches the program's state (the type
// registry, the log through TLogCapture) only while its own thread stands
// still.
#pragma once

#include "circuit/ICDescription.h"
#include "platform/Stream.h"
#include "platform/Zlib.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class TFileStream;
class TLogCapture;

// The head of an .ic file: the header's length and text, then for a packed
// body its stored size, checked against the packed bytes the file holds.
// Anything other than the header is an old file, a bare body from its first
// byte (the file is then at position 0).
struct TICFileHead {
    bool packed = false;
    int64_t bodyBytes = 0;   // the body's size (stored, or the old file's size)
};
// Reads the head of the file `file` (named path in the log) from its start.
// nullopt, with the reason logged, when the file is too large or the stored
// size is not plausible for its packed bytes.
std::optional<TICFileHead> ReadICFileHead(TFileStream& file, const std::string& path);

// The body of an .ic file as a read-only stream whose bytes come piece by
// piece. Reads back only as far as the bytes kept before the read position
// (kKeepBytes); forward anywhere within the body.
class TICBodyStream : public TStream {
public:
    // Inflated bytes one piece makes at most.
    static constexpr size_t kPieceBytes = size_t(128) << 10;
    // Bytes kept before the read position when a piece replaces the one
    // before (a line is read in blocks and the stream seeks back to its end).
    static constexpr size_t kKeepBytes = size_t(4) << 10;

    // Opens path and reads its head; null (logged) when the file cannot be
    // opened or its head is refused.
    static std::unique_ptr<TICBodyStream> Open(const std::string& path);
    TICBodyStream(std::unique_ptr<TFileStream> file, const TICFileHead& head);
    ~TICBodyStream() override;

    bool packed() const { return head_.packed; }
    // Called before every piece after the first is made.
    std::function<void()> onPiece;

    size_t ReadRaw(void* buf, size_t n) override;
    size_t WriteRaw(const void*, size_t) override;
    int64_t Pos() const override { return pos_; }
    int64_t Size() const override { return head_.bodyBytes; }
    bool Seek(int64_t pos) override;

    // Makes the pieces left after a parse, so that a packed body is checked
    // to the end of its zlib stream. False when the data is corrupt or does
    // not end where its stored size says.
    bool finish();

private:
    bool feed();
    bool nextPiece();

    std::unique_ptr<TFileStream> file_;
    const TICFileHead head_;
    TZlibInflater inflater_;
    TBank input_;
    TBank buf_;
    int64_t bufStart_ = 0;   // body position of buf_[0]
    int64_t made_ = 0;       // body bytes made so far
    int64_t pos_ = 0;
};

class TICFileScan {
public:
    enum class TWhat { summary, circuit };
    // A file whose body (packed or not) is at most this large is read in one piece.
    static constexpr int64_t kSmallFile = int64_t(64) << 10;

    explicit TICFileScan(std::string path, TWhat what = TWhat::summary);
    ~TICFileScan();
    TICFileScan(const TICFileScan&) = delete;
    TICFileScan& operator=(const TICFileScan&) = delete;

    // Reads pieces for up to budgetMs (at least one piece). True when the
    // read has ended.
    bool readFor(int64_t budgetMs);
    bool done() const { return done_; }
    // After the end: the description (filePath set; with its circuit left in
    // the file for a summary), or null when the file is no readable IC (the
    // reason logged).
    std::shared_ptr<TICDescription> take() { return std::move(result_); }
    // Pieces read so far.
    int pieces() const { return pieces_; }
    // How much of the body is read so far, 0 to 1 (1 once done).
    double progress() const;

private:
    void start();
    // The parse of the whole file on the thread it runs on (the helper, or
    // this one for a small file); sets result_.
    void parse();
    // Hands the turn to the helper and waits until it gives it back.
    void resume();
    // On the helper: gives the turn back after a piece and waits for the next.
    void yieldPiece();
    // On the helper, under the lock: its lines so far, for the program's thread.
    void takeCapturedLines();
    // On the program's thread: logs the helper's lines.
    void handOverLog();

    std::string path_;
    TWhat what_;
    bool started_ = false, done_ = false;
    int pieces_ = 0;
    std::shared_ptr<TICDescription> result_;
    std::unique_ptr<TICBodyStream> source_;

    std::thread helper_;
    std::mutex mutex_;
    std::condition_variable turnChanged_;
    bool helperTurn_ = false, helperEnded_ = false, cancelled_ = false;
    std::vector<std::string> helperLog_;
    TLogCapture* capture_ = nullptr;   // the helper's, while it runs
};

// Scripted types that read an IC's carried board without building it (kept as
// its bytes) and load no script.
TScriptedTypes& DeferringNoScriptedTypes();
