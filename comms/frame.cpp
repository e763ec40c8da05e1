#include "frame.h"

#include "crc16.h"

#include <algorithm>
#include <cstring>

namespace frame {

int appendCrc(int position, std::uint8_t* buffer)
{
    const std::uint16_t crc = Crc16Modbus::compute(buffer, static_cast<std::size_t>(position));
    buffer[position] = static_cast<std::uint8_t>(crc & 0xFF);
    buffer[position + 1] = static_cast<std::uint8_t>(crc >> 8);
    return position + 2;
}

int checkCrc(int length, const std::uint8_t* buffer)
{
    if (length <= 3)
        return length;
    const std::uint16_t stored = static_cast<std::uint16_t>(buffer[length - 2] | (buffer[length - 1] << 8));
    return Crc16Modbus::compute(buffer, static_cast<std::size_t>(length - 2)) == stored ? length - 2 : -1;
}

int build(std::uint8_t station, const std::uint8_t* message, int length, std::uint8_t* out)
{
    out[0] = station;
    out[1] = kFrameKind;
    std::memcpy(out + 2, message, static_cast<std::size_t>(length));
    return appendCrc(length + 2, out);
}

Verdict judge(const std::uint8_t* buffer, int count)
{
    if (count < 3)
        return Verdict::NeedMore;
    const bool framed = buffer[1] == kFrameKind;
    const int expected = buffer[2] + kOverhead;
    if (count > 3 && buffer[3] == kRejectType)
        return Verdict::Rejected;
    if (buffer[0] == 'C' && buffer[1] == 'C' && buffer[2] == 'I')
        return Verdict::Gateway;
    if (!framed)
        // The fourth byte may still turn it into a rejection.
        return count > 3 ? Verdict::Unframed : Verdict::NeedMore;
    if (count < expected)
        return Verdict::NeedMore;
    if (count > expected)
        return Verdict::TooLong;
    return checkCrc(count, buffer) < 0 ? Verdict::BadCrc : Verdict::Complete;
}

int answerFrameBytes(std::uint8_t requestType)
{
    // Answer message lengths; every answer not listed carries no payload (2 bytes).
    switch (requestType) {
    case 0x01:
        return 25 + kOverhead;  // a text entry: value length byte and up to 20 characters
    case 0x0A:
    case 0x30:
        return 3 + kOverhead;
    case 0x12:
        return 19 + kOverhead;
    case 0x14:
        return 9 + kOverhead;
    case 0x18:
        return 4 + kOverhead;
    case 0x24:
        return 24 + kOverhead;
    case 0x28:
    case 0x2C:
    case 0x3A:
        return 207 + kOverhead;
    case 0x2A:
        return 14 + kOverhead;
    case 0x2E:
        return 7 + kOverhead;
    case 0x32:
        return 83 + kOverhead;
    case 0x3C:
        return 230 + kOverhead;
    case 0x40:
        return 146 + kOverhead;
    case 0x04:
    case 0x06:
    case 0x08:
    case 0x0C:
    case 0x0E:
    case 0x16:
    case 0x26:
    case 0x34:
    case 0x36:
    case 0x3E:
    case 0x42:
        return 2 + kOverhead;
    default:
        return 0;
    }
}

void AnswerClock::NoteAnswerBytes(int answerBytes, std::uint8_t requestType)
{
    if (answerBytes > 0 && answerBytes <= kMaxFrame)
        answerBytes_[requestType] = static_cast<std::uint16_t>(answerBytes);
}

void AnswerClock::Sample(std::int64_t roundTripNs, int requestBytes, int answerBytes, std::uint8_t requestType)
{
    NoteAnswerBytes(answerBytes, requestType);
    const int bytes = requestBytes + answerBytes;
    if (bytes <= 0 || roundTripNs <= 0)
        return;
    const std::int64_t perByte = roundTripNs / bytes;
    if (smoothedNs_ == 0 && variationNs_ == 0) {
        smoothedNs_ = perByte;
        variationNs_ = perByte / 2;
        return;
    }
    // A faster answer says less about the spread than a slower one: its error counts an eighth,
    // or a line that speeds up would widen the allowance it should shrink.
    const std::int64_t error = perByte >= smoothedNs_ ? perByte - smoothedNs_ : (smoothedNs_ - perByte) / 8;
    variationNs_ += (error - variationNs_) / 4;
    smoothedNs_ += (perByte - smoothedNs_) / 8;
}

int AnswerClock::ExpectedAnswerBytes(std::uint8_t requestType) const
{
    if (answerBytes_[requestType] != 0)
        return answerBytes_[requestType];
    const int known = answerFrameBytes(requestType);
    return known > 0 ? known : 2 + kOverhead;
}

std::int64_t AnswerClock::AllowNs(int requestBytes, std::uint8_t requestType) const
{
    if (smoothedNs_ == 0 && variationNs_ == 0)
        return 0;
    return (smoothedNs_ + 4 * variationNs_) * (requestBytes + ExpectedAnswerBytes(requestType));
}

}  // namespace frame
