/*
 * Wraps messages into the unit's frames and judges what comes back: build adds station, frame kind
 * and a CRC-16/MODBUS through appendCrc, while judge classifies the bytes gathered so far and uses
 * checkCrc for the trailer. identityOf records what an answer should repeat of its request, and
 * belongs and toldApart compare answers and requests through that record. AnswerClock learns how
 * long an answer takes to begin: Sample feeds an age-weighted regression that fit solves, and
 * NoteSoonest keeps rings of the last 32 begin times. ExpectNs, VariationNs and AllowBytesNs
 * derive the wait from the fit; Reset and SetLineByteNs discard what was learnt.
 */
#include "frame.h"

#include "crc16.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace frame {

int appendCrc(int position, std::uint8_t* buffer)
{
    const std::uint16_t crc = Crc16Modbus::compute(buffer, static_cast<std::size_t>(position));
    // The buffer needs room for position + 2 bytes; a CRC of 0x1234 is stored as 0x34 then 0x12.
    buffer[position] = static_cast<std::uint8_t>(crc & 0xFF);
    buffer[position + 1] = static_cast<std::uint8_t>(crc >> 8);
    return position + 2;
}

int checkCrc(int length, const std::uint8_t* buffer)
{
    // A length of 3 or less comes back unchanged rather than -1, so a caller testing only for a
    // negative result does not see it as a failure.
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
    // For a 5-byte message the CRC covers the 7 bytes from the station on, and 9 is returned;
    // kMaxFrame (259) fits the 268-byte frame buffer.
    return appendCrc(length + 2, out);
}

Verdict judge(const std::uint8_t* buffer, int count)
{
    if (count < 3)
        return Verdict::NeedMore;
    const bool framed = buffer[1] == kFrameKind;
    // The message's first byte is its own length, so a whole frame is that plus station, kind and
    // two CRC bytes: 5 gives 9.
    const int expected = buffer[2] + kOverhead;
    // The refusal test comes before the framing test, so type 0xFF at the fourth byte wins even
    // when the second byte is not 0x12.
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

Identity identityOf(const std::uint8_t* message, int length)
{
    Identity id;
    if (length < 2)
        return id;
    id.requestType = message[1];
    // The cast wraps, so a request type of 0xFF gives answer type 0x00.
    id.answerType = static_cast<std::uint8_t>(message[1] + 1);
    int echo = 0;
    switch (id.requestType) {
    case 0x28:
    case 0x2C:
    case 0x3A:
        echo = 5;
        id.countUpTo = true;
        id.offsetAndCount = true;
        break;
    case 0x2E:
        echo = 5;
        id.offsetAndCount = true;
        break;
    case 0x01:
    case 0x14:
    case 0x18:
        echo = 2;
        break;
    case 0x24:
    case 0x32:
        echo = 1;
        break;
    default:
        break;
    }
    // A request too short to hold its echo keeps echoLength 0, and belongs then accepts any answer
    // of the right type.
    if (length >= 2 + echo) {
        id.echoLength = echo;
        std::memcpy(id.echo.data(), message + 2, static_cast<std::size_t>(echo));
    }
    return id;
}

namespace {

bool leftOut(const std::uint8_t* field, int length)
{
    // An empty field counts as all zero.
    return std::all_of(field, field + length, [](std::uint8_t b) { return b == 0; });
}

}  // namespace

Belongs belongs(const Identity& id, const std::uint8_t* frameBytes, int length)
{
    // Shorter than station, kind, length and type, it cannot be judged.
    if (length < 4)
        return Belongs::No;
    if (frameBytes[3] == kRejectType)
        return Belongs::Refusal;
    if (frameBytes[3] != id.answerType)
        return Belongs::No;
    if (id.echoLength == 0)
        return Belongs::Its;
    const std::uint8_t* echo = frameBytes + 4;
    // The frame must still hold the echo and its CRC: a 5-byte echo needs at least 11 bytes.
    if (length < 4 + id.echoLength + 2)
        return Belongs::No;
    // A block's offset 0 is the memory's first block: only offset and count both zero may be
    // left out.
    if (leftOut(echo, id.echoLength))
        return leftOut(id.echo.data(), id.echoLength) ? Belongs::Its : Belongs::LeftOut;
    if (!id.offsetAndCount)
        return std::equal(echo, echo + id.echoLength, id.echo.begin()) ? Belongs::Its : Belongs::No;
    // The count is echo byte 4. With countUpTo, a request for 200 matches an answer of 120 but not
    // one of 210.
    const bool count = id.countUpTo ? echo[4] <= id.echo[4] : echo[4] == id.echo[4];
    return std::equal(echo, echo + 4, id.echo.begin()) && count ? Belongs::Its : Belongs::No;
}

bool toldApart(const Identity& a, const Identity& b)
{
    // Different answer types always tell requests apart; with no echo, or echoes of different
    // lengths, nothing else can.
    if (a.answerType != b.answerType)
        return true;
    if (a.echoLength == 0 || a.echoLength != b.echoLength)
        return false;
    // A block's answer may lower its count: only the offset tells two blocks apart.
    const int compared = a.countUpTo ? a.echoLength - 1 : a.echoLength;
    return !std::equal(a.echo.begin(), a.echo.begin() + compared, b.echo.begin());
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
        // ExpectedAnswerBytes substitutes an empty answer (6 bytes) for this 0.
        return 0;
    }
}

void AnswerClock::NoteSoonest(std::int64_t beginNs, int bytes)
{
    // (Each also as the unit's and the link's share, the line's taken out.)
    recentOffLine_[recentNext_ % recentOffLine_.size()] = std::max<std::int64_t>(beginNs - lineNs(bytes), 0);
    recentBegins_[recentNext_++ % recentBegins_.size()] = beginNs;
    const std::size_t n = std::min(recentNext_, recentBegins_.size());
    offLineSoonestNs_ =
        *std::min_element(recentOffLine_.begin(), recentOffLine_.begin() + static_cast<std::ptrdiff_t>(n));
    std::array<std::int64_t, 32> sorted = recentBegins_;
    std::sort(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(n));
    soonestNs_ = sorted[0];
    // An eighth of them may be stalls the link recovered from.
    latestNs_ = sorted[n - 1 - n / 8];
}

void AnswerClock::Reset()
{
    // The byte time is the only thing that survives a reset.
    const std::int64_t line = lineByteNs_;
    *this = AnswerClock{};
    lineByteNs_ = line;
    // Until a long answer has shown otherwise, a TCP link may end in a serial server that packs
    // whole answers; a serial port's answers trickle in as they cross.
    whole_ = line == 0;
}

void AnswerClock::SetLineByteNs(std::int64_t byteNs)
{
    // Setting the same value keeps what was learnt; a negative one is stored as 0.
    if (byteNs == lineByteNs_)
        return;
    // Another line: what was learnt of the last one says nothing of it.
    lineByteNs_ = std::max<std::int64_t>(0, byteNs);
    Reset();
}

void AnswerClock::NoteAnswerBytes(int answerBytes, std::uint8_t requestType)
{
    // A size outside 1 to kMaxFrame is ignored, so the table keeps its earlier value.
    if (answerBytes > 0 && answerBytes <= kMaxFrame)
        answerBytes_[requestType] = static_cast<std::uint16_t>(answerBytes);
}

bool AnswerClock::Sample(std::int64_t beginNs, int requestBytes, int answerBytes, bool cameWhole,
                         std::uint8_t requestType)
{
    NoteAnswerBytes(answerBytes, requestType);
    // With no time, only the size is noted, and this counts as in time.
    if (beginNs < 0)
        return true;
    if (answerBytes >= kWholeShownBytes)
        whole_ = cameWhole;
    // The answer's bytes count only when they all came with the first byte.
    const int bytes = requestBytes + (cameWhole ? answerBytes : 0);
    if (bytes <= 0)
        return true;
    if (Learnt()) {
        if (beginNs > AllowBytesNs(bytes)) {
            NoteLate(beginNs);
            // A late answer teaches no round trip, but the link answers no sooner than that.
            NoteSoonest(beginNs, bytes);
            return false;
        }
        const std::int64_t expected = ExpectNs(bytes);
        const std::int64_t error = beginNs > expected ? beginNs - expected : expected - beginNs;
        // The variation moves a quarter of the way towards the error: 8 ms and an error of 20 ms
        // give 11 ms.
        variationNs_ += (error - variationNs_) / 4;
        NoteSoonest(beginNs, bytes);
    } else {
        // The first sample sets the variation to half the begin time, as TCP sets RTTVAR to R/2.
        variationNs_ = beginNs / 2;
        NoteSoonest(beginNs, bytes);
    }
    // An answer in time clears the late floor.
    lateNs_ = 0;
    constexpr double kKeep = 7.0 / 8.0;
    const double x = bytes;
    const double y = static_cast<double>(beginNs);
    // Each older sample counts 7/8 as much, so the weight tends towards 8.
    weight_ = weight_ * kKeep + 1;
    sumBytes_ = sumBytes_ * kKeep + x;
    sumNs_ = sumNs_ * kKeep + y;
    sumBytes2_ = sumBytes2_ * kKeep + x * x;
    sumBytesNs_ = sumBytesNs_ * kKeep + x * y;
    fit();
    return true;
}

void AnswerClock::NoteLate(std::int64_t beginNs)
{
    lateNs_ = std::max(lateNs_, beginNs);
}

void AnswerClock::fit()
{
    meanBytes_ = sumBytes_ / weight_;
    meanNs_ = sumNs_ / weight_;
    const double maxByte = static_cast<double>(kSlowLineByteNs);
    if (lineByteNs_ > 0) {
        byteNs_ = lineByteNs_;
        // On a serial line the slope is the known byte time; the fixed part is what remains of the
        // mean, never below 0.
        fixedNs_ = std::max<std::int64_t>(0, std::llround(meanNs_ - static_cast<double>(lineByteNs_) * meanBytes_));
        sizeUnknown_ = false;
        return;
    }
    // This is the weighted variance of sizes; 64 corresponds to a spread of about 8 bytes.
    const double spread = sumBytes2_ / weight_ - meanBytes_ * meanBytes_;
    // Sizes that differ by a few bytes only cannot part the bytes' share from the fixed one.
    constexpr double kMinSpread = 8.0 * 8.0;
    sizeUnknown_ = spread < kMinSpread;
    if (sizeUnknown_) {
        fixedNs_ = std::llround(meanNs_);
        byteNs_ = std::llround(std::min(maxByte, meanNs_ / std::max(1.0, meanBytes_)));
        return;
    }
    // The least-squares slope (covariance over variance) is clamped between 0 and a 1200-baud byte
    // time.
    const double slope = std::clamp((sumBytesNs_ / weight_ - meanBytes_ * meanNs_) / spread, 0.0, maxByte);
    double fixed = meanNs_ - slope * meanBytes_;
    double perByte = slope;
    // A negative intercept is set to 0, and the mean time per mean byte takes its place.
    if (fixed < 0) {
        fixed = 0;
        perByte = std::min(maxByte, meanNs_ / std::max(1.0, meanBytes_));
    }
    fixedNs_ = std::llround(fixed);
    byteNs_ = std::llround(perByte);
}

std::int64_t AnswerClock::ExpectNs(int bytes) const
{
    if (!Learnt())
        return 0;
    bytes = std::max(bytes, 0);
    if (sizeUnknown_) {
        // The whole round trip for fewer bytes; all of it per byte for more.
        if (bytes <= meanBytes_)
            return fixedNs_;
        // With fixed 40 ms, 2 ms a byte and a mean of 20 bytes: 15 bytes give 40 ms, and 30 give
        // max(40, 60) = 60 ms.
        return std::max(fixedNs_, byteNs_ * bytes);
    }
    return fixedNs_ + byteNs_ * bytes;
}

std::int64_t AnswerClock::VariationNs(int bytes) const
{
    if (!Learnt())
        return 0;
    return std::max(variationNs_, ExpectNs(bytes) / 8);
}

std::int64_t AnswerClock::AllowBytesNs(int bytes) const
{
    if (!Learnt())
        return 0;
    // An expected 80 ms with a 10 ms variation allows 80 + max(55, 40) = 135 ms.
    return ExpectNs(bytes) + std::max(kGrainNs, 4 * VariationNs(bytes));
}

int AnswerClock::ExpectedAnswerBytes(std::uint8_t requestType) const
{
    // A size learnt from the link comes first, then the type's table length, then an empty answer.
    if (answerBytes_[requestType] != 0)
        return answerBytes_[requestType];
    const int known = answerFrameBytes(requestType);
    return known > 0 ? known : 2 + kOverhead;
}

int AnswerClock::BeginBytes(int requestBytes, std::uint8_t requestType) const
{
    // The answer's bytes count only while the link forwards answers whole.
    return requestBytes + (whole_ ? ExpectedAnswerBytes(requestType) : 0);
}

std::int64_t AnswerClock::AllowNs(int requestBytes, std::uint8_t requestType) const
{
    return AllowBytesNs(BeginBytes(requestBytes, requestType));
}

bool writeChanges(const QByteArray& write, const QByteArray& read)
{
    constexpr char kWriteEntry = 0x04;
    constexpr char kWriteText = 0x06;
    constexpr char kReadEntry = 0x01;
    constexpr char kMultiRead = 0x32;
    // The type is at message offset 1, and the write's entry index is at bytes 2 and 3.
    if (write.size() < 4 || (write[1] != kWriteEntry && write[1] != kWriteText) || read.size() < 4)
        return false;
    const QByteArray index = write.mid(2, 2);
    if (read[1] == kReadEntry)
        return read.mid(2, 2) == index;
    if (read[1] == kMultiRead) {
        // A multi-read lists its count at byte 2 and two-byte indices from byte 3. The loop stops
        // at the count or the last whole pair: a count of 3 in 7 bytes checks only two indices.
        const int count = std::uint8_t(read[2]);
        for (int k = 0; k < count && 5 + 2 * k <= read.size(); ++k)
            if (read.mid(3 + 2 * k, 2) == index)
                return true;
    }
    return false;
}

}  // namespace frame
