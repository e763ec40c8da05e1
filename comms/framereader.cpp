#include "framereader.h"

#include <algorithm>
#include <cstring>

std::uint8_t* FrameReader::room(int& free, Judge& judge)
{
    if (count_ >= frame::kReceiveBufferSize) {
        // Nothing the unit sends is this long: drop it and let the time-out decide.
        judge.note("got garbage. %1 chars. refpoint4.", count_);
        judge.garbage(count_);
        dropBytes();
    }
    free = frame::kReceiveBufferSize - count_;
    return buffer_.data() + count_;
}

void FrameReader::dropFront(int count)
{
    count = std::min(count, count_);
    std::memmove(buffer_.data(), buffer_.data() + count, static_cast<std::size_t>(count_ - count));
    count_ -= count;
    before_ = std::max(0, before_ - count);
}

bool FrameReader::skipToFrameStart(Judge& judge)
{
    // A frame begins with its station and the frame kind, a gateway's text with "CCI".
    const auto canBegin = [this](int at) {
        const int left = count_ - at;
        if (left < 2)
            return true;
        if (buffer_[at + 1] == frame::kFrameKind)
            return true;
        return buffer_[at] == 'C' && buffer_[at + 1] == 'C' && (left < 3 || buffer_[at + 2] == 'I');
    };
    int at = 0;
    while (at < count_ && !canBegin(at))
        ++at;
    if (at == 0)
        return false;
    // Bytes that cannot begin a frame (a stray byte, the rest of a frame passed over): the next
    // frame start behind them is judged, not lost with them.
    judge.note("got garbage. %1 chars. refpoint1.", at);
    judge.garbage(at);
    dropFront(at);
    return true;
}

void FrameReader::judge(Judge& judge)
{
    while (count_ > 0) {
        if (skip_ > 0) {
            const int n = std::min(skip_, count_);
            dropFront(n);
            skip_ -= n;
            continue;
        }
        if (skipToFrameStart(judge)) {
            skipped_ = true;
            continue;
        }
        const bool framed = count_ >= 2 && buffer_[1] == frame::kFrameKind;
        const int most = framed && count_ >= 4 ? judge.longestAwaited(buffer_[3]) : frame::kMaxMessage;
        if (most < 0 || (framed && count_ >= 4 && judge.awaitingAnswer() && buffer_[3] != frame::kRejectType &&
                         (buffer_[2] < 2 || buffer_[2] > most))) {
            // No request under way, owed or lately asked has this type, or (while an answer is
            // awaited) none of them this length: not a frame start (a byte broken or lost on the
            // way), and waiting for its length would swallow what follows.
            judge.note("got garbage. %1 chars. refpoint8.", 1);
            judge.garbage(1);
            dropFront(1);
            skipped_ = true;
            continue;
        }
        // A byte that can begin the request's answer begins it (not one that came before its send);
        // a whole frame judged another's takes that back.
        if (!frontBefore())
            judge.answerMayBegin(count_ >= 4 && framed ? buffer_[3] : -1);
        if (count_ < 3)
            return;
        if (framed && count_ > 3 && buffer_[3] == frame::kRejectType) {
            const int length = buffer_[2] + frame::kOverhead;
            // Every refusal is alike: it names nothing.
            const std::uint8_t refusal[4] = {0, frame::kFrameKind, 2, frame::kRejectType};
            const bool before = frontBefore();
            if (!skipped_) {
                // At the front of what came: the rest of the refusal is not awaited, and what
                // comes of it is passed over.
                judge.note("unit says: bad request. ", -1);
                const int have = std::min(length, count_);
                dropFront(have);
                skip_ = length - have;
                judge.takeFrame(refusal, 4, before);
                continue;
            }
            // Found behind bytes passed over, it may be the inside of another frame (a block's
            // data): only a whole refusal with its CRC is one.
            if (count_ < length)
                return;
            if (length >= 2 + frame::kOverhead && frame::checkCrc(length, buffer_.data()) >= 0) {
                judge.note("unit says: bad request. ", -1);
                dropFront(length);
                skipped_ = false;
                judge.takeFrame(refusal, 4, before);
            } else {
                judge.note("got garbage. %1 chars. refpoint7.", 1);
                judge.garbage(1);
                dropFront(1);
            }
            continue;
        }
        if (!framed)
            // A gateway's texts carry no length or end mark: the whole text is judged once the
            // line has been quiet for the character timer's tick.
            return;
        const int expected = buffer_[2] + frame::kOverhead;
        if (count_ < expected)
            return;
        const bool before = frontBefore();
        if (frame::checkCrc(expected, buffer_.data()) < 0) {
            // Broken on the way, or line noise that only looked like a frame's start: a whole frame
            // may begin inside it (the answer behind the noise), so only its first byte goes.
            judge.note("got garbage. %1 chars. refpoint2.", expected);
            const std::uint8_t type = buffer_[3];
            dropFront(1);
            skipped_ = true;
            judge.garbage(1);
            judge.judgeDamaged(type, before);
            continue;
        }
        // One frame from the front; what follows it stays for the next judgement. It leaves the
        // buffer first: taking it may start the next request, which starts a buffer of its own.
        std::array<std::uint8_t, frame::kMaxFrame> taken{};
        std::memcpy(taken.data(), buffer_.data(), static_cast<std::size_t>(expected));
        dropFront(expected);
        skipped_ = false;
        judge.takeFrame(taken.data(), expected, before);
    }
}

bool FrameReader::takeGatewayText(QByteArray& text)
{
    if (count_ < 3 || frame::judge(buffer_.data(), count_) != frame::Verdict::Gateway)
        return false;
    text = QByteArray(reinterpret_cast<const char*>(buffer_.data()) + 3, count_ - 3);
    dropBytes();
    return true;
}
