#include "linkwaits.h"

#include <algorithm>
#include <limits>

namespace {

constexpr std::int64_t kLongest = std::numeric_limits<std::int64_t>::max() / 4;

std::int64_t doubled(std::int64_t value, int shift)
{
    return value > (kLongest >> shift) ? kLongest : value << shift;
}

}  // namespace

std::int64_t LinkWaits::product(std::int64_t a, std::int64_t b)
{
    if (a <= 0 || b <= 0)
        return 0;
    return a > kLongest / b ? kLongest : a * b;
}

void LinkWaits::set(int backoffTicks, int retries, std::int64_t lineByteNs)
{
    backoffTicks_ = backoffTicks;
    retries_ = retries;
    lineByteNs_ = lineByteNs;
}

std::int64_t LinkWaits::backoffNs() const
{
    return product(std::max(backoffTicks_, 0), kTickNs);
}

std::int64_t LinkWaits::lineNs(int bytes) const
{
    return product(lineByteNs_, bytes);
}

std::int64_t LinkWaits::toldNs(const Shape& s) const
{
    // A silent unit is told within kSilentToldNs beyond the time the line needs to carry the
    // request and its answer (the configured back-off times the retries when longer). A late
    // answer never stretches it.
    const int bytes = s.frameBytes + static_cast<int>(clock_.ExpectedAnswerBytes(s.type));
    const std::int64_t line = !tcp()                                     ? lineNs(bytes)
                              : clock_.Learnt() && !clock_.SizeUnknown() ? product(clock_.ByteNs(), bytes)
                                                                         : 0;
    const std::int64_t told = kSilentToldNs + (s.write && tcp() ? kWriteToldExtraNs : 0);
    const std::int64_t least = std::max(told, product(backoffNs(), std::max(retries_, 1))) + line;
    // Every configured send is made within it, the first given the link's learnt time (or a first
    // contact's), each after it the time its answer is expected in.
    const std::int64_t later = product(spacingNs(s), s.plannedSends - 1);
    return std::max(least, beginWaitNs(s, 0, false) + later + kTickNs);
}

// The two waits of a send. The wait for an answer to begin: the link's round trip as learnt, with
// its margin, never less than the configured back-off, nor than an answer that came late since
// the last one in time; a retry backs off to twice that. Once an answer has begun, the wait for it
// to end is restarted by every chunk (endWaitNs).
std::int64_t LinkWaits::beginWaitNs(const Shape& s, int sendIndex, bool withLate) const
{
    const std::int64_t late = withLate ? clock_.LateNs() : 0;
    const std::int64_t lateWait = late > 0 ? late + std::max(kTickNs, late / 4) : 0;
    std::int64_t wait = backoffNs();
    if (clock_.Learnt()) {
        // A request tried again on a line silent since it went unanswered only looks whether
        // the line is back: the time expected, without the margin for a slow answer.
        std::int64_t learnt = s.silentRepeat ? clock_.ExpectNs(clock_.BeginBytes(s.frameBytes, s.type)) + kTickNs
                                             : clock_.AllowNs(s.frameBytes, s.type);
        learnt = std::max(learnt, lateWait);
        // A retry backs off to twice the learnt time; the configured back-off stays the floor. Over
        // TCP a serial server behind may have slowed since: the request may still be crossing its
        // line at the slowest pace, and a send again would cross its answer.
        wait = std::max(wait, doubled(learnt, std::min(sendIndex, 1)));
        if (tcp())
            wait = std::max(wait, product(kSlowLineByteNs, s.frameBytes) + kTickNs);
    } else if (tcp()) {
        // Nothing taught yet: a far site's first answer may take a second (TCP's first time-out),
        // and the line behind may be the slowest serial server forwarding answers whole.
        const int bytes = s.frameBytes + static_cast<int>(clock_.ExpectedAnswerBytes(s.type));
        wait = std::max({wait, kFirstContactNs + product(kSlowLineByteNs, bytes), lateWait});
    } else {
        // A serial line carries the request before the unit can begin.
        wait = std::max(wait + lineNs(s.frameBytes) + kTickNs, lateWait);
    }
    return wait;
}

std::int64_t LinkWaits::spacingNs(const Shape& s) const
{
    const std::int64_t expected =
        clock_.Learnt() ? clock_.ExpectNs(clock_.BeginBytes(s.frameBytes, s.type)) + kTickNs : 0;
    return std::max(backoffNs(), expected);
}

std::int64_t LinkWaits::endWaitNs(int restBytes) const
{
    // Over TCP a serial server behind may carry the rest at the slowest pace. (At least the
    // timer's tick: with a back-off of 0 the rest of an answer a port hands over in pieces would
    // never be waited for.)
    return std::max(backoffNs(), kTickNs) + (tcp() ? product(kSlowLineByteNs, restBytes) : lineNs(restBytes));
}
