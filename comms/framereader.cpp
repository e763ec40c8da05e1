#include "framereader.h"

#include <algorithm>
#include <cstring>

std::uint8_t* FrameReader::room(int& free, int& dropped)
{
    dropped = 0;
    if (count_ >= frame::kReceiveBufferSize) {
        // Nothing the unit sends is this long: drop it and let the time-out decide.
        dropped = count_;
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
    begunTold_ = false;
}

bool FrameReader::garbage(Piece& piece, int count, const char* note)
{
    piece.kind = Piece::Kind::Garbage;
    piece.length = count;
    piece.note = note;
    piece.number = count;
    dropFront(count);
    return true;
}

bool FrameReader::next(const Awaited& awaited, Piece& piece)
{
    piece.note = nullptr;
    piece.number = -1;
    piece.type = -1;
    while (count_ > 0) {
        // A frame begins with its station and the frame kind, a gateway's text with "CCI". Bytes
        // that cannot begin one (a stray byte, the rest of a frame passed over) go; the next frame
        // start behind them is judged, not lost with them.
        const auto canBegin = [this](int at) {
            const int left = count_ - at;
            if (left < 2 || buffer_[at + 1] == frame::kFrameKind)
                return true;
            return buffer_[at] == 'C' && buffer_[at + 1] == 'C' && (left < 3 || buffer_[at + 2] == 'I');
        };
        int at = 0;
        while (at < count_ && !canBegin(at))
            ++at;
        if (at > 0)
            return garbage(piece, at, "got garbage. %1 chars. refpoint1.");
        const bool framed = count_ >= 2 && buffer_[1] == frame::kFrameKind;
        const bool typed = framed && count_ >= 4;
        const bool refusal = typed && buffer_[3] == frame::kRejectType;
        const int most = typed ? awaited.longest[buffer_[3]] : frame::kMaxMessage;
        // No request under way, owed or lately answered has this type, or (while an answer is
        // awaited) none of them this length; a refusal is the unit's two-byte message: not a frame
        // start (a byte broken or lost on the way), and waiting for its length would swallow what
        // follows.
        if (most < 0 || (refusal && buffer_[2] != 2) ||
            (typed && !refusal && awaited.answer && (buffer_[2] < 2 || buffer_[2] > most)))
            return garbage(piece, 1, "got garbage. %1 chars. refpoint8.");
        if (!begunTold_) {
            begunTold_ = true;
            piece.kind = Piece::Kind::Begins;
            piece.type = typed ? buffer_[3] : -1;
            return true;
        }
        if (count_ < 3)
            return false;
        if (!framed)
            // A gateway's texts carry no length or end mark: the whole text is judged once the
            // line has been quiet for the character timer's tick.
            return false;
        // A refusal, like every frame, is one only whole with its check: its head alone may be
        // another answer's cut short with a stray byte behind.
        const int expected = buffer_[2] + frame::kOverhead;
        if (count_ < expected)
            return false;
        if (frame::checkCrc(expected, buffer_.data()) < 0) {
            // Broken on the way, or line noise that only looked like a frame's start: a whole frame
            // may begin inside it (the answer behind the noise), so only its first byte goes.
            piece.kind = Piece::Kind::Damaged;
            piece.type = buffer_[3];
            piece.length = 1;
            piece.note = "got garbage. %1 chars. refpoint2.";
            piece.number = expected;
            dropFront(1);
            return true;
        }
        if (refusal) {
            // Every refusal is alike: it names nothing.
            static constexpr std::uint8_t kRefusal[4] = {0, frame::kFrameKind, 2, frame::kRejectType};
            dropFront(expected);
            piece.kind = Piece::Kind::Frame;
            std::memcpy(piece.bytes.data(), kRefusal, sizeof kRefusal);
            piece.length = 4;
            piece.note = "unit says: bad request. ";
            return true;
        }
        // One frame from the front; what follows it stays for the next piece.
        piece.kind = Piece::Kind::Frame;
        std::memcpy(piece.bytes.data(), buffer_.data(), static_cast<std::size_t>(expected));
        piece.length = expected;
        dropFront(expected);
        return true;
    }
    return false;
}

bool FrameReader::takeGatewayText(QByteArray& text)
{
    if (count_ < 3 || frame::judge(buffer_.data(), count_) != frame::Verdict::Gateway)
        return false;
    text = QByteArray(reinterpret_cast<const char*>(buffer_.data()) + 3, count_ - 3);
    dropBytes();
    return true;
}
