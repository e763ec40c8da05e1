#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The unit's frame: [station][0x12][message (L bytes, L = its first byte)][CRC low][CRC high],
// the CRC-16/MODBUS covering everything before it.
namespace frame {

constexpr std::uint8_t kFrameKind = 0x12;
constexpr std::uint8_t kAllStations = 0xFF;
constexpr std::uint8_t kRejectType = 0xFF;
constexpr int kMaxMessage = 255;
constexpr int kOverhead = 4;
constexpr int kMaxFrame = kMaxMessage + kOverhead;
// Buffer sizes of the engine.
constexpr int kReceiveBufferSize = 1024;
constexpr int kReplyAreaSize = 523;
constexpr int kTransmitAreaSize = 512;
constexpr int kFrameBufferSize = 268;

// Stores the CRC of the first position bytes at position (low byte first); returns position + 2.
int appendCrc(int position, std::uint8_t* buffer);

// length - 2 when the last two bytes (little-endian) are the CRC of the bytes before them,
// -1 when not; a length of 3 or less is returned unchanged.
int checkCrc(int length, const std::uint8_t* buffer);

// Builds the frame of a message into out (kFrameBufferSize bytes); returns the frame length.
int build(std::uint8_t station, const std::uint8_t* message, int length, std::uint8_t* out);

// What the bytes gathered so far for an answer amount to.
enum class Verdict {
    NeedMore,  // incomplete: wait for more bytes
    Rejected,  // the unit refused the request (answer type 0xFF); the rest is not awaited
    Gateway,   // a gateway text reply beginning "CCI"
    TooLong,   // more bytes than the frame's length says: garbage
    Unframed,  // not a frame of the unit (its second byte is not 0x12): garbage
    BadCrc,    // the expected length, but the CRC does not match
    Complete,  // a whole frame with a good CRC
};

// Judges the gathered bytes in the engine's order: length, rejection, gateway text, size, CRC.
Verdict judge(const std::uint8_t* buffer, int count);

// The frame length of the unit's answer to a request of this type, as the unit's messages give
// it (the longest a read of one entry can be); 0 for a type the unit does not know.
int answerFrameBytes(std::uint8_t requestType);

// The time the link takes to answer, learnt from every clean exchange as TCP learns its
// retransmission time-out, for a round trip made of a fixed part (the unit's own time, a far
// network's delay) and a part per byte carried both ways (a serial line, a serial server in front
// of the unit). On a serial port the part per byte is the configured baud's and only the fixed part
// is learnt; over TCP both are: a regression of the round trips on the bytes carried, each sample
// weighing an eighth. While the exchanges seen were all of about one size, the bytes' share cannot
// be told from the fixed part, and the time expected is the one that cannot fall short: the fixed
// part for fewer bytes, the part per byte for more. The variation is the mean deviation of the
// round trips from what was expected (a quarter a sample), never below an eighth of the expected
// time, so a steady far link keeps its margin; the allowance is the expected time and four
// variations, at least a tick (TCP's SRTT + max(G, 4 RTTVAR)). The answer's size is not known
// before it comes: the last answer to a request of the same type stands for it, the size the
// unit's messages give until then.
class AnswerClock {
public:
    // The time-out's grain: a tick of the port's timer.
    static constexpr std::int64_t kGrainNs = 55'000'000;
    // The slowest line taken into account behind a TCP link: 1200 baud with parity.
    static constexpr std::int64_t kSlowLineByteNs = 11 * 1'000'000'000LL / 1200;

    void Reset();
    // A serial line's byte time at its configured baud (0 over TCP: learnt).
    void SetLineByteNs(std::int64_t byteNs);
    // The size of an answer to a request of this type, from an exchange that gives no time.
    void NoteAnswerBytes(int answerBytes, std::uint8_t requestType);
    // One exchange answered at its only send: from its request handed to the link to its answer's
    // last byte.
    void Sample(std::int64_t roundTripNs, int requestBytes, int answerBytes, std::uint8_t requestType);
    bool Learnt() const { return weight_ > 0; }
    // The round trip expected for an exchange carrying this many bytes both ways (0 while nothing
    // is learnt), its variation, and the time allowed: expected + max(grain, 4 variations).
    std::int64_t ExpectNs(int bytes) const;
    std::int64_t VariationNs(int bytes) const;
    std::int64_t AllowBytesNs(int bytes) const;
    // The time to allow a request of requestBytes and this type, with its expected answer.
    std::int64_t AllowNs(int requestBytes, std::uint8_t requestType) const;
    std::int64_t FixedNs() const { return fixedNs_; }
    std::int64_t ByteNs() const { return byteNs_; }
    // True while the exchanges seen leave the bytes' share unknown.
    bool SizeUnknown() const { return sizeUnknown_; }
    int ExpectedAnswerBytes(std::uint8_t requestType) const;

private:
    void fit();

    std::int64_t lineByteNs_ = 0;
    // The regression's sums, each weighted by its age (an eighth less a sample).
    double weight_ = 0, sumBytes_ = 0, sumNs_ = 0, sumBytes2_ = 0, sumBytesNs_ = 0;
    double meanBytes_ = 0, meanNs_ = 0;
    std::int64_t fixedNs_ = 0;
    std::int64_t byteNs_ = 0;
    bool sizeUnknown_ = true;
    std::int64_t variationNs_ = 0;
    std::array<std::uint16_t, 256> answerBytes_{};
};

}  // namespace frame
