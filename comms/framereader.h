#pragma once

#include "frame.h"

#include <QByteArray>
#include <QtGlobal>
#include <array>
#include <cstdint>

// Cuts what the line brings into the unit's frames, its refusals and a gateway's texts. Whose a
// frame is, and which lengths and types may come, is the frame engine's to say (Judge): the reader
// only finds where each frame begins and ends, so that a stray or broken byte does not swallow the
// frames behind it, and tells of each whether its first byte came before the last send (sent()).
class FrameReader {
public:
    // What the reader asks of, and hands to, the one judging the frames.
    class Judge {
    public:
        // The longest message an answer of this type may have (-1: no such answer may come).
        virtual int longestAwaited(std::uint8_t type) const = 0;
        // An answer is awaited: a length no awaited answer has is not a frame start.
        virtual bool awaitingAnswer() const = 0;
        // A byte that can begin an answer came (type -1: its type has not come yet).
        virtual void answerMayBegin(int type) = 0;
        // A whole frame with a good CRC (a refusal: its first four bytes), and a frame whose CRC
        // failed; before: its first byte came before the last send.
        virtual void takeFrame(const std::uint8_t* bytes, int length, bool before) = 0;
        virtual void judgeDamaged(std::uint8_t type, bool before) = 0;
        // A line for the link's log.
        virtual void note(const char* line, qint64 number) = 0;
        // Bytes that make no frame were passed over.
        virtual void garbage(int count) { (void)count; }

    protected:
        ~Judge() = default;
    };

    // Forgets the bytes gathered so far.
    void clear()
    {
        dropGathered();
        skip_ = 0;
    }
    // Forgets the bytes gathered, but not the rest of a refusal still to be passed over.
    void dropGathered()
    {
        dropBytes();
        skipped_ = false;
    }
    // Forgets the bytes gathered only (an answer begun that is given up).
    void dropBytes() { count_ = before_ = 0; }
    // A request was sent: what has gathered came before it.
    void sent() { before_ = count_; }
    // The frame begun at the front came before the last send.
    bool frontBefore() const { return before_ > 0; }
    // The rest of a frame follows its start without a pause: after a quiet tick, it is not coming.
    void lineQuiet() { skip_ = 0; }
    int count() const { return count_; }
    // The length of the frame begun at the front, once its length byte has come (0: not yet).
    int frameLength() const { return count_ >= 3 ? buffer_[2] + frame::kOverhead : 0; }
    // Room for what the port holds: where to put it and how much fits (a buffer full of what no
    // frame is this long is dropped first).
    std::uint8_t* room(int& free, Judge& judge);
    void added(int count) { count_ += count; }
    // Judges what has gathered: every whole frame, refusal and stray byte at the front.
    void judge(Judge& judge);
    // A gateway's text (after "CCI") gathered whole; false when what gathered is none.
    bool takeGatewayText(QByteArray& text);

private:
    bool skipToFrameStart(Judge& judge);
    void dropFront(int count);

    std::array<std::uint8_t, frame::kReceiveBufferSize> buffer_{};
    int count_ = 0;
    // Bytes still to come of a frame already judged (a refusal's rest).
    int skip_ = 0;
    // Bytes were passed over to reach the frame start at the front: a refusal found there is taken
    // only whole, with its CRC.
    bool skipped_ = false;
    // The first bytes gathered that came before the last send.
    int before_ = 0;
};
