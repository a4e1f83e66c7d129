#include "platform/serial/network/telnet_codec.h"

#include <cctype>

namespace {

constexpr uint8_t IAC = 255;
constexpr uint8_t DONT = 254;
constexpr uint8_t DO = 253;
constexpr uint8_t WONT = 252;
constexpr uint8_t WILL = 251;
constexpr uint8_t SB = 250;
constexpr uint8_t SE = 240;

constexpr uint8_t CR = 13;
constexpr uint8_t NUL = 0;

constexpr uint8_t binaryOption = 0;
constexpr uint8_t suppressGoAheadOption = 3;
// The option of a subnegotiation that names none (255 is never one we take).
constexpr uint8_t noOption = 255;

// COM-PORT-OPTION command codes of the client; the server answers with code + 100.
constexpr uint8_t setBaudRate = 1;
constexpr uint8_t setDataSize = 2;
constexpr uint8_t setParity = 3;
constexpr uint8_t setStopSize = 4;
constexpr uint8_t setControlCode = 5;
constexpr uint8_t setLineStateMask = 10;
constexpr uint8_t purgeDataCode = 12;
constexpr uint8_t serverOffset = 100;
constexpr uint8_t notifyLineState = 6;
constexpr uint8_t notifyModemState = 7;

// Overrun, parity, framing and BREAK: the line-state bits sit where a UART's do.
constexpr uint8_t lineErrorBits = 0x1E;

bool weMayPerform(uint8_t option) {
    return option == binaryOption || option == suppressGoAheadOption || option == 44;
}

bool serverMayPerform(uint8_t option) {
    return option == binaryOption || option == suppressGoAheadOption;
}

// Subnegotiation values and BINARY data: FF doubled, nothing else changed.
void escapeIac(const uint8_t* data, std::size_t count, TelnetCodec::Bytes& out) {
    for (std::size_t i = 0; i < count; ++i) {
        out.push_back(data[i]);
        if (data[i] == IAC) {
            out.push_back(IAC);
        }
    }
}

void sendCommand(uint8_t verb, uint8_t option, TelnetCodec::Bytes& out) {
    out.insert(out.end(), {IAC, verb, option});
}

uint8_t parityCode(char parity) {
    switch (std::toupper(static_cast<unsigned char>(parity))) {
    case 'O':
        return 2;
    case 'E':
        return 3;
    case 'M':
        return 4;
    case 'S':
        return 5;
    default:
        return 1;
    }
}

} // namespace

TelnetCodec::TelnetCodec() {
    local_.fill(State::no);
    remote_.fill(State::no);
}

void TelnetCodec::start(Bytes& out) {
    local_[comPortOption] = State::asked;
    local_[binaryOption] = State::asked;
    remote_[binaryOption] = State::asked;
    sendCommand(WILL, comPortOption, out);
    sendCommand(WILL, binaryOption, out);
    sendCommand(DO, binaryOption, out);
}

void TelnetCodec::command(uint8_t byte) {
    if (byte >= WILL && byte <= DONT) {
        verb_ = byte;
        decoding_ = Decoding::option;
    } else if (byte == SB) {
        decoding_ = Decoding::subOption;
    } else {
        // NOP, go-ahead, data mark, a stray SE and the rest carry nothing for a serial line.
        decoding_ = Decoding::data;
    }
}

std::size_t TelnetCodec::decode(const uint8_t* input, std::size_t count, uint8_t* output,
                                Bytes& replies, uint16_t& lineBits) {
    std::size_t written = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const uint8_t byte = input[i];
        switch (decoding_) {
        case Decoding::data:
            if (byte == IAC) {
                decoding_ = Decoding::command;
            } else if (keepData(byte)) {
                output[written++] = byte;
            }
            break;
        case Decoding::command:
            if (byte == IAC) {
                keepData(IAC);
                output[written++] = IAC;
                decoding_ = Decoding::data;
            } else {
                command(byte);
            }
            break;
        case Decoding::option:
            negotiate(verb_, byte, replies);
            decoding_ = Decoding::data;
            break;
        case Decoding::subOption:
            subLength_ = 0;
            subOverflow_ = false;
            if (byte == IAC) {
                // No option byte: what follows is taken as the end of an empty subnegotiation
                // (IAC SE) or a command, never as data of one that runs to a later IAC SE.
                subOption_ = noOption;
                decoding_ = Decoding::subCommand;
            } else {
                subOption_ = byte;
                decoding_ = Decoding::sub;
            }
            break;
        case Decoding::sub:
            if (byte == IAC) {
                decoding_ = Decoding::subCommand;
            } else {
                keepSubByte(byte);
            }
            break;
        case Decoding::subCommand:
            if (byte == IAC) {
                keepSubByte(IAC);
                decoding_ = Decoding::sub;
            } else if (byte == SE) {
                subnegotiation(lineBits);
                decoding_ = Decoding::data;
            } else {
                // A command inside a subnegotiation: it was never ended. It is dropped and the
                // command taken as it stands.
                command(byte);
            }
            break;
        }
    }
    return written;
}

// From the offer on: the server reads the data that follows its DO BINARY as binary, and the
// data typed before that answer arrives would otherwise reach the instrument with a NUL after
// each CR. Only a refusal makes it NVT text.
bool TelnetCodec::sendsBinary() const {
    return local_[binaryOption] != State::no;
}

bool TelnetCodec::receivesBinary() const {
    return remote_[binaryOption] == State::yes;
}

bool TelnetCodec::keepData(uint8_t byte) {
    const bool nvtNul = afterCr_ && byte == NUL;
    afterCr_ = byte == CR && !receivesBinary();
    return !nvtNul;
}

void TelnetCodec::keepSubByte(uint8_t byte) {
    if (subLength_ < sub_.size()) {
        sub_[subLength_++] = byte;
    } else {
        subOverflow_ = true;
    }
}

void TelnetCodec::negotiate(uint8_t verb, uint8_t option, Bytes& replies) {
    const bool toUs = verb == DO || verb == DONT;
    const bool enable = verb == DO || verb == WILL;
    State& state = toUs ? local_[option] : remote_[option];
    const bool supported = toUs ? weMayPerform(option) : serverMayPerform(option);
    // Each request is answered only when it changes the option's state, so that two sides
    // never echo each other's answers in a loop (RFC 854).
    if (enable) {
        if (state == State::yes) {
            return;
        }
        if (!supported) {
            sendCommand(toUs ? WONT : DONT, option, replies);
            return;
        }
        if (state == State::no) {
            sendCommand(toUs ? WILL : DO, option, replies);
        }
        state = State::yes;
        if (toUs && option == comPortOption) {
            sendComPort(setLineStateMask, &lineErrorBits, 1, replies);
            if (haveLine_) {
                sendLine(replies);
            }
            for (uint8_t& kept : keptControls_) {
                if (kept != 0) {
                    sendComPort(setControlCode, &kept, 1, replies);
                    kept = 0;
                }
            }
        }
        return;
    }
    if (state == State::yes) {
        sendCommand(toUs ? WONT : DONT, option, replies);
    }
    state = State::no;
}

void TelnetCodec::subnegotiation(uint16_t& lineBits) {
    if (subOverflow_ || subOption_ != comPortOption || subLength_ < 2) {
        return;
    }
    if (sub_[0] == serverOffset + notifyLineState) {
        lineBits = static_cast<uint16_t>(lineBits | (sub_[1] & lineErrorBits));
    } else if (sub_[0] == serverOffset + notifyModemState) {
        modemState_ = sub_[1];
    }
}

void TelnetCodec::encodeData(const uint8_t* data, std::size_t count, Bytes& out) const {
    if (sendsBinary()) {
        escapeIac(data, count, out);
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        escapeIac(data + i, 1, out);
        if (data[i] == CR) {
            out.push_back(NUL);
        }
    }
}

void TelnetCodec::sendComPort(uint8_t code, const uint8_t* value, std::size_t length, Bytes& out) {
    out.insert(out.end(), {IAC, SB, comPortOption, code});
    escapeIac(value, length, out);
    out.insert(out.end(), {IAC, SE});
}

void TelnetCodec::sendLine(Bytes& out) const {
    const auto baud = static_cast<uint32_t>(baud_);
    const uint8_t rate[4] = {static_cast<uint8_t>(baud >> 24), static_cast<uint8_t>(baud >> 16),
                             static_cast<uint8_t>(baud >> 8), static_cast<uint8_t>(baud)};
    const auto dataSize = static_cast<uint8_t>(dataBits_);
    const uint8_t parity = parityCode(parity_);
    const auto stopSize = static_cast<uint8_t>(stopBits_);
    sendComPort(setBaudRate, rate, sizeof rate, out);
    sendComPort(setDataSize, &dataSize, 1, out);
    sendComPort(setParity, &parity, 1, out);
    sendComPort(setStopSize, &stopSize, 1, out);
}

void TelnetCodec::setLine(int32_t baud, char parity, int16_t dataBits, int16_t stopBits,
                          Bytes& out) {
    haveLine_ = true;
    baud_ = baud;
    parity_ = parity;
    dataBits_ = dataBits;
    stopBits_ = stopBits;
    if (comPortAgreed()) {
        sendLine(out);
    }
}

bool TelnetCodec::setControl(uint8_t value, Bytes& out) {
    if (!comPortAgreed()) {
        return false;
    }
    sendComPort(setControlCode, &value, 1, out);
    return true;
}

bool TelnetCodec::keepControl(uint8_t value, Bytes& out) {
    if (comPortAgreed()) {
        return setControl(value, out);
    }
    if (comPortRefused()) {
        return false;
    }
    const std::size_t kind = value <= flowHardware ? 0 : value <= dtrOff ? 1 : 2;
    keptControls_[kind] = value;
    return true;
}

bool TelnetCodec::purgeData(uint8_t which, Bytes& out) {
    if (!comPortAgreed()) {
        return false;
    }
    sendComPort(purgeDataCode, &which, 1, out);
    return true;
}
