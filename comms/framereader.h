#pragma once

#include "frame.h"

#include <QByteArray>
#include <array>
#include <cstdint>

// Cuts what the line brings into the unit's frames, its refusals and a gateway's texts. Whose a
// frame is, is the frame engine's to say: the reader only finds where each frame begins and ends,
// so that a stray or broken byte does not swallow the frames behind it, and hands them over one
// piece at a time.
class FrameReader {
public:
    // What may come, as the engine tells it before a piece is cut: whether an answer is awaited,
    // and the longest message of each answer type that may come (-1: none of that type).
    struct Awaited {
        bool answer = false;
        std::array<std::int16_t, 256> longest{};
    };
    // One piece of what came.
    struct Piece {
        enum class Kind {
            Frame,    // a whole frame, its check right (a refusal: as its first four bytes, all alike)
            Damaged,  // a frame of the expected length whose check failed (its type: bytes[3])
            Garbage,  // bytes that make no frame, passed over
            Begins,   // a byte that can begin an answer (its type: type, -1 not come yet)
        };
        Kind kind = Kind::Garbage;
        std::array<std::uint8_t, frame::kMaxFrame> bytes{};
        int length = 0;  // Frame, Damaged: its bytes; Garbage: how many
        int type = -1;
        // The link log's line for it (null: none), with its number (-1: none).
        const char* note = nullptr;
        int number = -1;
    };

    // Forgets the bytes gathered so far.
    void clear() { dropBytes(); }
    // Forgets the bytes gathered only (an answer begun that is given up).
    void dropBytes()
    {
        count_ = 0;
        begunTold_ = false;
    }
    int count() const { return count_; }
    // The length of the frame begun at the front, once its length byte has come (0: not yet).
    int frameLength() const { return count_ >= 3 ? buffer_[2] + frame::kOverhead : 0; }
    // The type of the frame begun at the front (-1: none, or not come yet).
    int frontType() const { return count_ >= 4 && buffer_[1] == frame::kFrameKind ? buffer_[3] : -1; }
    // Room for what the port holds: where to put it and how much fits. A buffer full of what no
    // frame is this long is dropped first: dropped tells how many bytes.
    std::uint8_t* room(int& free, int& dropped);
    void added(int count) { count_ += count; }
    // The next piece of what has gathered; false when nothing more can be cut until more comes.
    bool next(const Awaited& awaited, Piece& piece);
    // A gateway's text (after "CCI") gathered whole; false when what gathered is none.
    bool takeGatewayText(QByteArray& text);

private:
    void dropFront(int count);
    bool garbage(Piece& piece, int count, const char* note);

    std::array<std::uint8_t, frame::kReceiveBufferSize> buffer_{};
    int count_ = 0;
    // A byte that can begin an answer was told for the front.
    bool begunTold_ = false;
};
