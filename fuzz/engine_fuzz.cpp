// The frame engine in simulated time against a simulated unit and the link to it, judged by the
// unit's own truth. The input's first byte chooses a serial line or TCP and a world:
// - clean: every send reaches the unit and every answer comes, in order, a steady time later;
// - lossy: answers late at random (in order), requests and answers lost, answers cut short, bytes of
//   noise, cancels, dropped connections;
// - copying: answers late at random and copied by the link (once each, up to 3 s behind), nothing lost;
// - wild: all of it.
// The host is held now and then in every world. Checked (each failure aborts):
// - every request ends by its own time, whatever bytes come (the host's held time not counted),
//   and nothing is read past a buffer;
// - on a clean line every request ends with the unit's answer to it (0, or 3 refused), sent once;
// - on a lossy line a request that ends 0 carries the unit's answer to one of its own sends (a
//   read: to the same read, the unit's values unchanged since), a refusal ends 3 only where the unit
//   refused it, and a write ends 0 only where the unit carried it out;
// - on a copying line, once the engine has told of a copy or of an answer out of turn, a request
//   that takes another's answer is followed by its word to read again (WM_COMMREPEAT), or the same
//   read takes the unit's answer later (the first copies on a link that has shown none, and what
//   they put out of turn, no link can tell; for a write's confirmation, which carries nothing, the
//   first on a link that has shown no copy of one lately);
// - bytes that forge a frame of the unit's (noise) are no one's proof: what they fit is not judged,
//   nor the take of the unit's answer they may have stood in for.
#include "commstatus.h"
#include "frame.h"
#include "frameengine.h"
#include "unitrequests.h"
#include "winmsg.h"

#include <QByteArray>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace {

constexpr std::int64_t kMs = 1'000'000;
constexpr std::uint8_t kStation = 0x01;

// KVT_TRACE set: the run is told on stderr, beside the engine's own trace.
const bool kTrace = std::getenv("KVT_TRACE") != nullptr;

[[noreturn]] void broken(const char* property)
{
    std::fprintf(stderr, "engine property broken: %s\n", property);
    std::abort();
}

struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    bool done() const { return at >= size; }
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
};

class Clock : public FrameClock {
public:
    std::int64_t now = 0;
    std::int64_t due = -1;
    std::int64_t nowNs() const override { return now; }
    void setAlarm(std::int64_t dueNs) override { due = dueNs == std::numeric_limits<std::int64_t>::max() ? -1 : dueNs; }
};

QByteArray framed(const QByteArray& message)
{
    std::array<std::uint8_t, frame::kFrameBufferSize> out{};
    const int n = frame::build(kStation, reinterpret_cast<const std::uint8_t*>(message.constData()),
                               int(message.size()), out.data());
    return QByteArray(reinterpret_cast<const char*>(out.data()), n);
}

QByteArray le16(int v)
{
    return QByteArray(1, char(v & 0xFF)) + QByteArray(1, char((v >> 8) & 0xFF));
}

// The unit: its entries, and what it answers each message it takes. Writes to entries 6 and up are
// refused.
struct Unit {
    std::map<int, int> values;
    bool leavesIndexOut = false;
    int value(int index) const
    {
        const auto it = values.find(index);
        return it == values.end() ? index * 3 + 1 : it->second;
    }
    // The answer message, and whether a write was carried out.
    QByteArray answer(const QByteArray& m, bool& carried)
    {
        carried = false;
        const auto type = std::uint8_t(m[1]);
        const auto index = [&m](int at) { return std::uint8_t(m[at]) | (std::uint8_t(m[at + 1]) << 8); };
        switch (type) {
        case 0x01:
            return QByteArray::fromHex("0602") + (leavesIndexOut ? le16(0) : m.mid(2, 2)) + le16(value(index(2)));
        case 0x04:
            if (index(2) >= 6)
                return QByteArray::fromHex("02FF");
            values[index(2)] = index(4);
            carried = true;
            return QByteArray::fromHex("0205");
        case 0x32: {
            const int count = std::uint8_t(m[2]);
            QByteArray a = QByteArray(1, char(3 + 2 * count)) + char(0x33) + char(count);
            for (int k = 0; k < count; ++k)
                a += le16(value(index(3 + 2 * k)));
            return a;
        }
        case 0x28: {
            const int count = std::uint8_t(m[6]);
            QByteArray a = QByteArray(1, char(7 + count)) + char(0x29) + m.mid(2, 5);
            for (int k = 0; k < count; ++k)
                a += char(std::uint8_t(m[2]) + k);
            return a;
        }
        case 0x24:
            return QByteArray(1, char(24)) + char(0x25) + m.mid(2, 1) + QByteArray(21, char(0x40 + m[2]));
        case 0x2E:
            carried = true;
            return QByteArray(1, char(7)) + char(0x2F) + m.mid(2, 5);
        default:
            carried = !unitrequests::onlyReads(type);
            return QByteArray(1, char(2)) + char(type + 1);
        }
    }
};

// A request of the input's: one of the unit's kinds, on a few entries, blocks and logs, so that
// requests alike and answers that fit others' come often.
QByteArray requestOf(Input& in)
{
    const std::uint8_t kind = in.byte() % 9;
    const int index = in.byte() % 8;
    switch (kind) {
    case 0:
    case 1:
        return QByteArray::fromHex("0401") + le16(index);
    case 2:
        return QByteArray::fromHex("0804") + le16(index) + le16(in.byte() % 4) + QByteArray(2, '\0');
    case 3: {
        const int count = 1 + in.byte() % 3;
        QByteArray m = QByteArray::fromHex("2B32") + char(count);
        for (int k = 0; k < 20; ++k)
            m += k < count ? le16(index + k) : le16(0);
        return m;
    }
    case 4:
        return QByteArray::fromHex("0728") + le16(200 * (index % 3)) + QByteArray(2, '\0') + char(20);
    case 5:
        return QByteArray::fromHex("0324") + char(index % 3);
    case 6:
        return QByteArray(1, char(27)) + char(0x2E) + le16(200 * index) + QByteArray(2, '\0') + char(20) +
               QByteArray(20, '\x22');
    case 7:
        return QByteArray::fromHex("023C");
    default:
        return QByteArray::fromHex("020E");
    }
}

enum class World { Clean, Lossy, Copying, Wild };

struct Run {
    Input in;
    World world;
    bool serial;
    Clock* clock;
    Unit unit;
    std::unique_ptr<FrameEngine> engine;

    // The port.
    struct Port : FramePort {
        Run* run = nullptr;
        QByteArray in;
        bool open = true;
        bool sentPending = false;
        CommLog log_;
        bool isOpen() const override { return open; }
        void close() override
        {
            // The link is kept: the engine gives up only a connection still being made.
            if (open)
                broken("a connection that is up was closed");
        }
        void armOutSent() override { sentPending = true; }
        bool putBlock(const std::uint8_t* data, int length) override
        {
            run->sent(QByteArray(reinterpret_cast<const char*>(data), length));
            return true;
        }
        int getBlock(std::uint8_t* data, int length) override
        {
            const int n = std::min<int>(length, int(in.size()));
            std::memcpy(data, in.constData(), std::size_t(n));
            in.remove(0, n);
            return n;
        }
        int inCount() const override { return int(in.size()); }
        void flushIn() override { in.clear(); }
        void flushOut() override {}
        CommLog& log() override { return log_; }
    } port;

    // Bytes on their way to the engine: when, what, and over which connection.
    struct Delivery {
        std::int64_t at;
        QByteArray bytes;
        int connection;
        int request;        // whose answer it carries (-1: noise)
        QByteArray answer;  // that answer's message
    };
    std::vector<Delivery> line;
    std::int64_t streamFreeNs = 0;  // the stream delivers in order
    int connection = 0;
    std::int64_t reopenAt = -1;
    // The host held until then; what came meanwhile waits unreported.
    std::int64_t heldUntil = -1;
    QByteArray unreported;
    // The link's pace: a base time and a spread.
    std::int64_t baseNs = 0;
    std::int64_t spreadNs = 0;

    // The truth: every answer the unit gave, by the message it answered, and whether the request
    // under way's sends reached it, were carried out or refused.
    struct Answered {
        QByteArray message;
        QByteArray answer;
    };
    std::vector<Answered> answered;
    // Which of those (their place: the unit's order, whatever the times its answers take) a
    // carried-out write last changed each entry by.
    std::map<int, std::size_t> changedBy;
    QByteArray noise;  // every byte of noise, to know forged frames
    // What a frame forged whole may have been taken for (the unit's answer of its type), and the
    // answers of requests a forged refusal ended: the unit's own answer then comes out of turn,
    // and a request that takes it is as blameless as the one that took the forgery.
    std::set<std::uint8_t> forgedTypes;
    std::set<QByteArray> forgedAway;
    // The request under way.
    QByteArray message;
    std::int64_t submitted = 0;
    std::int64_t endedAt = 0;
    int repeatsAtEnd = 0;
    int sends = 0;
    bool carried = false;
    bool refused = false;
    std::vector<QByteArray> ownAnswers;
    bool cancelled = false;
    bool indexOutShown = false;
    // The engine has told of a copy or an answer out of turn (the link has shown it copies), and
    // had when the request under way was asked: the first copies on a link that has shown none,
    // and what they put out of turn before one is told, no link can tell.
    bool copyShown = false;
    bool shownAtSubmit = false;
    // A confirmation or a refusal carries nothing that tells whose it is: until the engine has
    // lately seen one come to no request, the copy of one is the request's as far as any link can
    // tell, and so is what it puts out of turn.
    bool bareShownAtSubmit = false;
    // Requests that took another's answer where no link could tell (above): their own answers,
    // and their copies, come out of turn, and a request that takes one of them in turn is no more
    // to blame, nor what it puts out of turn.
    int requestNo = 0;
    std::set<int> displaced;
    struct Handed {
        std::int64_t at;
        int request;
        QByteArray answer;
    };
    std::vector<Handed> handed;
    // Requests that took another's answer on a copying line: their message and the count of
    // repeats told when they ended. Read again with its own answer since, a read's is made good.
    int repeatsTold = 0;
    struct WrongTake {
        QByteArray message;
        int repeats;
        bool madeGood;
    };
    std::vector<WrongTake> wrongTakes;

    bool lossy() const { return world == World::Lossy || world == World::Wild; }
    bool copying() const { return world == World::Copying || world == World::Wild; }

    std::int64_t delay() { return baseNs + (spreadNs > 0 ? std::int64_t(in.byte()) * spreadNs / 255 : 0); }

    // KVT_TRACE: the engine's trace lines since the last told.
    int logged = 0;
    void flushLog()
    {
        if (!kTrace)
            return;
        const QStringList lines = port.log_.text().split(QLatin1Char('\n'));
        for (; logged < lines.size(); ++logged)
            std::fprintf(stderr, "            %s\n", qPrintable(lines[logged]));
    }

    void deliver(std::int64_t at, const QByteArray& bytes, const char* what, const QByteArray& answer = {})
    {
        flushLog();
        at = std::max(at, streamFreeNs);
        if (kTrace)
            std::fprintf(stderr, "%8.3f   link: %s %s at %.3f\n", double(clock->now) / 1e9, what,
                         bytes.toHex().left(24).constData(), double(at) / 1e9);
        streamFreeNs = at;
        line.push_back({at, bytes, connection, answer.isEmpty() ? -1 : requestNo, answer});
    }

    void sent(const QByteArray& frameBytes)
    {
        ++sends;
        if (lossy() && in.byte() % 8 == 0) {
            if (kTrace)
                std::fprintf(stderr, "%8.3f   link: request lost\n", double(clock->now) / 1e9);
            return;  // lost on its way to the unit
        }
        const QByteArray m = frameBytes.mid(2, frameBytes.size() - 4);
        bool writeCarried = false;
        const QByteArray answer = unit.answer(m, writeCarried);
        const std::int64_t at = clock->now + delay();
        answered.push_back({m, answer});
        ownAnswers.push_back(answer);
        carried = carried || writeCarried;
        refused = refused || std::uint8_t(answer[1]) == frame::kRejectType;
        if (writeCarried && m[1] == 0x04)
            changedBy[std::uint8_t(m[2])] = answered.size() - 1;
        if (lossy() && in.byte() % 8 == 0) {
            if (kTrace)
                std::fprintf(stderr, "%8.3f   link: answer lost\n", double(clock->now) / 1e9);
            return;  // the answer lost on its way
        }
        QByteArray bytes = framed(answer);
        if (lossy() && in.byte() % 8 == 0)
            bytes.truncate(1 + in.byte() % (bytes.size() - 1));  // cut short
        const std::uint8_t pieces = in.byte() % 3;
        for (int i = 0, step = pieces == 0 ? int(bytes.size()) : 1 + int(pieces) * 3; i < bytes.size(); i += step)
            deliver(at + (serial ? i * 11 * kMs / 10 : 0), bytes.mid(i, step), "answer", answer);
        if (copying() && in.byte() % 3 == 0)
            deliver(at + std::int64_t(in.byte()) * 12 * kMs, bytes, "copy", answer);
    }

    // Bytes reach the port (or wait while the host is held).
    void hand(const QByteArray& bytes)
    {
        if (kTrace)
            port.log_.addReceived(bytes);
        // Behind what the held host has not heard of yet: the stream keeps its order.
        if (clock->now < heldUntil || !unreported.isEmpty()) {
            unreported.append(bytes);
            return;
        }
        port.in.append(bytes);
        engine->portBytesAvailable();
    }

    // Time passes to untilNs, the engine's events in their order.
    void step(std::int64_t untilNs)
    {
        while (true) {
            // The host held hears of nothing sent, nor of a connection made.
            if (port.sentPending && clock->now >= heldUntil) {
                port.sentPending = false;
                engine->portSent();
                continue;
            }
            std::int64_t next = std::numeric_limits<std::int64_t>::max();
            if (clock->due >= 0)
                next = std::max(clock->due, heldUntil);
            for (const Delivery& d : line)
                next = std::min(next, d.at);
            if (heldUntil > clock->now && (!unreported.isEmpty() || port.sentPending))
                next = std::min(next, heldUntil);
            if (reopenAt >= 0)
                next = std::min(next, std::max(reopenAt, heldUntil));
            if (next > untilNs)
                break;
            clock->now = std::max(clock->now, next);
            if (reopenAt >= 0 && reopenAt <= clock->now && clock->now >= heldUntil) {
                reopenAt = -1;
                port.open = true;
                engine->portOpened();
                continue;
            }
            const auto due =
                std::find_if(line.begin(), line.end(), [this](const Delivery& d) { return d.at <= clock->now; });
            if (due != line.end()) {
                const Delivery d = *due;
                line.erase(due);
                if (d.connection == connection && port.open) {
                    if (d.request >= 0)
                        handed.push_back({clock->now, d.request, d.answer});
                    hand(d.bytes);
                }
                continue;
            }
            if (clock->now >= heldUntil && !unreported.isEmpty()) {
                port.in.append(std::exchange(unreported, {}));
                engine->portBytesAvailable();
                continue;
            }
            if (clock->due >= 0 && clock->due <= clock->now && clock->now >= heldUntil) {
                clock->due = -1;
                engine->alarm();
            }
        }
        clock->now = std::max(clock->now, untilNs);
    }

    // The noise holds these bytes: a frame forged from them proves nothing.
    bool forged(const QByteArray& reply) const
    {
        // Its first bytes among the noise's (the rest may be a real frame's, cut short).
        return noise.contains(reply.left(3)) ||
               (std::uint8_t(reply[1]) == frame::kRejectType && noise.contains(char(frame::kRejectType)));
    }

    bool displacedByForgery(const QByteArray& reply) const
    {
        if (forgedAway.count(reply))
            return true;
        return forgedTypes.count(std::uint8_t(reply[1])) &&
               std::any_of(answered.begin(), answered.end(), [&](const Answered& a) { return a.answer == reply; });
    }

    // Whole frames (their check right) the noise holds, ending in its last `added` bytes (a frame
    // is at most 259 bytes).
    void findForgeries(int added)
    {
        for (int i = std::max<int>(0, int(noise.size()) - added - 258); i + 4 <= noise.size(); ++i) {
            const int length = std::uint8_t(noise[i + 2]);
            if (std::uint8_t(noise[i]) != kStation || length < 2 || i + length + 4 > noise.size())
                continue;
            const QByteArray message = noise.mid(i + 2, length);
            if (framed(message) == noise.mid(i, length + 4))
                forgedTypes.insert(std::uint8_t(message[1]));
        }
    }

    bool stillTheUnits(const QByteArray& reply) const
    {
        // A read's answer is the unit's as long as no write the unit carried out changed what it
        // reads since it was given.
        std::size_t since = 0;
        for (const auto& [index, by] : changedBy)
            if (frame::writeChanges(QByteArray::fromHex("0804") + le16(index) + QByteArray(4, '\0'), message))
                since = std::max(since, by + 1);
        return std::any_of(answered.begin() + std::ptrdiff_t(since), answered.end(),
                           [&](const Answered& a) { return a.message == message && a.answer == reply; });
    }

    // The request under way has ended.
    void ended()
    {
        if (message.isEmpty())
            return;
        const int status = engine->result();
        const QByteArray reply(reinterpret_cast<const char*>(engine->reply()), engine->replyLength());
        flushLog();
        if (kTrace)
            std::fprintf(stderr, "%8.3f   ended %d %s\n", double(endedAt) / 1e9, status,
                         reply.toHex().left(24).constData());
        const bool write = !unitrequests::onlyReads(std::uint8_t(message[1]));
        if (sends > 0 && endedAt > engine->requestEndNs())
            broken("a request outlived its time");
        if (world == World::Clean && !cancelled) {
            if (status != (refused ? commstatus::kRejected : commstatus::kSuccess))
                broken("a request on a clean line did not end with the unit's answer");
            // A unit that leaves an entry's index out shows it once, at the cost of one read sent
            // twice: until then an index left out is entry 0's, and doubted.
            if (sends != 1 && !(unit.leavesIndexOut && message[1] == 0x01 && !indexOutShown))
                broken("a request on a clean line was sent more than once");
            indexOutShown = indexOutShown || (unit.leavesIndexOut && message[1] == 0x01 && (message[2] || message[3]));
        }
        const bool own = std::find(ownAnswers.begin(), ownAnswers.end(), reply) != ownAnswers.end();
        // Taken in place of its own on a copying line: to blame once the link has shown it copies
        // such answers, unless it came out of turn behind one no link could tell.
        bool tookAnothers = false;
        if (status == commstatus::kSuccess && !own && !forged(reply)) {
            const bool sameRead = !write && stillTheUnits(reply);
            if (!sameRead) {
                if ((world == World::Clean || world == World::Lossy) && !displacedByForgery(reply))
                    broken("a request took an answer the unit did not give it");
                tookAnothers = true;
            }
        }
        if (status == commstatus::kSuccess && !write && (own || stillTheUnits(reply)))
            for (WrongTake& w : wrongTakes)
                w.madeGood = w.madeGood || w.message == message;
        if (status == commstatus::kSuccess && write && !carried && !forged(reply)) {
            if ((world == World::Clean || world == World::Lossy) && !displacedByForgery(reply))
                broken("a write ended 0 that the unit did not carry out");
            tookAnothers = true;
        }
        const bool tookARefusal = status == commstatus::kRejected && !refused;
        if (world == World::Copying && (tookAnothers || tookARefusal)) {
            const QByteArray taken = tookARefusal ? QByteArray::fromHex("02FF") : reply;
            const bool outOfTurn = std::any_of(handed.begin(), handed.end(), [&](const Handed& h) {
                return h.at >= submitted && h.at <= endedAt && displaced.count(h.request) && h.answer == taken;
            });
            if (tookAnothers && !outOfTurn && (write ? bareShownAtSubmit : shownAtSubmit))
                wrongTakes.push_back({message, repeatsAtEnd, false});
            else
                displaced.insert(requestNo);
            if (kTrace)
                std::fprintf(stderr, "          took another's answer (%s)\n",
                             displaced.count(requestNo) ? "no link could tell" : "to be told");
        }
        if (status == commstatus::kRejected && !refused) {
            if (!forged(QByteArray::fromHex("02FF")) && (world == World::Clean || world == World::Lossy))
                broken("a refusal ended a request the unit did not refuse");
            forgedAway.insert(ownAnswers.begin(), ownAnswers.end());
        }
        message.clear();
    }

    void submit()
    {
        message = requestOf(in);
        ++requestNo;
        submitted = clock->now;
        shownAtSubmit = copyShown;
        bareShownAtSubmit = engine->copiesLately(true);
        if (kTrace)
            std::fprintf(stderr, "%8.3f   submit %s\n", double(clock->now) / 1e9, message.toHex().left(24).constData());
        sends = 0;
        carried = refused = cancelled = false;
        ownAnswers.clear();
        engine->submit(reinterpret_cast<const std::uint8_t*>(message.constData()), int(message.size()), false);
    }

    void play()
    {
        while (!in.done()) {
            const std::uint8_t op = in.byte() % 8;
            // The host does nothing while it is held.
            if ((op == 0 || op == 4 || op == 5) && clock->now < heldUntil)
                step(heldUntil);
            if (!engine->busy())
                ended();
            switch (op) {
            case 0:
                if (!engine->busy())
                    submit();
                break;
            case 1:
                if (lossy()) {
                    // Noise: stray bytes, a burst of them, or a piece of a frame.
                    QByteArray bytes;
                    for (int i = 0, n = 1 + in.byte() % 24; i < n && !in.done(); ++i)
                        bytes.append(char(in.byte()));
                    noise.append(bytes);
                    findForgeries(int(bytes.size()));
                    deliver(clock->now, bytes, "noise");
                }
                break;
            case 2:
            case 3:
                step(clock->now + std::int64_t(in.byte()) * (op == 2 ? 4 : 40) * kMs);
                break;
            case 4:
                if (lossy() && engine->busy() && in.byte() % 4 == 0) {
                    cancelled = true;
                    engine->cancel();
                }
                break;
            case 5:
                if (lossy() && port.open && in.byte() % 4 == 0) {
                    // The connection drops; a new one comes up a moment later.
                    port.open = false;
                    port.in.clear();
                    ++connection;
                    streamFreeNs = 0;
                    engine->portClosed();
                }
                break;
            case 6: {
                // The host is held 0.3-3 s.
                const std::int64_t until = clock->now + (300 + std::int64_t(in.byte()) * 11) * kMs;
                heldUntil = std::max(heldUntil, until);
                break;
            }
            default:
                step(clock->now);
                break;
            }
        }
        // Every request ends in its time, and the link's words come.
        step(std::max(clock->now, heldUntil) + 30'000 * kMs);
        if (engine->busy())
            broken("a request never ended");
        ended();
        for (const WrongTake& w : wrongTakes)
            if (repeatsTold <= w.repeats && !w.madeGood)
                broken("a request took another's answer and the program was not told to read again");
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto run = std::make_unique<Run>();
    run->in = Input{data, size};
    const std::uint8_t mode = run->in.byte();
    run->serial = mode & 1;
    run->world = World((mode >> 1) & 3);
    // A unit that leaves the entry index out is tried behind links that do not copy: behind one that
    // does, every entry's answer is like every other's, and a copy of one may stand for any.
    run->unit.leavesIndexOut = (mode & 8) && run->world != World::Copying;
    auto owned = std::make_unique<Clock>();
    run->clock = owned.get();
    run->port.run = run.get();
    run->engine = std::make_unique<FrameEngine>(run->port, std::move(owned));
    FrameSettings settings;
    settings.lineByteNs = run->serial ? 11 * 1'000'000'000LL / 9600 : 0;
    run->engine->setSettings(settings);
    if (kTrace) {
        run->port.log_.setMaxSize(CommLog::kMaxSize);
        run->port.log_.setState(CommLog::State::On);
    }
    Run* r = run.get();
    run->engine->reopen = [r] {
        r->reopenAt = r->clock->now + 20 * kMs;
        return true;
    };
    run->engine->statusText = [r](const QString& text) {
        r->copyShown = r->copyShown || text == QLatin1String(commstatus::linktext::kRepeatedCopy) ||
                       text == QLatin1String(commstatus::linktext::kReadAgain);
    };
    QObject::connect(run->engine.get(), &FrameEngine::finished, [r] {
        r->endedAt = r->clock->now;
        r->repeatsAtEnd = r->repeatsTold;
    });
    run->engine->windowMessage = [r](int message, std::intptr_t, std::intptr_t) {
        if (message == winmsg::WM_COMMREPEAT)
            ++r->repeatsTold;
    };
    // The link's pace: a clean line answers within a fifth of a second, steadily; the others up
    // to 1.5 s late, at random.
    const std::uint8_t pace = run->in.byte();
    if (run->world == World::Clean) {
        run->baseNs = std::int64_t(pace % 200) * kMs;
        run->spreadNs = run->baseNs / 8;
    } else {
        run->baseNs = std::int64_t(pace % 100) * 10 * kMs;
        run->spreadNs = std::int64_t(run->in.byte() % 100) * 10 * kMs;
    }
    run->play();
    return 0;
}
