#pragma once

#include "frame.h"

#include <cstdint>

// How long each wait of one request lasts: what the answer clock has learnt of the link, with its
// margin, never less than the configured back-off, and within the time a silent unit is told in.
class LinkWaits {
public:
    static constexpr std::int64_t kTickNs = frame::AnswerClock::kGrainNs;
    // A unit that sends nothing is told within this time of a request's start (or of the last
    // byte it sent, when it answered something while the request waited), beyond the time the
    // line needs to carry the request and its answer (unless the configured back-off times the
    // retries asks for longer). A hold before the first send adds to it.
    static constexpr std::int64_t kSilentToldNs = 2'700'000'000;
    // Over TCP a write is sent once, and its answer waited for this much longer: the transport
    // loses nothing, so an answer that has not come is late, and a write sent again would be
    // taken twice.
    static constexpr std::int64_t kWriteToldExtraNs = 300'000'000;
    // The slowest serial server taken into account behind a TCP link: 1200 baud with parity.
    static constexpr std::int64_t kSlowLineByteNs = frame::AnswerClock::kSlowLineByteNs;
    // A send to a link that has taught nothing yet over TCP waits at least this long (TCP's first
    // retransmission time-out), so a far site's first answer does not cross a second send.
    static constexpr std::int64_t kFirstContactNs = 1'000'000'000;

    // The request as its waits see it.
    struct Shape {
        int frameBytes = 0;
        std::uint8_t type = 0;
        bool write = false;
        int plannedSends = 1;
        // Tried again on a line silent since it went unanswered: it only looks whether the line is
        // back.
        bool silentRepeat = false;
    };

    explicit LinkWaits(const frame::AnswerClock& clock) : clock_(clock) {}
    void set(int backoffTicks, int retries, std::int64_t lineByteNs);
    // The configured back-off, and the time a serial line (0 over TCP) needs for bytes at its baud.
    std::int64_t backoffNs() const;
    std::int64_t lineNs(int bytes) const;
    // The request's whole time: a silent unit is told within it.
    std::int64_t toldNs(const Shape& shape) const;
    // How long the send of this index waits for its answer to begin (withLate: raised by a late
    // answer), the least time between two sends, and how long a begun answer may pause.
    std::int64_t beginWaitNs(const Shape& shape, int sendIndex, bool withLate = true) const;
    std::int64_t spacingNs(const Shape& shape) const;
    std::int64_t endWaitNs(int restBytes) const;
    // a * b, held below overflow: the back-off may be configured near the integer limit.
    static std::int64_t product(std::int64_t a, std::int64_t b);

private:
    bool tcp() const { return lineByteNs_ == 0; }

    const frame::AnswerClock& clock_;
    int backoffTicks_ = 5;
    int retries_ = 2;
    std::int64_t lineByteNs_ = 0;
};
