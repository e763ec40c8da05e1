// The frame engine's receive path and its rules of identity, in simulated time: requests of the
// unit's types, bytes arriving in pieces of any size (whole answers framed for the request, broken
// ones, repeats, noise), time passing and cancels, in the order the input gives. Nothing is read
// past a buffer, an answer taken is of the request's type, every request ends within its own time,
// two sends of one request never go within 100 ms, and the engine never closes a connection that is
// up: it keeps it.
#include "commstatus.h"
#include "frame.h"
#include "frameengine.h"

#include <QByteArray>
#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>

namespace {

class Clock : public FrameClock {
public:
    std::int64_t now = 0;
    std::int64_t due = -1;
    std::int64_t nowNs() const override { return now; }
    void setAlarm(std::int64_t dueNs) override { due = dueNs == std::numeric_limits<std::int64_t>::max() ? -1 : dueNs; }
};

class Port : public FramePort {
public:
    bool sentPending = false;
    bool open = true;
    QByteArray in;
    // Called with each frame the engine hands over.
    std::function<void()> sent;
    bool isOpen() const override { return open; }
    void close() override
    {
        // The link is kept: the engine gives up only a connection still being made.
        if (open)
            std::abort();
        in.clear();
    }
    void armOutSent() override { sentPending = true; }
    bool putBlock(const std::uint8_t*, int) override
    {
        if (sent)
            sent();
        return true;
    }
    int getBlock(std::uint8_t* data, int length) override
    {
        const int n = std::min<int>(length, static_cast<int>(in.size()));
        std::memcpy(data, in.constData(), static_cast<std::size_t>(n));
        in.remove(0, n);
        return n;
    }
    int inCount() const override { return static_cast<int>(in.size()); }
    void flushIn() override { in.clear(); }
    void flushOut() override {}
    CommLog& log() override { return log_; }

private:
    CommLog log_;
};

// Request types and their message lengths, as the unit's messages have them.
constexpr std::array<std::pair<std::uint8_t, int>, 12> kRequests{{{0x01, 4},
                                                                  {0x04, 8},
                                                                  {0x08, 2},
                                                                  {0x0A, 2},
                                                                  {0x0E, 2},
                                                                  {0x14, 4},
                                                                  {0x18, 9},
                                                                  {0x28, 7},
                                                                  {0x2E, 207},
                                                                  {0x32, 43},
                                                                  {0x3C, 2},
                                                                  {0x3E, 230}}};

struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    bool done() const { return at >= size; }
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Input input{data, size};
    auto owned = std::make_unique<Clock>();
    Clock& clock = *owned;
    Port port;
    FrameEngine engine(port, std::move(owned));
    FrameSettings settings;
    const std::uint8_t link = input.byte();
    settings.lineByteNs = link & 1 ? 11 * 1'000'000'000LL / 9600 : 0;
    engine.setSettings(settings);
    engine.reopen = [&port] {
        port.open = true;
        return true;
    };
    // No two sends of one request within 100 ms.
    bool firstSendDue = false;
    std::int64_t lastSendNs = -1;
    port.sent = [&] {
        if (firstSendDue)
            firstSendDue = false;
        else if (lastSendNs >= 0 && clock.now - lastSendNs < 100'000'000)
            std::abort();
        lastSendNs = clock.now;
    };
    std::uint8_t type = 0;
    std::array<std::uint8_t, frame::kMaxMessage> message{};
    const auto run = [&](std::int64_t untilNs) {
        while (true) {
            if (port.sentPending) {
                port.sentPending = false;
                engine.portSent();
                continue;
            }
            if (clock.due < 0 || clock.due > untilNs)
                break;
            clock.now = std::max(clock.now, clock.due);
            clock.due = -1;
            engine.alarm();
        }
        clock.now = std::max(clock.now, untilNs);
    };
    std::int64_t lastArrivalNs = -1;
    const auto arrive = [&](const QByteArray& bytes) {
        lastArrivalNs = clock.now;
        port.in.append(bytes);
        engine.portBytesAvailable();
    };
    const auto check = [&] {
        // A request that ended with the unit's answer took one of its own type.
        if (!engine.busy() && engine.result() == commstatus::kSuccess && engine.replyLength() >= 2 && type != 0 &&
            engine.reply()[1] != static_cast<std::uint8_t>(type + 1))
            std::abort();
        // No request outlives its own time, but for an answer still coming in (each chunk gives
        // the rest the back-off and the slowest server's time for a whole frame).
        if (engine.busy() && clock.now > engine.requestEndNs() &&
            (lastArrivalNs < 0 || clock.now - lastArrivalNs > 3'000'000'000LL))
            std::abort();
    };
    while (!input.done()) {
        switch (input.byte() % 6) {
        case 0:
            if (!engine.busy()) {
                const auto& r = kRequests[input.byte() % kRequests.size()];
                type = r.first;
                message.fill(0);
                message[0] = static_cast<std::uint8_t>(r.second);
                message[1] = r.first;
                for (int i = 2; i < std::min(r.second, 8); ++i)
                    message[static_cast<std::size_t>(i)] = input.byte();
                firstSendDue = true;
                lastSendNs = -1;
                engine.submit(message.data(), r.second, false);
            }
            break;
        case 1: {
            // Noise, or a piece of anything.
            const int n = input.byte() % 32 + 1;
            QByteArray bytes;
            for (int i = 0; i < n && !input.done(); ++i)
                bytes.append(static_cast<char>(input.byte()));
            arrive(bytes);
            break;
        }
        case 2: {
            // A whole answer to the request's type (or another's), named as the request or not,
            // in pieces; sometimes a byte broken or lost on the way.
            const std::uint8_t answerType = input.byte() & 1 ? static_cast<std::uint8_t>(type + 1) : input.byte();
            const int payload = input.byte() % 24;
            std::array<std::uint8_t, frame::kMaxMessage> answer{};
            answer[0] = static_cast<std::uint8_t>(payload + 2);
            answer[1] = answerType;
            for (int i = 0; i < payload; ++i)
                answer[static_cast<std::size_t>(i + 2)] =
                    i < 6 && input.byte() & 1 ? message[static_cast<std::size_t>(i + 2)] : input.byte();
            std::array<std::uint8_t, frame::kFrameBufferSize> framed{};
            const int length = frame::build(0x01, answer.data(), payload + 2, framed.data());
            QByteArray bytes(reinterpret_cast<const char*>(framed.data()), length);
            const std::uint8_t fault = input.byte();
            if (fault % 7 == 0)
                bytes[fault % length] = static_cast<char>(input.byte());
            else if (fault % 7 == 1)
                bytes.remove(fault % length, 1);
            const int piece = input.byte() % 8 + 1;
            for (int i = 0; i < bytes.size(); i += piece)
                arrive(bytes.mid(i, piece));
            if (fault % 7 == 2)
                arrive(bytes);
            break;
        }
        case 3:
            run(clock.now + static_cast<std::int64_t>(input.byte()) * 20'000'000);
            break;
        case 4:
            if (input.byte() % 4 == 0) {
                engine.cancel();
            } else if (input.byte() % 4 == 0) {
                // The link drops under the engine.
                port.open = false;
                port.in.clear();
                engine.portClosed();
            }
            break;
        default:
            run(clock.now);
            break;
        }
        check();
    }
    // Every request ends in its time.
    run(clock.now + 60'000'000'000LL);
    if (engine.busy())
        std::abort();
    check();
    return 0;
}
