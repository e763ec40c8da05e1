#pragma once

#include <QByteArray>
#include <algorithm>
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

// What an answer repeats of its request, which tells whose it is: its type, the request's plus
// one, and for some requests the request bytes it repeats from message offset 2. From the unit's
// messages, by request type:
//
//   request            answer  repeats (from offset 2)
//   0x01 entry read     0x02   the entry's index (2)
//   0x14 map entry read 0x15   the entry's index (2)
//   0x18 map entry write 0x19  the entry's index (2)
//   0x24 log config read 0x25  the log number (1, the record's LOG_NUMBER)
//   0x28 0x2C 0x3A blocks +1   offset (4) and count (1); the count may come lower
//   0x2E image block write 0x2F offset (4) and count (1)
//   0x32 multi-read     0x33   the count (1)
//   any other            +1    nothing but the type
//
// Everything an answer repeats is compared with its request, from the first answer on, as a
// Modbus master checks a confirmation: a byte that differs names another request. What is all zero
// is either left out by the unit or names the request whose own is zero (entry 0, log 0, the first
// block): the answer judge decides which (belongs says LeftOut; AnswerJudge). A refusal (type 0xFF)
// repeats nothing.
struct Identity {
    std::uint8_t requestType = 0;
    std::uint8_t answerType = 0;
    int echoLength = 0;  // request bytes the answer repeats (0: none)
    std::array<std::uint8_t, 5> echo{};
    // The echo is an offset (4) and a count the answer may lower (a block read past the memory's
    // end).
    bool countUpTo = false;
    // The echo is an offset (4) and a count, each a field of its own.
    bool offsetAndCount = false;
};

Identity identityOf(const std::uint8_t* message, int length);

// How a whole answer frame (a refusal: at least its first four bytes) stands to a request: the one
// check of what an answer repeats of its request.
enum class Belongs {
    No,       // another type, or a repeated field naming another request
    Its,      // of its type, naming it where the answer names anything
    LeftOut,  // of its type, its repeated fields all zero where the request's are not
    Refusal,
};
Belongs belongs(const Identity& id, const std::uint8_t* frameBytes, int length);
// Whether the answers of two requests, as the unit gives them, name different requests (a refusal
// never does; an answer whose fields the unit left out fits both all the same).
bool toldApart(const Identity& a, const Identity& b);

// An entry's write (its message, a value's or a text's) changes what this read (its message) brings:
// its entry's read and the multi-reads that list it. Other writes leave the reads as they were.
bool writeChanges(const QByteArray& write, const QByteArray& read);

// The frame length of the unit's answer to a request of this type, as the unit's messages give
// it (the longest a read of one entry can be); 0 for a type the unit does not know.
int answerFrameBytes(std::uint8_t requestType);

inline QByteArray bytesOf(const std::uint8_t* data, int length)
{
    return QByteArray(reinterpret_cast<const char*>(data), length);
}

// The time the link takes to begin an answer, learnt from answers as TCP learns its
// retransmission time-out. An answer's first byte comes after a fixed part (the unit's own time, a
// far network's delay) and a part per byte: the request's bytes on a serial line, and on a link
// that forwards answers whole (a serial server that packs what the unit sends) the whole answer's
// too. On a serial port the part per byte is the configured baud's and only the fixed part is
// learnt; over TCP both are: a regression of the begin times on the bytes, each sample weighing
// an eighth. While the exchanges seen were all of about one size, the bytes' share cannot be told
// from the fixed part, and the time expected is the one that cannot fall short: the fixed part for
// fewer bytes, the part per byte for more. The variation is the mean deviation of the begin times
// from what was expected (a quarter a sample), never below an eighth of the expected time, so a
// steady far link keeps its margin; the allowance is the expected time and four variations, at
// least a tick (TCP's SRTT + max(G, 4 RTTVAR)).
//
// Only an answer in time teaches the model: one that begins beyond the allowance (a held answer, a
// burst of traffic on the way) would stretch every later wait if it were fitted. It counts all the
// same: the link is at least that slow, so the least time to wait rises to it at once and stays
// there until an answer comes in time again (TCP keeps its backed-off time-out until a clean
// sample, RFC 6298 5.5-5.7). How long a begun answer may take to end is not learnt: each chunk
// restarts that wait.
class AnswerClock {
public:
    // The time-out's grain: a tick of the port's timer.
    static constexpr std::int64_t kGrainNs = 55'000'000;
    // The slowest line taken into account behind a TCP link: 1200 baud with parity.
    static constexpr std::int64_t kSlowLineByteNs = 11 * 1'000'000'000LL / 1200;
    // Answers at least this long show whether the link forwards them whole.
    static constexpr int kWholeShownBytes = 12;

    void Reset();
    // A serial line's byte time at its configured baud (0 over TCP: learnt).
    void SetLineByteNs(std::int64_t byteNs);
    // The size of an answer to a request of this type, from an exchange that gives no time.
    void NoteAnswerBytes(int answerBytes, std::uint8_t requestType);
    // One exchange answered at its only send: from its request handed to the link to its answer's
    // first byte; cameWhole when the whole answer came with that byte. False when the answer was
    // late (it then raises the least wait instead of teaching the model).
    bool Sample(std::int64_t beginNs, int requestBytes, int answerBytes, bool cameWhole, std::uint8_t requestType);
    // An answer that began at least this long after its send, with no time to learn from (an
    // answer after a retry, or after its request ended).
    void NoteLate(std::int64_t beginNs);
    // An answer began this soon after a send of this many begin bytes it may answer (one sent
    // again: the least its round trip can have been), so the link answers at least this soon.
    void NoteSoonest(std::int64_t beginNs, int bytes);
    bool Learnt() const { return weight_ > 0; }
    // The link has shown that an answer's first byte waits for its last.
    bool Whole() const { return whole_; }
    // The round trip expected for an exchange carrying this many bytes (0 while nothing is learnt),
    // its variation, and the time allowed: expected + max(grain, 4 variations).
    std::int64_t ExpectNs(int bytes) const;
    std::int64_t VariationNs(int bytes) const;
    std::int64_t AllowBytesNs(int bytes) const;
    // The bytes that count towards an answer's begin time.
    int BeginBytes(int requestBytes, std::uint8_t requestType) const;
    // The learnt time allowed for an answer to a request of requestBytes and this type to begin
    // (0 while nothing is learnt), late answers aside.
    std::int64_t AllowNs(int requestBytes, std::uint8_t requestType) const;
    // The least wait since an answer came late (0: none since the last answer in time).
    std::int64_t LateNs() const { return lateNs_; }
    // The soonest of the last 32 answers to a request sent once to begin (0 while nothing is
    // learnt), for a request of this many begin bytes: a link that slowed is judged by its answers
    // since. (A serial line carries a request's bytes at its baud before the unit can begin: an
    // answer to a shorter request than those may begin that much sooner.)
    std::int64_t SoonestNs(int bytes) const { return std::min(soonestNs_, offLineSoonestNs_ + lineNs(bytes)); }
    // How late those answers came, but for an eighth of them (stalls the link recovered from).
    std::int64_t LatestNs() const { return latestNs_; }
    // How many answers the soonest was taken from (the last 32 at most).
    int SoonestOf() const { return static_cast<int>(std::min(recentNext_, recentBegins_.size())); }
    std::int64_t FixedNs() const { return fixedNs_; }
    std::int64_t ByteNs() const { return byteNs_; }
    // True while the exchanges seen leave the bytes' share unknown.
    bool SizeUnknown() const { return sizeUnknown_; }
    int ExpectedAnswerBytes(std::uint8_t requestType) const;

private:
    void fit();
    std::int64_t lineNs(int bytes) const { return lineByteNs_ * std::max(bytes, 0); }

    std::int64_t lineByteNs_ = 0;
    // The regression's sums, each weighted by its age (an eighth less a sample).
    double weight_ = 0, sumBytes_ = 0, sumNs_ = 0, sumBytes2_ = 0, sumBytesNs_ = 0;
    double meanBytes_ = 0, meanNs_ = 0;
    std::int64_t fixedNs_ = 0;
    std::int64_t byteNs_ = 0;
    bool sizeUnknown_ = true;
    bool whole_ = true;
    std::int64_t variationNs_ = 0;
    std::int64_t lateNs_ = 0;
    std::int64_t soonestNs_ = 0;
    std::int64_t latestNs_ = 0;
    std::array<std::int64_t, 32> recentBegins_{};
    std::array<std::int64_t, 32> recentOffLine_{};
    std::int64_t offLineSoonestNs_ = 0;
    std::size_t recentNext_ = 0;
    std::array<std::uint16_t, 256> answerBytes_{};
};

}  // namespace frame
