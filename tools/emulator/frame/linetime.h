// What the emulator's links and its pacing serial server share about the line: the frame kind
// byte and the time one byte takes at a baud rate (start bit, eight data bits, stop bit).
#pragma once

#include <chrono>
#include <cstdint>

namespace linetime {

constexpr std::uint8_t kFrameKind = 0x12;

// No time at all for a rate of zero or less: an unpaced line.
inline std::chrono::steady_clock::duration byteTime(int baud)
{
    if (baud <= 0)
        return std::chrono::steady_clock::duration::zero();
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(10.0 / baud));
}

}  // namespace linetime
