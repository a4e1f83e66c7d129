#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "util/wall_time.h"

// Logs that carry the date in their names and go on in a new file at local midnight or at a
// size. The pieces of a split log, put together in order, are exactly what one file would
// hold.

// When a log goes on in a new piece.
struct LogSplit {
    enum class Kind { none, daily, size };
    Kind kind = Kind::none;
    uint64_t bytes = 0; // the size of a piece, for Kind::size
};

// The log options of the command line.
struct LogOptions {
    // The log started at start-up (--log=NAME), strftime fields and all; empty for none.
    std::string name;
    bool append = false; // --log-append: as $l, not $L
    LogSplit split;      // --log-split, for every log of the run
};

extern LogOptions logOptions;

// Whether name uses no fields but %Y %m %d %H %M %S and %%; otherwise the complaint says why.
bool checkLogNameFields(const std::string& name, std::string& complaint);
// The name with its fields filled from at (%% gives %).
std::string expandLogName(const std::string& name, const WallTime& at);
// daily, or a size: digits with an optional k, M or G (powers of 1024), at least 1.
bool parseLogSplit(const std::string& value, LogSplit& split, std::string& complaint);

// The file a log asked for as name starts in. Without a split, or while name has no numbered
// pieces (name.000001 is free), name itself. While it has, they are an earlier split log's: this
// log starts after them, in the first number free, and leaves name and them as they are, so
// that each log's pieces follow one another in name order.
std::string firstPieceName(const std::string& name);

class LogFile;

// The running log's pieces: the name they are made from and what the current one holds. The
// writes of the log go through it to the file, which it changes for the next piece at a split.
class LogPieces {
public:
    enum class Result { written, writeFailed, pieceFailed };

    // A log was opened: its name (with fields to fill when fields is set), the file opened
    // (firstPieceName of the name), when, and what the file held already (appended to).
    void begin(const std::string& name, bool fields, const std::string& opened,
               const WallTime& start, uint64_t held);

    // Writes every byte, in a new piece whenever the current one reaches the split's size;
    // clock names such a piece. A failed write or a piece that cannot be created stops there.
    Result write(LogFile& file, const char* data, size_t size, WallClock& clock);

    // The daily split is due at now: the current piece began on another day.
    bool newDay(const WallTime& now) const;
    // Closes the current piece and creates the next, named from now; false when it cannot be
    // created (the file is then closed).
    bool next(LogFile& file, const WallTime& now);

    // The name of the piece last opened or tried.
    const std::string& pieceName() const { return pieceName_; }

private:
    std::string name_;
    bool fields_ = false;
    std::string pieceName_;
    WallTime pieceStart_;
    uint64_t pieceBytes_ = 0;
    // The name the last numbered piece was made from, and the number to try next for it.
    std::string numberedBase_;
    int nextNumber_ = 1;
};
