// The frame engine in simulated time, where it meets the world: requests of the unit's types, bytes
// arriving in pieces of any size (whole answers framed for the request or another, broken ones,
// repeats, noise), time passing, the host held up now and then, cancels and dropped connections, in
// the order the input gives. The input's first byte chooses a serial line or TCP, and a wild line or
// a clean one: on a clean line a unit answers every send, in order, a time later, and nothing else
// comes. Checked as properties (each failure aborts):
// - no byte received before a request's first send is part of the answer it takes;
// - no answer that does not fit its request is taken (an entry's index 0 only once the engine has
//   found that the unit leaves it out);
// - no write ends 0 while an earlier write of its kind could still owe its confirmation;
// - on a clean line no request the unit answered within its time ends other than 0;
// - two sends of one request go at least the back-off apart;
// - every request ends within its own time (the host's held time not counted), the engine never
//   closes a connection that is up, and nothing is read past a buffer.
#include "commstatus.h"
#include "frame.h"
#include "frameengine.h"
#include "unitrequests.h"

#include <QByteArray>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <map>

namespace {

constexpr std::int64_t kMs = 1'000'000;

// A property does not hold: said, for the finding's log, and the run stops.
[[noreturn]] void broken(const char* property)
{
    std::fprintf(stderr, "engine property broken: %s\n", property);
    std::abort();
}
constexpr std::uint8_t kStation = 0x01;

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
    std::function<void(const std::uint8_t*, int)> sent;
    bool isOpen() const override { return open; }
    void close() override
    {
        // The link is kept: the engine gives up only a connection still being made.
        if (open)
            broken("a connection that is up was closed");
        in.clear();
    }
    void armOutSent() override { sentPending = true; }
    bool putBlock(const std::uint8_t* data, int length) override
    {
        if (sent)
            sent(data, length);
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
constexpr std::array<std::pair<std::uint8_t, int>, 13> kRequests{{{0x01, 4},
                                                                  {0x04, 8},
                                                                  {0x08, 2},
                                                                  {0x0A, 2},
                                                                  {0x0E, 2},
                                                                  {0x14, 4},
                                                                  {0x18, 9},
                                                                  {0x24, 3},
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

// What a unit answers to a message: its type plus one, what it repeats of the request, and a
// payload of the input's (the longest the type may have at most).
QByteArray answerTo(const QByteArray& message, Input& input)
{
    const frame::Identity id =
        frame::identityOf(reinterpret_cast<const std::uint8_t*>(message.constData()), int(message.size()));
    const int known = frame::answerFrameBytes(id.requestType);
    const int most = (known > 0 ? known : 2 + frame::kOverhead) - frame::kOverhead;
    QByteArray answer(1, char(0));
    answer.append(char(id.answerType));
    answer.append(reinterpret_cast<const char*>(id.echo.data()), id.echoLength);
    const int payload = std::max(0, std::min(most - int(answer.size()), int(input.byte() % 24)));
    for (int i = 0; i < payload; ++i)
        answer.append(char(input.byte() & 1 ? 0 : input.byte()));
    answer[0] = char(answer.size());
    return answer;
}

QByteArray framed(const QByteArray& message)
{
    std::array<std::uint8_t, frame::kFrameBufferSize> out{};
    const int n = frame::build(kStation, reinterpret_cast<const std::uint8_t*>(message.constData()),
                               int(message.size()), out.data());
    return QByteArray(reinterpret_cast<const char*>(out.data()), n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Input input{data, size};
    auto owned = std::make_unique<Clock>();
    Clock& clock = *owned;
    Port port;
    FrameEngine engine(port, std::move(owned));
    FrameSettings settings;
    const std::uint8_t mode = input.byte();
    const bool clean = mode & 2;
    settings.lineByteNs = mode & 1 ? 11 * 1'000'000'000LL / 9600 : 0;
    engine.setSettings(settings);
    const std::int64_t backoffNs = settings.backoffTicks * FrameEngine::kTickNs;
    engine.reopen = [&port] {
        port.open = true;
        return true;
    };

    // Every byte handed to the engine, with when it came.
    std::vector<std::pair<std::int64_t, std::uint8_t>> wire;
    // The request under way: its message, when its sends went (and how much had come by its
    // first), whether an answer of the clean unit's to one of them has reached the engine.
    QByteArray message;
    std::vector<std::int64_t> sendsAt;
    std::size_t wireAtSend = 0;
    bool answeredInTime = false;
    // Answer types of writes whose confirmation carries nothing but its type that ended without it,
    // and when they were sent first: their confirmation may still come, until an answer of another
    // type proves it past.
    std::map<std::uint8_t, std::size_t> owedWrites;

    // The clean unit's answers on their way (when, the bytes, whether the request sent now asked).
    struct Due {
        std::int64_t at;
        QByteArray bytes;
        std::uint64_t request;
    };
    std::deque<Due> line;
    std::uint64_t requestNumber = 0;
    std::int64_t lineFreeNs = 0;
    port.sent = [&](const std::uint8_t*, int) {
        if (!sendsAt.empty() && clock.now - sendsAt.back() < backoffNs)
            broken("two sends of one request within the back-off");
        if (sendsAt.empty())
            wireAtSend = wire.size();
        sendsAt.push_back(clock.now);
        if (clean) {
            const std::int64_t at = std::max(lineFreeNs, clock.now + std::int64_t(input.byte()) * 10 * kMs);
            lineFreeNs = at;
            line.push_back({at, framed(answerTo(message, input)), requestNumber});
        }
    };
    // The host held up until this time: what comes meanwhile waits unreported, no alarm runs. How
    // long it was held since the last byte came.
    std::int64_t heldUntil = -1;
    std::int64_t heldSinceByteNs = 0;
    QByteArray unreported;
    const auto hand = [&](const QByteArray& bytes) {
        if (bytes.isEmpty())
            return;
        for (char b : bytes) {
            wire.emplace_back(clock.now, std::uint8_t(b));
            // A frame of another type than a write's owed confirmation (an answer only a later
            // request could have, as the unit answers in order) proves that confirmation past.
            const std::size_t n = wire.size();
            if (n >= 3 && wire[n - 3].second == frame::kFrameKind && wire[n - 1].second != frame::kRejectType)
                for (auto it = owedWrites.begin(); it != owedWrites.end();)
                    it = it->first != wire[n - 1].second ? owedWrites.erase(it) : std::next(it);
        }
        heldSinceByteNs = std::max<std::int64_t>(0, heldUntil - clock.now);
        if (clock.now < heldUntil) {
            unreported.append(bytes);
            return;
        }
        port.in.append(bytes);
        engine.portBytesAvailable();
    };
    const auto step = [&](std::int64_t untilNs) {
        while (true) {
            if (port.sentPending) {
                port.sentPending = false;
                engine.portSent();
                continue;
            }
            std::int64_t next = std::numeric_limits<std::int64_t>::max();
            if (clock.due >= 0)
                next = std::max(clock.due, heldUntil);
            if (!line.empty())
                next = std::min(next, line.front().at);
            if (heldUntil > clock.now && !unreported.isEmpty())
                next = std::min(next, heldUntil);
            if (next > untilNs)
                break;
            clock.now = std::max(clock.now, next);
            if (!line.empty() && line.front().at <= clock.now) {
                const Due d = line.front();
                line.pop_front();
                if (d.request == requestNumber && engine.busy() && clock.now < engine.requestEndNs())
                    answeredInTime = true;
                hand(d.bytes);
                continue;
            }
            if (clock.now >= heldUntil && !unreported.isEmpty()) {
                port.in.append(std::exchange(unreported, {}));
                engine.portBytesAvailable();
                continue;
            }
            if (clock.due >= 0 && clock.due <= clock.now && clock.now >= heldUntil) {
                clock.due = -1;
                engine.alarm();
            }
        }
        clock.now = std::max(clock.now, untilNs);
    };

    // A request has ended: what it took is checked against what came, and when.
    const auto ended = [&] {
        if (message.isEmpty())
            return;
        const int status = engine.result();
        const auto type = std::uint8_t(message[1]);
        const bool write = !unitrequests::onlyReads(type);
        const auto answerType = std::uint8_t(type + 1);
        if (status == commstatus::kSuccess) {
            const QByteArray reply(reinterpret_cast<const char*>(engine.reply()), engine.replyLength());
            const QByteArray taken = framed(reply);
            const frame::Identity id =
                frame::identityOf(reinterpret_cast<const std::uint8_t*>(message.constData()), int(message.size()));
            const frame::Belongs b =
                frame::belongs(id, reinterpret_cast<const std::uint8_t*>(taken.constData()), int(taken.size()));
            if (b != frame::Belongs::Its &&
                !(b == frame::Belongs::LeftOut && (type != 0x01 || engine.leavesIndexOut())))
                broken("an answer that does not fit was taken");
            // Its answer came whole after its first send: the frame kind and the message, behind a
            // station byte that came after it.
            bool after = false;
            const QByteArray body = QByteArray(1, char(frame::kFrameKind)) + reply;
            for (std::size_t i = wireAtSend + 1; !after && i + body.size() <= wire.size(); ++i)
                after = std::equal(body.begin(), body.end(), wire.begin() + std::ptrdiff_t(i),
                                   [](char c, const auto& w) { return std::uint8_t(c) == w.second; });
            if (!after)
                broken("an answer begun before the request's first send was taken");
            // No earlier write of its kind still owes its answer: its confirmation came before this
            // one's send, or a refusal (which names nothing) came after it.
            if (write && owedWrites.count(answerType)) {
                bool came = false;
                for (std::size_t i = owedWrites[answerType] + 1; !came && i + 2 < wire.size(); ++i)
                    came = wire[i].second == frame::kFrameKind &&
                           (wire[i + 2].second == frame::kRejectType ||
                            (wire[i + 1].second == 2 && wire[i + 2].second == answerType && i - 1 < wireAtSend));
                if (!came)
                    broken("a write ended 0 while an earlier write of its kind owed its confirmation");
            }
            // Its own answer came: what earlier requests owe will not come.
            owedWrites.clear();
        } else if (status == commstatus::kRejected) {
            owedWrites.clear();
        } else if (clean && answeredInTime && status != commstatus::kCancelled) {
            broken("a request the unit answered in its time on a clean line did not end 0");
        } else if (write && !sendsAt.empty() && status != commstatus::kInvalidResponse &&
                   frame::answerFrameBytes(type) == 2 + frame::kOverhead) {
            // Nothing came since its send: its confirmation is owed.
            if (wire.size() == wireAtSend && !owedWrites.count(answerType))
                owedWrites[answerType] = wireAtSend;
        }
        message.clear();
    };
    const auto check = [&] {
        // No request outlives its own time, but for an answer still coming in (each chunk gives
        // the rest the back-off and the slowest server's time for a whole frame).
        if (engine.busy() && clock.now > engine.requestEndNs() && !wire.empty() &&
            clock.now - wire.back().first - heldSinceByteNs > 3'000'000'000LL && clock.now >= heldUntil)
            broken("a request outlived its time");
        if (!engine.busy())
            ended();
    };

    while (!input.done()) {
        const std::uint8_t op = input.byte() % 7;
        if (clean && (op == 1 || op == 2 || op == 4))
            continue;  // a clean line brings nothing but the unit's answers
        // The host does nothing while it is held.
        if ((op == 0 || op == 4) && clock.now < heldUntil)
            step(heldUntil);
        switch (op) {
        case 0:
            if (!engine.busy()) {
                ended();
                const auto& r = kRequests[input.byte() % kRequests.size()];
                message = QByteArray(r.second, '\0');
                message[0] = char(r.second);
                message[1] = char(r.first);
                for (int i = 2; i < std::min(r.second, 8); ++i)
                    message[i] = char(input.byte() & 3 ? input.byte() : 0);
                sendsAt.clear();
                answeredInTime = false;
                ++requestNumber;
                engine.submit(reinterpret_cast<const std::uint8_t*>(message.constData()), int(message.size()), false);
            }
            break;
        case 1: {
            // Noise, or a piece of anything.
            const int n = input.byte() % 32 + 1;
            QByteArray bytes;
            for (int i = 0; i < n && !input.done(); ++i)
                bytes.append(static_cast<char>(input.byte()));
            hand(bytes);
            break;
        }
        case 2: {
            // A whole answer to the request (or a copy of one, or another's), in pieces; sometimes a
            // byte broken or lost on the way, or the whole of it twice.
            QByteArray answer = message.isEmpty() || input.byte() & 1 ? answerTo(QByteArray::fromHex("0401"), input)
                                                                      : answerTo(message, input);
            if (input.byte() % 3 == 0)
                answer[1] = char(input.byte());
            QByteArray bytes = framed(answer);
            const std::uint8_t fault = input.byte();
            if (fault % 7 == 0)
                bytes[fault % bytes.size()] = static_cast<char>(input.byte());
            else if (fault % 7 == 1)
                bytes.remove(fault % bytes.size(), 1);
            const int piece = input.byte() % 8 + 1;
            for (int i = 0; i < bytes.size(); i += piece)
                hand(bytes.mid(i, piece));
            if (fault % 7 == 2)
                hand(bytes);
            break;
        }
        case 3:
            step(clock.now + static_cast<std::int64_t>(input.byte()) * 20 * kMs);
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
        case 5:
            // The host is held 0.3-3 s (a loaded machine, a stopped program).
            {
                const std::int64_t until = clock.now + (300 + std::int64_t(input.byte()) * 11) * kMs;
                heldSinceByteNs += std::max<std::int64_t>(0, until - std::max(heldUntil, clock.now));
                heldUntil = std::max(heldUntil, until);
            }
            break;
        default:
            step(clock.now);
            break;
        }
        check();
    }
    // Every request ends in its time.
    step(std::max(clock.now, heldUntil) + 60'000'000'000LL);
    if (engine.busy())
        broken("a request never ended");
    check();
    return 0;
}
