// Reading what the device chooser needs of one .ic file (its texts, pins,
// look, place in the chooser and cycles) in pieces, so that no IC file holds
// a frame for its whole read. The body is parsed as a summary
// (TICDescription::readBody): the netlist and the carried board are checked
// and counted but stay in the file until the description's
// readDeferredCircuit. The packed body is inflated piece by piece (zlib's
// streaming inflate) and checked to its end, so a file the whole read would
// refuse is refused here too.
//
// A small file is read at once. A larger one is parsed on a helper thread
// that runs only while readFor waits for it: the two threads take turns, one
// piece at a time, so the parse touches the program's state (the type
// registry, the log through TLogCapture) only while its own thread stands
// still.
#pragma once

#include "circuit/ICDescription.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TLogCapture;

class TICFileScan {
public:
    // Inflated bytes one piece makes at most.
    static constexpr size_t kPieceBytes = size_t(128) << 10;
    // A file whose body (packed or not) is at most this large is read in one piece.
    static constexpr int64_t kSmallFile = int64_t(64) << 10;

    explicit TICFileScan(std::string path);
    ~TICFileScan();
    TICFileScan(const TICFileScan&) = delete;
    TICFileScan& operator=(const TICFileScan&) = delete;

    // Reads pieces for up to budgetMs (at least one piece). True when the
    // read has ended.
    bool readFor(int64_t budgetMs);
    bool done() const { return done_; }
    // After the end: the description (circuit deferred, filePath set), or
    // null when the file is no readable IC (the reason logged).
    std::shared_ptr<TICDescription> take() { return std::move(result_); }
    // Pieces read so far.
    int pieces() const { return pieces_; }

    class TPieceSource;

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
    bool started_ = false, done_ = false, packed_ = false;
    int pieces_ = 0;
    std::shared_ptr<TICDescription> result_;
    std::unique_ptr<TPieceSource> source_;

    std::thread helper_;
    std::mutex mutex_;
    std::condition_variable turnChanged_;
    bool helperTurn_ = false, helperEnded_ = false, cancelled_ = false;
    std::vector<std::string> helperLog_;
    TLogCapture* capture_ = nullptr;   // the helper's, while it runs
};
