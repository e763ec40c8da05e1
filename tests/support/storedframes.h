#pragma once

#include <gtest/gtest.h>
#include <QByteArray>
#include <QList>

// Reading a log or event memory as the unit stores it, for the tests that check what the
// emulated unit holds.
namespace storedframes {

// Unescaped bytes (after the start byte) of a whole frame: a log frame's length byte counts its
// id, itself and its payload, and the CRC follows; an event frame is seven bytes and the CRC.
inline int logFrameSize(const QByteArray& head)
{
    return head.size() < 2 ? -1 : static_cast<quint8>(head[1]) + 2;
}
inline int eventFrameSize(const QByteArray&)
{
    return 9;
}

// The stored frames of a memory, each unescaped and without its start byte. 0xDE 0xAD is an
// escaped 0xDE only inside a frame: after a whole frame a 0xDE starts the next one, whose first
// byte may be 0xAD (an event's time token has it at second 45 of minutes 2, 6, 10 ...).
inline QList<QByteArray> unescapedFrames(const QByteArray& memory, int (*frameSize)(const QByteArray&))
{
    QList<QByteArray> frames;
    bool inFrame = false;
    for (int i = 0; i < memory.size(); ++i) {
        const auto b = static_cast<quint8>(memory[i]);
        if (inFrame && b == 0xDE && i + 1 < memory.size() && static_cast<quint8>(memory[i + 1]) == 0xAD) {
            frames.last().append(static_cast<char>(0xDE));
            ++i;
        } else if (b == 0xDE) {
            frames.append(QByteArray());
            inFrame = true;
            continue;
        } else if (inFrame) {
            frames.last().append(static_cast<char>(b));
        } else if (b != 0xFF) {  // the erased part of a memory not yet written full
            ADD_FAILURE() << "byte " << int(b) << " at " << i << " lies between frames";
            continue;
        }
        const int size = frameSize(frames.last());
        if (size >= 0 && frames.last().size() >= size)
            inFrame = false;
    }
    return frames;
}

}  // namespace storedframes
