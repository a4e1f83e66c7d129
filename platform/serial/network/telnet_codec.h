#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// The client side of a telnet connection to a serial port server (RFC 854, RFC 856 BINARY,
// RFC 2217 COM-PORT-OPTION), as a push codec: it is handed what arrived and what is to be sent
// and returns bytes; it never touches the connection itself.
//   - Received: IAC IAC is one data byte FF; every other telnet command and subnegotiation is
//     taken out of the data. Negotiation is answered; a line-state notification adds its error
//     bits (overrun, parity, framing, BREAK) to the caller's line bits.
//   - Without BINARY in a direction, that direction is NVT text (RFC 854): a CR not followed by LF
//     travels as CR NUL. Received CR NUL is CR until the server has agreed to send in BINARY;
//     once the server refuses to receive in BINARY every CR sent goes as CR NUL (CR NUL LF is
//     CR LF to the server), so that a CR at the end of a write needs no look at the next.
//   - Sent: data bytes FF are doubled. Line settings, BREAK and purges become COM-PORT-OPTION
//     commands once the server has agreed to the option; until then the line settings are kept
//     and sent the moment it agrees. A server that refuses it gets no such commands at all.
class TelnetCodec {
public:
    using Bytes = std::vector<uint8_t>;

    // SET-CONTROL values and PURGE-DATA targets the terminal uses.
    static constexpr uint8_t flowNone = 1;
    static constexpr uint8_t flowXonXoff = 2;
    static constexpr uint8_t flowHardware = 3;
    static constexpr uint8_t breakOn = 5;
    static constexpr uint8_t breakOff = 6;
    static constexpr uint8_t dtrOn = 8;
    static constexpr uint8_t dtrOff = 9;
    static constexpr uint8_t rtsOn = 11;
    static constexpr uint8_t rtsOff = 12;
    static constexpr uint8_t purgeReceive = 1;

    // A subnegotiation longer than this is malformed (none of the option's is) and is dropped.
    static constexpr std::size_t maxSubnegotiation = 64;

    TelnetCodec();

    // The client's offers at connect: WILL COM-PORT-OPTION, WILL BINARY, DO BINARY.
    void start(Bytes& out);

    // Decodes count received bytes into output (room for count bytes; it never needs more).
    // Returns the data bytes written; answers go to replies; error bits are added to lineBits.
    std::size_t decode(const uint8_t* input, std::size_t count, uint8_t* output, Bytes& replies,
                       uint16_t& lineBits);

    // Data to send: FF doubled, and CR as CR NUL when the codec does not send in BINARY.
    void encodeData(const uint8_t* data, std::size_t count, Bytes& out) const;

    // Remembers the line and sends it (baud rate, data size, parity, stop size) when the option
    // is agreed; parity is a letter N, O, E, M or S in either case.
    void setLine(int32_t baud, char parity, int16_t dataBits, int16_t stopBits, Bytes& out);
    // False, sending nothing, while the server has not agreed to the option.
    bool setControl(uint8_t value, Bytes& out);
    // A setting that holds (handshaking, DTR, RTS): sent now once the option is agreed; while
    // the server has not answered yet, kept (the latest of its kind) and sent when it agrees.
    // False, sending nothing, once the server has refused the option.
    bool keepControl(uint8_t value, Bytes& out);
    bool purgeData(uint8_t which, Bytes& out);

    bool comPortAgreed() const { return local_[comPortOption] == State::yes; }
    bool comPortRefused() const { return local_[comPortOption] == State::no; }
    // Whether each direction carries bytes unchanged but for FF: sending from our offer of
    // BINARY until the server refuses it, receiving once the server has agreed.
    bool sendsBinary() const;
    bool receivesBinary() const;
    // The server's last modem-state notification: 0x10 CTS, 0x20 DSR, 0x40 RI, 0x80 CD.
    uint8_t modemState() const { return modemState_; }

private:
    enum class State : uint8_t { no, asked, yes };
    enum class Decoding : uint8_t { data, command, option, subOption, sub, subCommand };

    static constexpr uint8_t comPortOption = 44;

    void command(uint8_t byte);
    void keepSubByte(uint8_t byte);
    void negotiate(uint8_t verb, uint8_t option, Bytes& replies);
    void subnegotiation(uint16_t& lineBits);
    void sendLine(Bytes& out) const;
    static void sendComPort(uint8_t code, const uint8_t* value, std::size_t length, Bytes& out);
    // Takes a received data byte; false when it is the NUL of an NVT CR NUL.
    bool keepData(uint8_t byte);

    std::array<State, 256> local_{};  // we perform the option (WILL / WONT)
    std::array<State, 256> remote_{}; // the server performs it (DO / DONT)
    Decoding decoding_ = Decoding::data;
    uint8_t verb_ = 0;
    uint8_t subOption_ = 0;
    std::array<uint8_t, maxSubnegotiation> sub_{};
    std::size_t subLength_ = 0;
    bool subOverflow_ = false;
    uint8_t modemState_ = 0;
    bool afterCr_ = false; // the last received data byte was an NVT CR

    // keepControl's settings awaiting the server's agreement: handshaking, DTR, RTS (0: none).
    std::array<uint8_t, 3> keptControls_{};
    bool haveLine_ = false;
    int32_t baud_ = 0;
    char parity_ = 'N';
    int16_t dataBits_ = 8;
    int16_t stopBits_ = 1;
};
