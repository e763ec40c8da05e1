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

// The time the link takes to answer, learnt from every exchange as TCP learns its retransmission
// time-out: a smoothed round trip and its variation, here per byte carried (the request's and the
// answer's frames), since a serial server in front of the unit carries every byte at its line's
// speed whether it hands the answer on in pieces or whole. Each sample moves the smoothed time by
// an eighth and the variation by a quarter, so one stall does not rule the time allowed and a
// line that speeds up is followed within a few exchanges. The answer's size is not known before it
// comes: the last answer to a request of the same type stands for it, the size the unit's messages
// give until then.
class AnswerClock {
public:
    void Reset()
    {
        smoothedNs_ = 0;
        variationNs_ = 0;
    }
    // The size of an answer to a request of this type, from an exchange that gives no time.
    void NoteAnswerBytes(int answerBytes, std::uint8_t requestType);
    // One exchange: from its request handed to the link to its answer's last byte.
    void Sample(std::int64_t roundTripNs, int requestBytes, int answerBytes, std::uint8_t requestType);
    // The time to allow an exchange of a request of requestBytes and this type: the smoothed time
    // and four variations for every byte expected both ways; 0 while nothing is known.
    std::int64_t AllowNs(int requestBytes, std::uint8_t requestType) const;
    std::int64_t SmoothedByteNs() const { return smoothedNs_; }
    std::int64_t VariationByteNs() const { return variationNs_; }
    int ExpectedAnswerBytes(std::uint8_t requestType) const;

private:
    std::int64_t smoothedNs_ = 0;
    std::int64_t variationNs_ = 0;
    std::array<std::uint16_t, 256> answerBytes_{};
};

}  // namespace frame
