#include "linkwaits.h"

#include <algorithm>
#include <limits>

namespace {

constexpr std::int64_t kLongest = std::numeric_limits<std::int64_t>::max() / 4;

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
    // A late answer never stretches it.
    const int bytes = s.frameBytes + clock_.ExpectedAnswerBytes(s.type);
    const std::int64_t line = !tcp()                                     ? lineNs(bytes)
                              : clock_.Learnt() && !clock_.SizeUnknown() ? product(clock_.ByteNs(), bytes)
                                                                         : 0;
    const std::int64_t told = kSilentToldNs + (s.write && tcp() ? kWriteToldExtraNs : 0);
    const std::int64_t least = std::max(told, product(backoffNs(), std::max(retries_, 1))) + line;
    // All sends fit in it: the first with the learnt time (or a first contact's), each after with its expected answer.
    const std::int64_t later = product(spacingNs(s), s.plannedSends - 1);
    return std::max(least, beginWaitNs(s, 0, false) + later + kTickNs);
}

std::int64_t LinkWaits::beginWaitNs(const Shape& s, int sendIndex, bool withLate) const
{
    const std::int64_t late = withLate ? clock_.LateNs() : 0;
    const std::int64_t lateWait = late > 0 ? late + std::max(kTickNs, late / 4) : 0;
    if (clock_.Learnt()) {
        // A silent repeat only looks whether the line is back: no margin for a slow answer.
        const std::int64_t learnt = s.silentRepeat ? clock_.ExpectNs(clock_.BeginBytes(s.frameBytes, s.type)) + kTickNs
                                                   : clock_.AllowNs(s.frameBytes, s.type);
        const std::int64_t wait = std::max(backoffNs(), product(std::max(learnt, lateWait), sendIndex > 0 ? 2 : 1));
        // A serial server behind TCP may still carry the request at the slowest pace: a send again crosses its answer.
        return tcp() ? std::max(wait, product(kSlowLineByteNs, s.frameBytes) + kTickNs) : wait;
    }
    if (tcp()) {
        // Nothing taught yet: the slowest serial server may be behind, forwarding answers whole.
        const int bytes = s.frameBytes + clock_.ExpectedAnswerBytes(s.type);
        return std::max({backoffNs(), kFirstContactNs + product(kSlowLineByteNs, bytes), lateWait});
    }
    // The line carries the request before the unit begins; a send again waits twice that: the last answer may come.
    return std::max(product(backoffNs() + lineNs(s.frameBytes) + kTickNs, sendIndex > 0 ? 2 : 1), lateWait);
}

std::int64_t LinkWaits::spacingNs(const Shape& s) const
{
    const std::int64_t expected =
        clock_.Learnt() ? clock_.ExpectNs(clock_.BeginBytes(s.frameBytes, s.type)) + kTickNs : 0;
    return std::max(backoffNs(), expected);
}

std::int64_t LinkWaits::endWaitNs(int restBytes) const
{
    // Over TCP a serial server behind may carry the rest at the slowest pace; at least a tick, or with a back-off of 0
    // an answer handed over in pieces would never be waited for.
    return std::max(backoffNs(), kTickNs) + (tcp() ? product(kSlowLineByteNs, restBytes) : lineNs(restBytes));
}
