#include "app/log_pieces.h"

#include <cerrno>
#include <cstdlib>

#include "platform/files/log_file.h"
#include "platform/files/regular_file.h"

LogOptions logOptions;

namespace {

void twoDigits(std::string& out, int value) {
    out += static_cast<char>('0' + value / 10 % 10);
    out += static_cast<char>('0' + value % 10);
}

// What a field stands for, written to out; false for a field the names do not take.
bool expandField(char field, const WallTime& at, std::string& out) {
    switch (field) {
    case 'Y':
        out += std::to_string(at.year);
        return true;
    case 'm':
        twoDigits(out, at.month);
        return true;
    case 'd':
        twoDigits(out, at.dayOfMonth);
        return true;
    case 'H':
        twoDigits(out, at.hour);
        return true;
    case 'M':
        twoDigits(out, at.minute);
        return true;
    case 'S':
        twoDigits(out, at.second);
        return true;
    case '%':
        out += '%';
        return true;
    default:
        return false;
    }
}

// Six digits for every number, so that the names sort in the pieces' order.
constexpr int numberDigits = 6;
constexpr int maximumNumber = 1000000;

std::string numberSuffix(int number) {
    const std::string digits = std::to_string(number);
    return "." + std::string(numberDigits - digits.size(), '0') + digits;
}

} // namespace

bool checkLogNameFields(const std::string& name, std::string& complaint) {
    std::string ignored;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] != '%') {
            continue;
        }
        if (i + 1 == name.size() || !expandField(name[i + 1], WallTime(), ignored)) {
            complaint = "invalid field '" + name.substr(i, 2) + "' in '--log=" + name +
                        "': the fields are %Y %m %d %H %M %S and %%";
            return false;
        }
        ++i;
    }
    if (name.empty()) {
        complaint = "'--log' needs a file name";
        return false;
    }
    return true;
}

std::string expandLogName(const std::string& name, const WallTime& at) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '%' && i + 1 < name.size() && expandField(name[i + 1], at, out)) {
            ++i;
        } else {
            out += name[i];
        }
    }
    return out;
}

bool parseLogSplit(const std::string& value, LogSplit& split, std::string& complaint) {
    if (value == "daily") {
        split = {LogSplit::Kind::daily, 0};
        return true;
    }
    size_t digits = 0;
    while (digits < value.size() && value[digits] >= '0' && value[digits] <= '9') {
        ++digits;
    }
    const std::string unit = value.substr(digits);
    int shift = -1;
    if (unit.empty()) {
        shift = 0;
    } else if (unit == "k" || unit == "K") {
        shift = 10;
    } else if (unit == "M") {
        shift = 20;
    } else if (unit == "G") {
        shift = 30;
    }
    errno = 0;
    const unsigned long long count =
        digits > 0 ? std::strtoull(value.substr(0, digits).c_str(), nullptr, 10) : 0;
    // A piece of up to 2^62 bytes; more than that is no size a disk has.
    if (shift < 0 || digits == 0 || errno == ERANGE || count == 0 ||
        count > (1ULL << (62 - shift))) {
        complaint = "invalid argument '" + value +
                    "' for '--log-split': 'daily' or a size such as 1000000, 500k, 10M or 1G";
        return false;
    }
    split = {LogSplit::Kind::size, static_cast<uint64_t>(count) << shift};
    return true;
}

std::string firstPieceName(const std::string& name) {
    if (logOptions.split.kind == LogSplit::Kind::none ||
        !fileIdentityAt((name + numberSuffix(1)).c_str())) {
        return name;
    }
    int number = 2;
    while (number + 1 < maximumNumber && fileIdentityAt((name + numberSuffix(number)).c_str())) {
        ++number;
    }
    return name + numberSuffix(number);
}

void LogPieces::begin(const std::string& name, bool fields, const std::string& opened,
                      const WallTime& start, uint64_t held) {
    name_ = name;
    fields_ = fields;
    pieceName_ = opened;
    pieceStart_ = start;
    pieceBytes_ = held;
    numberedBase_ = fields ? expandLogName(name, start) : name;
    nextNumber_ = 1;
}

LogPieces::Result LogPieces::write(LogFile& file, const char* data, size_t size, WallClock& clock) {
    const LogSplit& split = logOptions.split;
    while (size > 0) {
        size_t piece = size;
        if (split.kind == LogSplit::Kind::size) {
            if (pieceBytes_ >= split.bytes && !next(file, clock.now())) {
                return Result::pieceFailed;
            }
            const uint64_t room = split.bytes - pieceBytes_;
            piece = room < size ? static_cast<size_t>(room) : size;
        }
        if (!file.write(data, piece)) {
            return Result::writeFailed;
        }
        pieceBytes_ += piece;
        data += piece;
        size -= piece;
    }
    return Result::written;
}

bool LogPieces::newDay(const WallTime& now) const {
    return logOptions.split.kind == LogSplit::Kind::daily && !now.sameDay(pieceStart_);
}

// A piece never replaces a file: a name taken already (a name without fields, two pieces in
// one second, a folder of that name) gets .000001, .000002 ... after it, so that the pieces sort
// by name. Past .999999 the name stays taken, and the piece cannot be created.
bool LogPieces::next(LogFile& file, const WallTime& now) {
    file.close();
    const std::string base = fields_ ? expandLogName(name_, now) : name_;
    // The numbers go on from the last one taken for the same name: looking from 1 again at each
    // piece would cost a look for every piece before it.
    if (base != numberedBase_) {
        numberedBase_ = base;
        nextNumber_ = 1;
    }
    pieceName_ = base;
    while (fileIdentityAt(pieceName_.c_str()) && nextNumber_ < maximumNumber) {
        pieceName_ = base + numberSuffix(nextNumber_++);
    }
    pieceStart_ = now;
    pieceBytes_ = 0;
    return file.open(pieceName_.c_str(), LogFile::Mode::create);
}
