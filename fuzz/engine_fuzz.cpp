// The frame engine in simulated time against a simulated unit and the link to it, judged by the
// unit's own truth: every send the unit took and the answer it gave, and every delivery the link
// made (an answer, a copy, noise) with its time and the bytes of it the engine read. The input's
// first byte chooses a serial line or TCP, a world, a unit that leaves the entry index out, and
// whether a byte of options follows (fuzz/README.md has the input's bytes):
// - clean: every send reaches the unit and every answer comes, in order, a steady time later;
// - lossy: answers late at random (in order), requests and answers lost, answers cut short, bytes of
//   noise, cancels, dropped connections;
// - copying: answers late at random and copied by the link (up to 3 s behind), nothing lost;
// - wild: all of it.
// The host is held now and then in every world. Checked in every world (each failure aborts):
// - every request ends by its own time, whatever bytes come (the host's held time not counted),
//   nothing is read past a buffer, and the engine's events at one instant come to an end;
// - a request that ends 0 carries the unit's answer to one of its own sends (a read: to the same
//   read, the unit's values unchanged since), a write ends 0 only where the unit carried it out,
//   and a request ends 3 only where the unit refused it; excused, counted by kind, only what no
//   link can tell (below);
// - on a clean line every request ends with the unit's answer (0, or 3 refused), sent once (but
//   twice an entry read from a unit that leaves the index out, which at Retries 1 may end 21 at
//   its only send instead, and, with a back-off shorter than the line's answers, a request before
//   one answered at its only send has timed the link);
// - where an excused take carried values and the request's own answer came after it, whole, where
//   the engine could read it, the program is told to read again (WM_COMMREPEAT), or the same read
//   takes the unit's answer later.
// What no link can tell, each under its condition:
// - forged: the frame taken, every byte of it with its check, is noise that came after the
//   request's first send, or its check and the bytes before it back to where a cut answer's head
//   stopped are (a refusal too: the engine takes none but whole);
// - first copy: the link's copy of another request's answer, when no copy had been shown: none, of
//   an answer that came itself, came to no request, neither it nor its answer read after a held host
//   nor by an idle engine, the engine able to read both whole (nothing but whole frames before them
//   since its reader last started afresh), and alike to no answer a send might still bring by the
//   unit's order (a send lost on its way included), nor its answer one an earlier send lost may have
//   brought late, nor come sooner after its send than every answer before it;
// - later copy: a copy later behind its answer than every copy shown, each behind the latest answer
//   alike to it read before it, by a quarter and 20 ms;
// - held: an earlier request's answer the link held past that request's end and 2.7 s after its
//   send, and 1 s more (the host's held time not counted: only what a busy engine can measure);
// - bare: a confirmation or a refusal, which carries nothing that tells whose it is, taken where
//   one that is any of the above came in the request's time.
// The take of an answer an excused take put out of turn is not excused.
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
#include <string>
#include <vector>

namespace {

constexpr std::int64_t kMs = 1'000'000;
constexpr std::uint8_t kStation = 0x01;
constexpr std::int64_t kTickNs = 55 * kMs;
// An earlier request's answer is awaited until its end, or this long after its send, and a bound
// more: one the link holds longer no link can tell from the answer of the request under way.
constexpr std::int64_t kAwaitedAfterSendNs = 2'700 * kMs;
constexpr std::int64_t kAwaitedBoundNs = 1'000 * kMs;

// KVT_TRACE set: the run is told on stderr, beside the engine's own trace.
const bool kTrace = std::getenv("KVT_TRACE") != nullptr;

// What was excused, by kind, over the whole process: a campaign reports its excuses by the line
// printed at exit.
enum Excuse { kForged, kFirstCopy, kLaterCopy, kHeld, kBare, kExcuses, kNone = kExcuses };
constexpr std::array<const char*, kExcuses> kExcuseNames = {"forged", "first copy", "later copy", "held", "bare"};
struct Tally {
    std::array<long long, kExcuses> excused{};
    long long inputs = 0;
    // Clean requests sent twice where that is allowed: a unit leaving the index out not shown yet,
    // a back-off shorter than the line's answers before the link is timed.
    long long indexOutResends = 0;
    int mostIndexOutResends = 0;
    long long shortBackoffResends = 0;
    // ... and entry reads from such a unit that could go only once and ended 21.
    long long indexOutOneSend = 0;
};
Tally tally;

void printTally()
{
    char line[400];
    int n = std::snprintf(line, sizeof line, "engine judge: excused");
    for (std::size_t k = 0; k < kExcuses; ++k)
        n += std::snprintf(line + n, sizeof line - std::size_t(n), "%s %s %lld", k ? "," : "", kExcuseNames[k],
                           tally.excused[k]);
    std::snprintf(line + n, sizeof line - std::size_t(n),
                  "; inputs %lld; clean resends: index left out %lld (at most %d in one input), short back-off %lld; "
                  "index left out at one send, 21: %lld\n",
                  tally.inputs, tally.indexOutResends, tally.mostIndexOutResends, tally.shortBackoffResends,
                  tally.indexOutOneSend);
    std::fputs(line, stderr);
    // KVT_FUZZ_TALLY names a file every process of a campaign adds its line to (the processes
    // libFuzzer forks keep no log).
    if (const char* path = std::getenv("KVT_FUZZ_TALLY"))
        if (std::FILE* f = std::fopen(path, "a")) {
            std::fputs(line, f);
            std::fclose(f);
        }
}

[[noreturn]] void broken(const char* property, const char* what = nullptr)
{
    const std::string message = std::string(property) + (what ? std::string(": ") + what : std::string());
    std::fprintf(stderr, "engine property broken: %s\n", message.c_str());
    // KVT_FUZZ_ONLY: only a finding whose words hold this text is one (minimising one kept by its
    // kind, which another kind would take over).
    const char* only = std::getenv("KVT_FUZZ_ONLY");
    if (only && message.find(only) == std::string::npos)
        std::_Exit(0);
    printTally();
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

QByteArray framed(const QByteArray& message, std::uint8_t station = kStation)
{
    std::array<std::uint8_t, frame::kFrameBufferSize> out{};
    const int n = frame::build(station, reinterpret_cast<const std::uint8_t*>(message.constData()), int(message.size()),
                               out.data());
    return QByteArray(reinterpret_cast<const char*>(out.data()), n);
}

QByteArray le16(int v)
{
    return QByteArray(1, char(v & 0xFF)) + QByteArray(1, char((v >> 8) & 0xFF));
}

const QByteArray kRefusal = QByteArray::fromHex("02FF");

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
                return kRefusal;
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

// Bytes on their way to the engine, each with the delivery it belongs to.
struct Tagged {
    QByteArray bytes;
    std::vector<int> owner;
    bool empty() const { return bytes.isEmpty(); }
    void append(const QByteArray& more, int delivery)
    {
        bytes.append(more);
        owner.insert(owner.end(), std::size_t(more.size()), delivery);
    }
    void append(const Tagged& more)
    {
        bytes.append(more.bytes);
        owner.insert(owner.end(), more.owner.begin(), more.owner.end());
    }
    void drop(int n)
    {
        bytes.remove(0, n);
        owner.erase(owner.begin(), owner.begin() + n);
    }
};

struct Run {
    Input in;
    World world;
    bool serial;
    // The options byte came: the link may copy an answer twice, and noise takes a refusal's shape.
    bool extras = false;
    FrameSettings settings;
    Clock* clock;
    Unit unit;
    std::unique_ptr<FrameEngine> engine;

    // The port: what it holds is read a delivery at a time, so that the frame a request takes is
    // known by the last bytes read.
    struct Port : FramePort {
        Run* run = nullptr;
        Tagged in;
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
        int getBlock(std::uint8_t* data, int length) override { return run->readByEngine(data, length); }
        int inCount() const override { return int(in.bytes.size()); }
        void flushIn() override { run->dropUnread(); }
        void flushOut() override {}
        CommLog& log() override { return log_; }
    } port;

    // The truth. Every send the host made, whether it reached the unit, and what the unit did.
    struct Send {
        int request;
        std::int64_t at;
        bool reached = false;
        QByteArray answer;  // what the unit answered (not reached: what it would have)
        bool carried = false;
        int delivery = -1;  // its answer's
    };
    std::vector<Send> sends;
    // Every delivery the link made or began: whose answer it carries, and what became of it.
    enum class Kind { Answer, Copy, Noise };
    struct Delivery {
        Kind kind;
        int send = -1;      // whose answer (-1: noise)
        int original = -1;  // a copy's answer
        QByteArray bytes;
        bool whole = false;  // the unit's whole frame, not cut short
        std::int64_t due = 0;
        int piecesLeft = 0;
        std::int64_t at = -1;       // when its last piece reached the host
        std::int64_t firstAt = -1;  // ... and its first (a refusal is taken on its head)
        bool held = false;          // a piece came while the host was held
        bool dropped = false;       // a piece lost with its connection, or flushed unread
        // Where its bytes are in what the engine read (to: one past its last; -1: not yet).
        qsizetype from = -1, to = -1;
        int readCount = 0;
        // When the engine began to read it, only whole frames had come since its reader last
        // started afresh: it could read it whole.
        bool clean = false;
        bool taken = false;     // a request may have taken it
        bool readIdle = false;  // first read with no request under way
    };
    std::vector<Delivery> deliveries;
    struct Piece {
        std::int64_t at;
        int delivery;
        QByteArray bytes;
        int connection;
    };
    std::vector<Piece> line;
    std::int64_t streamFreeNs = 0;  // the stream delivers in order
    int connection = 0;
    std::int64_t reopenAt = -1;
    // The host held until then; what came meanwhile waits unreported.
    std::int64_t heldUntil = -1;
    Tagged unreported;
    // The holds: from, until, and whether a request was under way (an idle engine has no beat to
    // measure a hold by).
    struct Hold {
        std::int64_t from, until;
        bool counted;
    };
    std::vector<Hold> holds;
    // The link's pace: a base time and a spread.
    std::int64_t baseNs = 0;
    std::int64_t spreadNs = 0;

    // What the engine read, and whose each byte was; where its last read began; whether only
    // whole frames came since its reader last started afresh (a send, a connection, a cancel).
    Tagged read;
    qsizetype lastReadFrom = 0;
    bool readerAfresh = true;
    qsizetype afreshAt = 0;

    // Every answer the unit gave, in its order, by the message it answered; which of those a
    // carried-out write last changed each entry by.
    struct Answered {
        QByteArray message;
        QByteArray answer;
    };
    std::vector<Answered> answered;
    std::map<int, std::size_t> changedBy;

    struct Request {
        QByteArray message;
        bool write = false;
        std::int64_t submitted = 0;
        std::vector<int> sends;
        qsizetype readFrom = -1;  // what the engine had read at its first send
        bool ended = false;
        int status = -1;
        QByteArray reply;
        std::int64_t endedAt = 0, endNs = 0;
        qsizetype readTo = 0, lastReadFrom = 0;  // what it had read when it ended, its last read
        int repeatsAtEnd = 0;
        bool ownTold = false;  // it took the unit's answer to the same read (a read's taken values)
    };
    std::vector<Request> requests;
    // Takes of values excused: once the request's own answer comes after, the program is told.
    struct Excused {
        int request;
        int repeats;
    };
    std::vector<Excused> excused;
    int repeatsTold = 0;
    // The clean line: the unit has shown it leaves the index out, the link has been timed.
    int indexOutResends = 0;
    bool timed = false;

    bool lossy() const { return world == World::Lossy || world == World::Wild; }
    bool copying() const { return world == World::Copying || world == World::Wild; }
    bool busy() const { return !requests.empty() && !requests.back().ended; }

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
    double seconds(std::int64_t ns) const { return double(ns) / 1e9; }

    // A delivery of whole bytes (pieces: its frame in pieces of this many bytes, 0 whole).
    int deliver(std::int64_t at, Delivery d, int step = 0)
    {
        flushLog();
        const int index = int(deliveries.size());
        step = step > 0 ? step : int(d.bytes.size());
        for (int i = 0; i < d.bytes.size(); i += step) {
            const std::int64_t pieceAt = std::max(at + (serial ? i * 11 * kMs / 10 : 0), streamFreeNs);
            streamFreeNs = pieceAt;
            line.push_back({pieceAt, index, d.bytes.mid(i, step), connection});
            ++d.piecesLeft;
            d.due = pieceAt;
        }
        if (kTrace) {
            static const char* const kKinds[] = {"answer", "copy", "noise"};
            std::fprintf(stderr, "%8.3f   link: %s #%d %s at %.3f\n", seconds(clock->now), kKinds[int(d.kind)], index,
                         d.bytes.toHex().left(24).constData(), seconds(d.due));
        }
        deliveries.push_back(std::move(d));
        return index;
    }

    void sent(const QByteArray& frameBytes)
    {
        Request& r = requests.back();
        if (r.sends.empty())
            r.readFrom = read.bytes.size();
        r.sends.push_back(int(sends.size()));
        sends.push_back({int(requests.size()) - 1, clock->now, false, {}, false, -1});
        // A send starts the engine's reader afresh.
        readerAfresh = true;
        afreshAt = read.bytes.size();
        const QByteArray m = frameBytes.mid(2, frameBytes.size() - 4);
        Send& s = sends.back();
        if (lossy() && in.byte() % 8 == 0) {
            // Lost on its way to the unit: what it would have answered is awaited all the same.
            Unit untouched = unit;
            bool carried = false;
            s.answer = untouched.answer(m, carried);
            if (kTrace)
                std::fprintf(stderr, "%8.3f   link: request lost\n", seconds(clock->now));
            return;
        }
        s.reached = true;
        s.answer = unit.answer(m, s.carried);
        answered.push_back({m, s.answer});
        if (s.carried && m[1] == 0x04)
            changedBy[std::uint8_t(m[2])] = answered.size() - 1;
        // A clean serial line carries the request to the unit before it answers, as the engine
        // expects: its time learnt from a long request allows less for a short one.
        const std::int64_t carried = world == World::Clean ? frameBytes.size() * settings.lineByteNs : 0;
        const std::int64_t at = clock->now + carried + delay();
        if (lossy() && in.byte() % 8 == 0) {
            if (kTrace)
                std::fprintf(stderr, "%8.3f   link: answer lost\n", seconds(clock->now));
            return;  // the answer lost on its way
        }
        const int sendIndex = int(sends.size()) - 1;
        Delivery d{Kind::Answer, sendIndex, -1, framed(s.answer)};
        d.whole = true;
        if (lossy() && in.byte() % 8 == 0) {
            d.bytes.truncate(1 + in.byte() % (d.bytes.size() - 1));  // cut short
            d.whole = false;
        }
        const std::uint8_t pieces = in.byte() % 3;
        const Delivery copy{Kind::Copy, sendIndex, -1, d.bytes, d.whole};
        const int original = deliver(at, d, pieces == 0 ? 0 : 1 + int(pieces) * 3);
        sends[std::size_t(sendIndex)].delivery = original;
        if (copying() && in.byte() % 3 == 0) {
            Delivery c = copy;
            c.original = original;
            deliver(at + std::int64_t(in.byte()) * 12 * kMs, c);
            // Some links copy an answer twice, each copy at its own lag.
            if (extras && in.byte() % 2 == 0)
                deliver(at + std::int64_t(in.byte()) * 12 * kMs, c);
        }
    }

    // Noise: stray bytes, a burst of them, or a piece of a frame; with the extras, often behind a
    // refusal's head (its length as the unit's, or large enough to make a reader wait) or a whole
    // refusal from any station.
    void noise()
    {
        QByteArray bytes;
        if (extras) {
            const std::uint8_t shape = in.byte();
            const char station = char(in.byte());
            switch (shape % 4) {
            case 1:
                bytes = QByteArray(1, station) + QByteArray::fromHex("1202FF");
                break;
            case 2:
                bytes = QByteArray(1, station) + char(frame::kFrameKind) + char(0x80 | shape) + char(0xFF);
                break;
            case 3:
                bytes = framed(kRefusal, std::uint8_t(station));
                break;
            default:
                break;
            }
        }
        for (int i = 0, n = 1 + in.byte() % 24; i < n && !in.done(); ++i)
            bytes.append(char(in.byte()));
        deliver(clock->now, {Kind::Noise, -1, -1, bytes});
    }

    // Bytes reach the port (or wait while the host is held).
    void hand(const QByteArray& bytes, int delivery)
    {
        if (kTrace)
            port.log_.addReceived(bytes);
        // Behind what the held host has not heard of yet: the stream keeps its order.
        if (clock->now < heldUntil || !unreported.empty()) {
            deliveries[std::size_t(delivery)].held = true;
            unreported.append(bytes, delivery);
            return;
        }
        port.in.append(bytes, delivery);
        engine->portBytesAvailable();
    }

    // The engine reads what the port holds, a delivery at a time.
    int readByEngine(std::uint8_t* data, int length)
    {
        const Tagged& in = port.in;
        int n = std::min<int>(length, int(in.bytes.size()));
        if (n <= 0)
            return 0;
        const int owner = in.owner.front();
        n = int(std::find_if(in.owner.begin(), in.owner.begin() + n, [owner](int o) { return o != owner; }) -
                in.owner.begin());
        std::memcpy(data, in.bytes.constData(), std::size_t(n));
        Delivery& d = deliveries[std::size_t(owner)];
        lastReadFrom = read.bytes.size();
        if (d.readCount == 0) {
            d.readIdle = !engine->busy();
            d.from = lastReadFrom;
            d.clean = readerAfresh;
        } else if (d.from < afreshAt) {
            d.clean = false;  // its head was dropped with the reader's bytes: the engine saw it cut
            readerAfresh = false;
        }
        if (d.kind == Kind::Noise || !d.whole)
            readerAfresh = false;
        if (kTrace)
            port.log_.addString(QStringLiteral("(read %1 bytes of #%2)").arg(n).arg(owner));
        read.append(in.bytes.left(n), owner);
        d.readCount += n;
        if (d.readCount == d.bytes.size())
            d.to = read.bytes.size();
        port.in.drop(n);
        return n;
    }

    void dropUnread()
    {
        for (const int owner : port.in.owner)
            deliveries[std::size_t(owner)].dropped = true;
        port.in = {};
    }

    void startedAfresh()
    {
        readerAfresh = true;
        afreshAt = read.bytes.size();
    }

    // Time passes to untilNs, the engine's events in their order.
    void step(std::int64_t untilNs)
    {
        // The engine's events at one instant are few: one that asks for its alarm at once again and
        // again, moving nothing on, would spin a real host's processor.
        std::int64_t instant = -1;
        int atInstant = 0;
        while (true) {
            if (std::exchange(instant, clock->now) != clock->now)
                atInstant = 0;
            else if (++atInstant > 10'000) {
                flushLog();
                broken("the engine's events at one instant never end");
            }
            // The host held hears of nothing sent, nor of a connection made.
            if (port.sentPending && clock->now >= heldUntil) {
                port.sentPending = false;
                engine->portSent();
                continue;
            }
            std::int64_t next = std::numeric_limits<std::int64_t>::max();
            if (clock->due >= 0)
                next = std::max(clock->due, heldUntil);
            for (const Piece& p : line)
                next = std::min(next, p.at);
            if (heldUntil > clock->now && (!unreported.empty() || port.sentPending))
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
                startedAfresh();
                continue;
            }
            const auto due =
                std::find_if(line.begin(), line.end(), [this](const Piece& p) { return p.at <= clock->now; });
            if (due != line.end()) {
                const Piece p = *due;
                line.erase(due);
                Delivery& d = deliveries[std::size_t(p.delivery)];
                if (p.connection == connection && port.open) {
                    if (d.firstAt < 0)
                        d.firstAt = clock->now;
                    if (--d.piecesLeft == 0)
                        d.at = clock->now;
                    hand(p.bytes, p.delivery);
                } else {
                    d.dropped = true;
                }
                continue;
            }
            if (clock->now >= heldUntil && !unreported.empty()) {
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

    // The time the host was held between two times, as far as a busy engine can measure it.
    std::int64_t heldIn(std::int64_t from, std::int64_t until) const
    {
        std::int64_t held = 0;
        for (const Hold& h : holds)
            if (h.counted)
                held += std::max<std::int64_t>(0, std::min(h.until, until) - std::max(h.from, from));
        return held;
    }

    bool noiseAt(qsizetype at) const
    {
        return deliveries[std::size_t(read.owner[std::size_t(at)])].kind == Kind::Noise;
    }
    bool allNoise(qsizetype from, qsizetype to) const
    {
        for (qsizetype i = from; i < to; ++i)
            if (!noiseAt(i))
                return false;
        return true;
    }

    // A whole frame of this message (any station, its check right) at this place of what was read.
    bool frameAt(qsizetype at, const QByteArray& message) const
    {
        const qsizetype length = message.size() + frame::kOverhead;
        if (at < 0 || at + length > read.bytes.size() || read.bytes[at + 1] != char(frame::kFrameKind) ||
            read.bytes.mid(at + 2, message.size()) != message)
            return false;
        return frame::checkCrc(int(length), reinterpret_cast<const std::uint8_t*>(read.bytes.constData() + at)) >= 0;
    }

    // The noise read in the request's time forged this message's frame whole.
    bool forgedFrame(const Request& r, const QByteArray& message) const
    {
        const qsizetype length = message.size() + frame::kOverhead;
        // Formed whole, or its tail from its check's first byte back to where a cut answer's head
        // stopped: the noise formed its check either way.
        for (qsizetype i = r.readFrom; i + length <= r.readTo; ++i) {
            if (!frameAt(i, message))
                continue;
            qsizetype from = i + length;
            while (from > i && noiseAt(from - 1))
                --from;
            if (from <= i + length - 2 &&
                (from == i || !deliveries[std::size_t(read.owner[std::size_t(from - 1)])].whole))
                return true;
        }
        return false;
    }

    bool readWhole(const Delivery& d) const { return d.whole && d.to >= 0 && !d.dropped; }
    // Read in time: not while the host was held, nor within the tick after a hold the engine could
    // measure (what it reads then may have come during the hold), nor with no request under way (an
    // idle engine has no beat to measure a hold by: what it reads may have waited in the port).
    bool readInTime(const Delivery& d) const
    {
        return !d.held && !d.readIdle && d.at <= d.due && std::none_of(holds.begin(), holds.end(), [&](const Hold& h) {
            return h.counted && d.at >= h.until && d.at - h.until < kTickNs;
        });
    }

    // A copy that showed the engine its link copies: of an answer that came itself, both read whole
    // and in time (not after a held host), read while no request awaited an answer it could be, and
    // alike to no answer another send
    // may still bring (it was as good as that one): one sent before it whose answer has not come
    // whole, nor that of a later send (the unit answers in order; a send lost on its way is
    // awaited all the same).
    bool shown(const Delivery& c) const
    {
        if (c.kind != Kind::Copy || !readWhole(c) || !c.clean || !readInTime(c) || c.taken)
            return false;
        const Delivery& o = deliveries[std::size_t(c.original)];
        if (!readWhole(o) || !o.clean || !readInTime(o))
            return false;
        const auto answeredBefore = [&](const Send& s, const Delivery& d) {
            return s.delivery >= 0 && readWhole(deliveries[std::size_t(s.delivery)]) &&
                   deliveries[std::size_t(s.delivery)].to <= d.from;
        };
        const auto cameBefore = [&](const Send& s) { return answeredBefore(s, c); };
        // The answer it copies may have been an earlier send's, late, where that send was lost:
        // then the copy may be the later send's own answer, and the link showed no copy. The same
        // bytes at the same times, either way, as long as the link's times and the unit's order allow
        // it: the earlier send still awaited, the copy no sooner after the later send than the link
        // answers, nothing sent between the two answered before the answer copied, nor anything sent
        // after the later send before the copy.
        const auto first = sends.begin();
        for (std::size_t i = 0; i < std::size_t(o.send); ++i) {
            if (framed(sends[i].answer) != c.bytes || pastWait(sends[i], o.at) || answeredBefore(sends[i], c) ||
                c.due - sends[std::size_t(o.send)].at < baseNs)
                continue;
            if (std::none_of(first + std::ptrdiff_t(i) + 1, first + o.send,
                             [&](const Send& s) { return answeredBefore(s, o); }) &&
                std::none_of(first + o.send + 1, sends.end(), [&](const Send& s) { return answeredBefore(s, c); }))
                return false;
        }
        // Nor where the answer it copies came sooner after its send than every answer the link brought
        // before it, by more than a busy host blurs: doubted as another's, its send still awaited its
        // own, and the copy may be that.
        std::int64_t soonest = std::numeric_limits<std::int64_t>::max();
        for (const Delivery& d : deliveries)
            if (d.kind == Kind::Answer && &d != &o && readWhole(d) && readInTime(d) && d.to <= o.from)
                soonest = std::min(soonest, d.due - sends[std::size_t(d.send)].at);
        const std::int64_t sent = sends[std::size_t(o.send)].at;
        if (soonest != std::numeric_limits<std::int64_t>::max() && o.due - sent < soonest - 20 * kMs &&
            c.due - sent >= baseNs)
            return false;
        // Read while a request awaited an answer it could be, it may have been taken for that one's
        // answers (held as doubted, the request ending without it): that shows no copy.
        for (const Request& q : requests)
            if (q.readFrom >= 0 && c.from >= q.readFrom && (!q.ended || c.from < q.readTo) &&
                frame::belongs(frame::identityOf(reinterpret_cast<const std::uint8_t*>(q.message.constData()),
                                                 int(q.message.size())),
                               reinterpret_cast<const std::uint8_t*>(c.bytes.constData()),
                               int(c.bytes.size())) != frame::Belongs::No)
                return false;
        // From a unit that leaves the entry index out, an entry's answer names no entry: one an
        // entry read lost before it never brought may be that one's, whatever came after.
        const bool namesNoEntry = unit.leavesIndexOut && c.bytes.size() > 3 && std::uint8_t(c.bytes[3]) == 0x02;
        // A confirmation or refusal carries only its type, and a write may bring either: which
        // send's came, nothing tells, so the unit's order says nothing of a write's send lost.
        const bool bareCopy = c.bytes.size() <= 2 + frame::kOverhead;
        for (std::size_t i = 0; i < sends.size() && sends[i].at <= c.at; ++i) {
            if (namesNoEntry && int(i) != c.send && !cameBefore(sends[i]) &&
                requests[std::size_t(sends[i].request)].message[1] == 0x01)
                return false;
            if (bareCopy && int(i) != c.send && !cameBefore(sends[i]) && requests[std::size_t(sends[i].request)].write)
                return false;
            if (int(i) == c.send || framed(sends[i].answer) != c.bytes || cameBefore(sends[i]))
                continue;
            if (bareCopy)
                return false;
            if (std::none_of(sends.begin() + std::ptrdiff_t(i) + 1, sends.end(), cameBefore))
                return false;
        }
        return true;
    }

    // How late a shown copy came, as far as it tells: behind the latest answer alike to it read
    // before it (whichever it copies, it came at least that late behind it).
    std::int64_t lagShown(const Delivery& c) const
    {
        std::int64_t latest = deliveries[std::size_t(c.original)].due;
        for (const Delivery& e : deliveries)
            if (&e != &c && e.kind != Kind::Noise && e.bytes == c.bytes && readWhole(e) && e.to <= c.from)
                latest = std::max(latest, e.due);
        return c.due - latest;
    }

    // What no link can tell of a copy a request took: the kind of excuse, or kNone.
    Excuse copyExcuse(const Delivery& c) const
    {
        if (c.kind != Kind::Copy)
            return kNone;
        bool any = false;
        std::int64_t mostLag = 0;
        for (const Delivery& d : deliveries) {
            if (d.to < 0 || d.to > c.from || &d == &c)
                continue;
            if (!shown(d))
                continue;
            any = true;
            if (kTrace)
                std::fprintf(stderr, "          shown before #%d: copy #%d, %.3f s behind\n",
                             int(&c - deliveries.data()), int(&d - deliveries.data()), seconds(lagShown(d)));
            mostLag = std::max(mostLag, lagShown(d));
        }
        if (!any)
            return kFirstCopy;
        if (c.due - deliveries[std::size_t(c.original)].due > mostLag * 5 / 4 + 20 * kMs)
            return kLaterCopy;
        return kNone;
    }

    // A send's answer coming at this time comes past its request's wait for it: its end, and a
    // time after the send.
    bool pastWait(const Send& s, std::int64_t at) const
    {
        const Request& q = requests[std::size_t(s.request)];
        if (!q.ended)
            return false;
        const std::int64_t after = at - s.at - heldIn(s.at, at);
        const std::int64_t awaited =
            std::max(q.endNs - s.at - heldIn(s.at, q.endedAt), kAwaitedAfterSendNs) + kAwaitedBoundNs;
        return after > awaited;
    }

    // An earlier request's answer the link held past that request's wait for it.
    bool heldPastWait(const Delivery& d, int request) const
    {
        if (d.send < 0 || sends[std::size_t(d.send)].request >= request)
            return false;
        return pastWait(sends[std::size_t(d.send)], d.at >= 0 ? d.at : d.firstAt);
    }

    Excuse deliveryExcuse(const Delivery& d, int request) const
    {
        const Excuse copy = copyExcuse(d);
        if (copy != kNone)
            return copy;
        return heldPastWait(d, request) ? kHeld : kNone;
    }

    bool readIn(const Delivery& d, const Request& r) const
    {
        return readWhole(d) && d.from >= r.readFrom && d.to <= r.readTo;
    }

    std::string describe(const Delivery& d) const
    {
        char text[160];
        if (d.kind == Kind::Noise)
            return "noise";
        const Send& s = sends[std::size_t(d.send)];
        std::snprintf(text, sizeof text, "%srequest %d's answer%s (sent at %.3f s), come at %.3f s%s",
                      d.kind == Kind::Copy ? "a copy of " : "", s.request + 1, d.whole ? "" : " cut short",
                      seconds(s.at), seconds(d.at >= 0 ? d.at : d.firstAt), d.held ? " to a held host" : "");
        return text;
    }

    // Whose answer a request that ended 0 or 3 took, where the unit's truth does not make it its own:
    // the excuse, or the finding.
    Excuse excuse(int index, std::string& found)
    {
        Request& r = requests[std::size_t(index)];
        const bool refusal = r.status == commstatus::kRejected;
        const QByteArray taken = refusal ? framed(kRefusal) : framed(r.reply);
        if (world == World::Clean)
            return kNone;
        if (forgedFrame(r, refusal ? kRefusal : r.reply))
            return kForged;
        // What carries only its kind may be any alike that came in its time.
        if (refusal || r.reply.size() <= 2) {
            found = "none came in its time";
            for (const Delivery& d : deliveries) {
                if (!readIn(d, r) || d.bytes != taken)
                    continue;
                if (deliveryExcuse(d, index) != kNone)
                    return kBare;
                found = describe(d);
            }
            // The head of a refusal of another length is no refusal's.
            for (qsizetype i = r.readFrom; refusal && i + 4 <= r.readTo; ++i)
                if (read.bytes[i + 1] == char(frame::kFrameKind) && read.bytes[i + 3] == char(frame::kRejectType) &&
                    (noiseAt(i + 1) || noiseAt(i + 2) || noiseAt(i + 3)))
                    found = std::string(allNoise(i + 1, i + 4) ? "noise" : "noise behind an answer's bytes") +
                            " held a refusal's head of length " + std::to_string(std::uint8_t(read.bytes[i + 2]));
            return kNone;
        }
        // The frame taken ended in the engine's last read (or, failing that, anywhere in its time).
        const qsizetype length = taken.size();
        std::vector<qsizetype> at;
        for (qsizetype i = std::max(r.readFrom, r.lastReadFrom - length + 1); i + length <= r.readTo; ++i)
            if (frameAt(i, r.reply))
                at.push_back(i);
        if (at.empty())
            for (qsizetype i = r.readFrom; i + length <= r.readTo; ++i)
                if (frameAt(i, r.reply))
                    at.push_back(i);
        if (at.empty())
            broken("a request ended 0 with an answer no frame read in its time carried");
        for (const qsizetype i : at) {
            const int owner = read.owner[std::size_t(i)];
            const Delivery& d = deliveries[std::size_t(owner)];
            if (d.from != i || d.to != i + length) {
                found = "a frame made of pieces of deliveries";
                continue;
            }
            const Excuse e = deliveryExcuse(d, index);
            if (e != kNone)
                return e;
            found = describe(d);
        }
        return kNone;
    }

    // The request under way has ended: judged by what the unit did.
    void ended()
    {
        const int index = int(requests.size()) - 1;
        Request& r = requests.back();
        r.ended = true;
        r.status = engine->result();
        r.reply = QByteArray(reinterpret_cast<const char*>(engine->reply()), engine->replyLength());
        r.endedAt = clock->now;
        r.endNs = engine->requestEndNs();
        r.readTo = read.bytes.size();
        r.lastReadFrom = lastReadFrom;
        r.repeatsAtEnd = repeatsTold;
        flushLog();
        if (kTrace)
            std::fprintf(stderr, "%8.3f   ended %d %s\n", seconds(r.endedAt), r.status,
                         r.status == 0 ? r.reply.toHex().left(24).constData() : "");
        if (!r.sends.empty() && r.endedAt > r.endNs)
            broken("a request outlived its time");
        if (r.status == commstatus::kCancelled)
            return;
        if (r.status == commstatus::kSuccess || r.status == commstatus::kRejected) {
            // Every delivery alike read in its time may be the one it took: none of them shows a copy.
            const QByteArray taken = framed(r.status == commstatus::kRejected ? kRefusal : r.reply);
            for (Delivery& d : deliveries)
                if (readIn(d, r) && d.bytes == taken)
                    d.taken = true;
        }
        bool carried = false;
        bool refused = false;
        bool own = false;
        for (const int s : r.sends) {
            const Send& send = sends[std::size_t(s)];
            carried = carried || send.carried;
            refused = refused || (send.reached && send.answer == kRefusal);
            own = own || (send.reached && send.answer == r.reply);
        }
        if (world == World::Clean) {
            // An entry read from a unit that leaves the index out that may go only once (Retries 1)
            // cannot have a second send settle what its index of zero names: it may end 21.
            const bool oneIndexSend = unit.leavesIndexOut && r.message[1] == 0x01 && settings.retries == 1 &&
                                      r.status == commstatus::kUnexpectedResponse;
            if (oneIndexSend)
                ++tally.indexOutOneSend;
            else if (r.status != (refused ? commstatus::kRejected : commstatus::kSuccess))
                broken("a request on a clean line did not end with the unit's answer");
            cleanSends(r);
        }
        r.ownTold = r.status == commstatus::kSuccess && !r.write && (own || stillTheUnits(r.message, r.reply));
        const bool wrong =
            (r.status == commstatus::kSuccess && !own && !r.ownTold) || (r.status == commstatus::kRejected && !refused);
        if (!wrong)
            return;
        std::string found = "the unit's answer to no earlier request";
        const Excuse e = excuse(index, found);
        if (e == kNone) {
            broken(r.status == commstatus::kRejected ? "a refusal ended a request the unit did not refuse"
                   : r.write                         ? "a write ended 0 that the unit did not carry out"
                                                     : "a request took an answer the unit did not give it",
                   found.c_str());
        }
        ++tally.excused[std::size_t(e)];
        if (kTrace)
            std::fprintf(stderr, "          took another's answer: excused, %s\n", kExcuseNames[std::size_t(e)]);
        if (r.status == commstatus::kSuccess && e != kBare)
            excused.push_back({index, repeatsTold});
    }

    // On a clean line a request is sent once, but an entry read from a unit that leaves the index
    // out (an index 0 may be any entry's answer, entry 0's too, whatever the unit has shown: a
    // second send's alike answer settles it), and, with a back-off shorter than the line's
    // answers, until an answer at a request's only send has timed the link.
    void cleanSends(const Request& r)
    {
        const bool indexRead = unit.leavesIndexOut && r.message[1] == 0x01;
        if (r.sends.size() != 1) {
            const bool covered = std::int64_t(settings.backoffTicks) * kTickNs >= baseNs + spreadNs;
            if (!covered && !timed) {
                ++tally.shortBackoffResends;
            } else if (indexRead && r.sends.size() == 2) {
                ++tally.indexOutResends;
                tally.mostIndexOutResends = std::max(tally.mostIndexOutResends, ++indexOutResends);
            } else {
                broken("a request on a clean line was sent more than once");
            }
        }
        // Timed: answered at its only send, not the first over the connection, nothing but its answer
        // read meanwhile, the host not held from its send to its end (nor coming back from a hold as
        // it went).
        const std::int64_t sentAt = r.sends.empty() ? 0 : sends[std::size_t(r.sends.front())].at;
        const bool onlyItsAnswer =
            r.readFrom >= 0 &&
            std::all_of(read.owner.begin() + r.readFrom, read.owner.begin() + r.readTo,
                        [&](int owner) { return deliveries[std::size_t(owner)].send == r.sends.front(); });
        timed = timed || (r.sends.size() == 1 && r.sends.front() > 0 && onlyItsAnswer &&
                          std::none_of(holds.begin(), holds.end(),
                                       [&](const Hold& h) { return h.until >= sentAt && h.from < r.endedAt; }));
    }

    bool stillTheUnits(const QByteArray& message, const QByteArray& reply) const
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

    void submit()
    {
        Request r;
        r.message = requestOf(in);
        r.write = !unitrequests::onlyReads(std::uint8_t(r.message[1]));
        r.submitted = clock->now;
        requests.push_back(r);
        if (kTrace)
            std::fprintf(stderr, "%8.3f   submit #%d %s\n", seconds(clock->now), int(requests.size()),
                         r.message.toHex().left(24).constData());
        const QByteArray& m = requests.back().message;
        engine->submit(reinterpret_cast<const std::uint8_t*>(m.constData()), int(m.size()), false);
    }

    // Where an excused take carried values and the request's own answer came after it, whole, where
    // the engine could read it, the program was told to read again, or the same read took the unit's
    // answer later.
    void checkTold()
    {
        for (const Excused& x : excused) {
            const Request& r = requests[std::size_t(x.request)];
            const bool ownCame = std::any_of(deliveries.begin(), deliveries.end(), [&](const Delivery& d) {
                return d.kind == Kind::Answer && readWhole(d) && d.clean && d.from >= r.readTo &&
                       std::find(r.sends.begin(), r.sends.end(), d.send) != r.sends.end();
            });
            const bool readAgain = std::any_of(requests.begin() + x.request + 1, requests.end(),
                                               [&](const Request& l) { return l.ownTold && l.message == r.message; });
            if (ownCame && repeatsTold <= x.repeats && !readAgain) {
                flushLog();
                broken("a request took another's answer and the program was not told to read again");
            }
        }
    }

    void play()
    {
        while (!in.done()) {
            const std::uint8_t op = in.byte() % 8;
            // The host does nothing while it is held.
            if ((op == 0 || op == 4 || op == 5) && clock->now < heldUntil)
                step(heldUntil);
            switch (op) {
            case 0:
                if (!engine->busy())
                    submit();
                break;
            case 1:
                if (lossy())
                    noise();
                break;
            case 2:
            case 3:
                step(clock->now + std::int64_t(in.byte()) * (op == 2 ? 4 : 40) * kMs);
                break;
            case 4:
                if (lossy() && engine->busy() && in.byte() % 4 == 0) {
                    engine->cancel();
                    startedAfresh();
                }
                break;
            case 5:
                if (lossy() && port.open && in.byte() % 4 == 0) {
                    // The connection drops; a new one comes up a moment later.
                    port.open = false;
                    dropUnread();
                    ++connection;
                    streamFreeNs = 0;
                    engine->portClosed();
                    startedAfresh();
                }
                break;
            case 6: {
                // The host is held 0.3-3 s.
                const std::int64_t until = clock->now + (300 + std::int64_t(in.byte()) * 11) * kMs;
                if (clock->now < heldUntil && !holds.empty())
                    holds.back().until = std::max(holds.back().until, until);
                else
                    holds.push_back({clock->now, until, engine->busy()});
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
        checkTold();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool registered = std::atexit(printTally) == 0;
    (void)registered;
    ++tally.inputs;
    auto run = std::make_unique<Run>();
    run->in = Input{data, size};
    const std::uint8_t mode = run->in.byte();
    run->serial = mode & 1;
    run->world = World((mode >> 1) & 3);
    run->unit.leavesIndexOut = mode & 8;
    // Bits 6-7 01: the options byte follows (the engine's settings and the link's extras); the
    // inputs before it played with neither, whatever those bits held.
    if ((mode & 0xC0) == 0x40) {
        const std::uint8_t options = run->in.byte();
        run->extras = true;
        run->settings.retries = 1 + options % 3;
        run->settings.backoffTicks = options / 3 % 21;
    }
    auto owned = std::make_unique<Clock>();
    run->clock = owned.get();
    run->port.run = run.get();
    run->engine = std::make_unique<FrameEngine>(run->port, std::move(owned));
    run->settings.lineByteNs = run->serial ? 11 * 1'000'000'000LL / 9600 : 0;
    run->engine->setSettings(run->settings);
    if (kTrace) {
        run->port.log_.setMaxSize(CommLog::kMaxSize);
        run->port.log_.setState(CommLog::State::On);
        std::fprintf(stderr, "world %d, %s, index %s, retries %d, back-off %d ticks%s\n", int(run->world),
                     run->serial ? "serial" : "TCP", run->unit.leavesIndexOut ? "left out" : "named",
                     run->settings.retries, run->settings.backoffTicks, run->extras ? ", extras" : "");
    }
    Run* r = run.get();
    run->engine->reopen = [r] {
        r->reopenAt = r->clock->now + 20 * kMs;
        return true;
    };
    QObject::connect(run->engine.get(), &FrameEngine::finished, [r] { r->ended(); });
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
