// libPortelle.so as a host program calls it, against a unit behind the pacing proxy that holds
// every answer back (a far site's network) or follows answers with a stray byte, at the default
// link settings: every read returns its own point's value and every write reaches the unit once.
#include "appcontext.h"
#include "commsettings.h"
#include "commtestsupport.h"
#include "pacedlink.h"
#include "pacingproxy.h"
#include "portellelibrary.h"
#include "testenv.h"
#include "unitemulator.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QStatusTipEvent>
#include <QTimer>
#include <functional>
#include <map>
#include <mutex>

namespace {

// A unit of numbered entries: a read (0x01) answers the entry's index and its 16-bit value, a
// write (0x04) stores the value and is counted, a multi-read (0x32) answers its count and the
// values; an archive block (0x28) holds bytes made from its offset, with a refusal's first bytes
// (41 12 05 FF) among them; the sequencer block's write (0x3E) and the flash write (0x08) are
// counted.
class EntryUnit : public MessageHandler {
public:
    std::optional<QByteArray> handleMessage(const QByteArray& message) override
    {
        if (message.size() < 2)
            return std::nullopt;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++received_[std::uint8_t(message[1])];
        }
        if (message[1] == 0x3E || message[1] == 0x08) {
            std::lock_guard<std::mutex> lock(mutex_);
            ++blockWrites_[std::uint8_t(message[1])];
            return QByteArray(1, char(2)) + char(message[1] + 1);
        }
        if (message[1] == 0x28 && message.size() == 7) {
            const int count = std::uint8_t(message[6]);
            QByteArray data;
            for (int i = 0; i < count; ++i)
                data.append(char(std::uint8_t(message[2]) + i));
            data.replace(20, 4, QByteArray::fromHex("411205FF"));
            return QByteArray(1, char(7 + 200)) + char(0x29) + message.mid(2, 5) + data + QByteArray(200 - count, '\0');
        }
        if (message[1] == 0x24 && message.size() == 3) {
            // A log's configuration record: its number, then bytes made from it.
            return QByteArray(1, char(24)) + char(0x25) + message[2] + QByteArray(21, char(0x40 + message[2]));
        }
        if (message.size() < 4)
            return std::nullopt;
        if (message[1] == 0x32) {
            const int count = std::uint8_t(message[2]);
            QByteArray answer = QByteArray(1, char(3 + 2 * count)) + char(0x33) + char(count);
            for (int k = 0; k < count; ++k) {
                const int index = std::uint8_t(message[3 + 2 * k]) | (std::uint8_t(message[4 + 2 * k]) << 8);
                const int v = value(index);
                answer += QByteArray(1, char(v & 0xFF)) + QByteArray(1, char(v >> 8));
            }
            return answer;
        }
        const int index = std::uint8_t(message[2]) | (std::uint8_t(message[3]) << 8);
        if (index == kRefused)
            return QByteArray::fromHex("02FF");
        std::lock_guard<std::mutex> lock(mutex_);
        if (message[1] == 0x01) {
            const int value = values_.count(index) ? values_[index] : valueOf(index);
            return QByteArray::fromHex("0602") + message.mid(2, 2) + QByteArray(1, char(value & 0xFF)) +
                   QByteArray(1, char(value >> 8));
        }
        if (message[1] == 0x04 && message.size() >= 6) {
            values_[index] = std::uint8_t(message[4]) | (std::uint8_t(message[5]) << 8);
            ++writes_[index];
            return QByteArray::fromHex("0205");
        }
        return std::nullopt;
    }
    static constexpr int kRefused = 0xBAD;
    static int valueOf(int index) { return (index * 7 + 3) & 0xFFFF; }
    int writes(int index) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = writes_.find(index);
        return it == writes_.end() ? 0 : it->second;
    }
    int value(int index) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = values_.find(index);
        return it == values_.end() ? valueOf(index) : it->second;
    }
    // Messages of this type the unit took.
    int receivedCount(int type) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = received_.find(type);
        return it == received_.end() ? 0 : it->second;
    }
    int blockWrites(int type) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = blockWrites_.find(type);
        return it == blockWrites_.end() ? 0 : it->second;
    }

private:
    mutable std::mutex mutex_;
    std::map<int, int> values_;
    std::map<int, int> writes_;
    std::map<int, int> blockWrites_;
    std::map<int, int> received_;
};

class FarLink : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        lib = new commtest::Portelle;
        ASSERT_TRUE(lib->load()) << lib->library.errorString().toStdString();
    }

    void SetUp() override
    {
        commtest::removeStore(testenv::configHome());
        appcontext::setMainForm(&form_);
        auto handler = std::make_unique<EntryUnit>();
        unit_ = handler.get();
        emulator_ = std::make_unique<UnitEmulator>(std::move(handler), 1);
        ASSERT_TRUE(emulator_->start());
        // The proxy's thread carries the bytes: a held-up thread is no silent line.
        emulator_->setInterFrameGapMs(1000);
        quint16 port = emulator_->tcpPort();
        if (simulated) {
            proxy_ = std::make_unique<PacedLink>(std::make_unique<SimLine>(*unit_));
        } else {
            auto real = std::make_unique<PacingProxy>(emulator_->tcpPort());
            ASSERT_TRUE(real->start());
            port = real->port();
            proxy_ = std::make_unique<PacedLink>(std::move(real));
        }
        // The product's own link settings: Retries 2, Backoff Timer 5 ticks.
        CommSettings s = commtest::loopbackSettings(port);
        s.backoffTimer = CommSettings().backoffTimer;
        s.retries = CommSettings().retries;
        s.store();
        lib->initialize();
        lib->setUserCancel(false);
        attachLine();
        ASSERT_EQ(lib->commConnect(), 0);
    }
    void TearDown() override
    {
        lib->commDisconnect(false);
        lib->cleanup();
        appcontext::setMainForm(nullptr);
        proxy_.reset();
        emulator_.reset();
    }

    static QByteArray le16(int v) { return QByteArray(1, char(v & 0xFF)) + QByteArray(1, char((v >> 8) & 0xFF)); }
    int exchange(const QByteArray& message, QByteArray* reply)
    {
        unsigned char answer[kPortelleMaxReply] = {};
        int length = -1;
        const int status = lib->sendReceive(reinterpret_cast<const unsigned char*>(message.constData()),
                                            int(message.size()), answer, &length, true);
        *reply = status == 0 ? QByteArray(reinterpret_cast<const char*>(answer), length) : QByteArray();
        return status;
    }
    // A read returns its own entry's value.
    void read(int index)
    {
        QByteArray reply;
        ASSERT_EQ(exchange(QByteArray::fromHex("0401") + le16(index), &reply), 0) << "read " << index;
        EXPECT_EQ(reply, QByteArray::fromHex("0602") + le16(index) + le16(unit_->value(index))) << "read " << index;
    }
    // A write reports success and reaches the unit once.
    void write(int index, int value)
    {
        QByteArray reply;
        EXPECT_EQ(exchange(QByteArray::fromHex("0804") + le16(index) + le16(value) + QByteArray(2, '\0'), &reply), 0)
            << "write " << index;
        EXPECT_EQ(unit_->writes(index), 1) << "write " << index;
        EXPECT_EQ(unit_->value(index), value) << "write " << index;
    }

    static commtest::Portelle* lib;
    commtest::MainFormSpy form_;
    EntryUnit* unit_ = nullptr;
    std::unique_ptr<UnitEmulator> emulator_;
    // The library's new link takes the simulated line.
    void attachLine()
    {
        if (proxy_->simulated()) {
            ASSERT_TRUE(proxy_->sim().attach(*lib->comm));
        }
    }

    // What is checked is the link's lateness, held by a simulated line in its own time; a fixture
    // that checks what only the proxy's sockets show says so in its constructor.
    bool simulated = true;
    std::unique_ptr<PacedLink> proxy_;
};
commtest::Portelle* FarLink::lib = nullptr;

class FarLinkDelay : public FarLink, public ::testing::WithParamInterface<int> {};

}  // namespace

// 200 reads of different entries and 50 writes, every answer held back the same time (in three
// tests, so that the longest delay's can run beside each other).
TEST_P(FarLinkDelay, FirstHundredReadsEachItsOwnValue)
{
    proxy_->setAnswerDelay(GetParam());
    for (int index = 0; index < 100; ++index)
        read(index);
}

TEST_P(FarLinkDelay, SecondHundredReadsEachItsOwnValue)
{
    proxy_->setAnswerDelay(GetParam());
    for (int index = 100; index < 200; ++index)
        read(index);
}

TEST_P(FarLinkDelay, FiftyWritesEachOnce)
{
    proxy_->setAnswerDelay(GetParam());
    read(999);
    for (int i = 0; i < 50; ++i)
        write(1000 + i, 500 + i);
    read(1000);
}

INSTANTIATE_TEST_SUITE_P(AnswerDelays, FarLinkDelay, ::testing::Values(400, 1000),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Answers" + std::to_string(info.param) + "msLate";
                         });

// One read's answer 1.5 s late, beyond all of its time; another's first answer 0.3 s late and its
// retry's 0.9 s: the reads after them return their own values, and a refusal that comes late is
// told as a refusal.
TEST_F(FarLink, LateAnswersAreNeverTheNextRequestsOwn)
{
    for (int i = 0; i < 5; ++i)
        read(i);
    // Reads answer with type 0x02. One answered beyond all of its time: told as no answer, or
    // taken when it comes in its time.
    proxy_->holdAnswer(0x02, 1, 1500);
    QByteArray reply;
    const int status = exchange(QByteArray::fromHex("0401") + le16(5), &reply);
    if (status == 0)
        EXPECT_EQ(reply, QByteArray::fromHex("0602") + le16(5) + le16(unit_->value(5)));
    else
        EXPECT_EQ(status, 4);
    for (int i = 6; i < 9; ++i)
        read(i);
    proxy_->holdAnswer(0x02, 1, 300);
    proxy_->holdAnswer(0x02, 2, 900);
    for (int i = 10; i < 15; ++i)
        read(i);
    write(20, 7);
    read(21);
    proxy_->holdAnswer(0x02, 1, 1500);
    const int late = exchange(QByteArray::fromHex("0401") + le16(30), &reply);
    if (late == 0)
        EXPECT_EQ(reply, QByteArray::fromHex("0602") + le16(30) + le16(unit_->value(30)));
    else
        EXPECT_EQ(late, 4);
    for (int i = 31; i < 35; ++i)
        read(i);
    // The unit refuses entry 0xBAD; its refusal comes 0.3 s late and the retry's 0.9 s.
    proxy_->holdAnswer(0xFF, 1, 300);
    proxy_->holdAnswer(0xFF, 2, 900);
    EXPECT_EQ(exchange(QByteArray::fromHex("0401") + le16(EntryUnit::kRefused), &reply), 3);
    for (int i = 40; i < 43; ++i)
        read(i);
    EXPECT_EQ(exchange(QByteArray::fromHex("0804") + le16(EntryUnit::kRefused) + le16(1) + QByteArray(2, '\0'), &reply),
              3);
    write(43, 9);
    read(44);
}

// A stray byte follows an answer, arriving while the next request waits for its own: nothing is
// lost and nothing is sent twice.
TEST_F(FarLink, AStrayByteAfterAnAnswerLosesNothing)
{
    for (int i = 0; i < 12; ++i) {
        read(i);
        proxy_->strayByteAfterNextAnswer(i % 3 * 2);
        write(100 + i, 40 + i);
    }
    proxy_->setAnswerDelay(100);
    for (int i = 0; i < 6; ++i) {
        proxy_->strayByteAfterNextAnswer(5);
        write(200 + i, 60 + i);
        read(200 + i);
    }
}

// The faults of single answers on a learnt link: a lone station byte, a length byte broken on the
// way, an answer cut and its rest 3 s later, an answer that comes twice. Every write reaches the
// unit once (a write whose answer came broken is told as perhaps taken), every read returns its own
// point's value.
TEST_F(FarLink, SingleAnswersBrokenOnTheWay)
{
    proxy_->setAnswerDelay(30);
    for (int i = 0; i < 6; ++i)
        read(i);
    // The station byte alone, the rest a second later.
    proxy_->splitNextAnswer(1, 1000);
    write(300, 1);
    // A length no answer to a write has.
    QByteArray reply;
    proxy_->corruptNextAnswer(2, 214);
    EXPECT_EQ(exchange(QByteArray::fromHex("0804") + le16(301) + le16(2) + QByteArray(2, '\0'), &reply), 23);
    EXPECT_EQ(unit_->writes(301), 1);
    write(302, 3);
    read(302);
    // Three bytes, the rest 4 s later (after the write's whole time): the cut write is told as
    // perhaps taken, the next goes once.
    proxy_->splitNextAnswer(3, 4000);
    EXPECT_EQ(exchange(QByteArray::fromHex("0804") + le16(303) + le16(4) + QByteArray(2, '\0'), &reply), 23);
    EXPECT_EQ(unit_->writes(303), 1);
    write(304, 5);
    // One answer twice: no read after it takes another's answer.
    proxy_->repeatNextAnswer();
    for (int i = 10; i < 20; ++i)
        read(i);
}

// The line goes dead after a logon: a read is told within 3 s, a write over TCP (sent once, and told
// as not confirmed) within 3.5 s, and the status line says so before the failure. A loaded
// machine's timers add to the times: they are checked with a quarter to spare.
TEST_F(FarLink, ADeadLineIsToldAtOnce)
{
    for (int i = 0; i < 6; ++i)
        read(i);
    write(400, 1);
    QStringList tips;
    LinkTimer clock(*proxy_);
    qint64 tippedAfter = -1;
    struct TipSpy : QObject {
        std::function<void(const QString&)> seen;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::StatusTip)
                seen(static_cast<QStatusTipEvent*>(e)->tip());
            return false;
        }
    } spy;
    spy.seen = [&](const QString& tip) {
        tips << tip;
        if (tippedAfter < 0 && tip.startsWith("The unit is not answering"))
            tippedAfter = clock.elapsed();
    };
    form_.installEventFilter(&spy);
    proxy_->setDead(true);
    QByteArray reply;
    struct Told {
        QByteArray request;
        qint64 limitMs;
    };
    for (const Told& t : {Told{QByteArray::fromHex("0401") + le16(7), 3000},
                          Told{QByteArray::fromHex("0804") + le16(401) + le16(2) + QByteArray(2, '\0'), 3500}}) {
        tippedAfter = -1;
        clock.start();
        // Over TCP a write goes once and is told as not confirmed: the unit may hold it.
        EXPECT_EQ(exchange(t.request, &reply), t.request[1] == 0x04 ? 23 : 4);
        const qint64 took = clock.elapsed();
        std::printf("dead line: type %02x told after %lld ms, status line after %lld ms\n", std::uint8_t(t.request[1]),
                    static_cast<long long>(took), static_cast<long long>(tippedAfter));
        EXPECT_LE(took, t.limitMs * 5 / 4);
        EXPECT_GE(tippedAfter, 0) << "the status line never said so";
        EXPECT_LT(tippedAfter, took);
    }
    form_.removeEventFilter(&spy);
}

// Answers held on a learnt link: before anything is learnt a read's answer 1.9 s late, then a
// write's 2 s late, a read's 2 s late and the line dead after it; then a link that slows to
// 0.2-1.2 s after the fast logon. Every write reaches the unit once, every read returns its own
// value, and the dead line is told at once however late the last answer came.
TEST_F(FarLink, AnswersHeldOnALearntLink)
{
    QByteArray reply;
    proxy_->holdAnswer(0x02, 1, 1900);
    const int first = exchange(QByteArray::fromHex("0401") + le16(0), &reply);
    if (first == 0)
        EXPECT_EQ(reply, QByteArray::fromHex("0602") + le16(0) + le16(unit_->value(0)));
    else
        EXPECT_EQ(first, 4);
    for (int i = 1; i < 6; ++i)
        read(i);
    proxy_->holdAnswer(0x05, 1, 2000);
    write(500, 1);
    write(501, 2);
    read(501);
    proxy_->setRandomAnswerDelay(200, 1200, 71);
    for (int i = 0; i < 4; ++i) {
        write(510 + i, 10 + i);
        read(510 + i);
    }
    proxy_->setRandomAnswerDelay(0, 0, 0);
    read(6);
    proxy_->holdAnswer(0x02, 1, 2000);
    const int late = exchange(QByteArray::fromHex("0401") + le16(7), &reply);
    if (late == 0)
        EXPECT_EQ(reply, QByteArray::fromHex("0602") + le16(7) + le16(unit_->value(7)));
    else
        EXPECT_EQ(late, 4);
    // The late answer comes in; then the line dies.
    proxy_->wait(2200);
    proxy_->setDead(true);
    for (const QByteArray& request : {QByteArray::fromHex("0401") + le16(8),
                                      QByteArray::fromHex("0804") + le16(502) + le16(3) + QByteArray(2, '\0')}) {
        LinkTimer clock(*proxy_);
        clock.start();
        EXPECT_EQ(exchange(request, &reply), request[1] == 0x04 ? 23 : 4);
        const qint64 limit = request[1] == 0x01 ? 3000 : 3500;
        EXPECT_LE(clock.elapsed(), limit * 5 / 4) << "type " << int(request[1]);
    }
    EXPECT_LE(unit_->writes(502), 1);
}

// The faults of the link, each as a technician meets it, against the unit behind the proxy at the
// default settings: no read returns another point's value, no write reaches the unit twice, a write
// over TCP goes once and one told as not confirmed is told again when the unit's answer comes.
class LinkFaults : public FarLink {
protected:
    static QByteArray multiRead(int first, int count)
    {
        QByteArray m = QByteArray::fromHex("2B32") + char(count);
        for (int k = 0; k < 20; ++k)
            m += k < count ? le16(first + k) : le16(0);
        return m;
    }
    static QByteArray writeEntry(int index, int value)
    {
        return QByteArray::fromHex("0804") + le16(index) + le16(value) + QByteArray(2, '\0');
    }
    static QByteArray writeSequencer() { return QByteArray(1, char(230)) + char(0x3E) + QByteArray(228, '\x11'); }
    // A read that succeeds returns its own value; one that fails is told as unanswered.
    int tryRead(int index)
    {
        QByteArray reply;
        const int status = exchange(QByteArray::fromHex("0401") + le16(index), &reply);
        if (status == 0) {
            EXPECT_EQ(reply, QByteArray::fromHex("0602") + le16(index) + le16(unit_->value(index)))
                << "read " << index << " took another's answer";
        } else {
            EXPECT_TRUE(status == 4 || status == 2) << "read " << index << ": " << status;
        }
        return status;
    }
    int tryMultiRead(int first, int count)
    {
        QByteArray reply;
        const int status = exchange(multiRead(first, count), &reply);
        if (status == 0) {
            QByteArray expected = QByteArray(1, char(3 + 2 * count)) + char(0x33) + char(count);
            for (int k = 0; k < count; ++k)
                expected += le16(unit_->value(first + k));
            EXPECT_EQ(reply, expected) << "multi-read " << first << " took another's answer";
        }
        return status;
    }
    // A write that is told done reached the unit; none reaches it twice.
    int tryWrite(int index, int value)
    {
        QByteArray reply;
        const int status = exchange(writeEntry(index, value), &reply);
        EXPECT_LE(unit_->writes(index), 1) << "write " << index << " taken twice";
        if (status == 0) {
            EXPECT_EQ(reply, QByteArray::fromHex("0205")) << "write " << index << " took a read's answer";
            EXPECT_EQ(unit_->writes(index), 1) << "write " << index;
        }
        return status;
    }
    // A proxy set up afresh, connected through from its first connection on.
    void newProxy(const std::function<void(PacingProxy&)>& setUp)
    {
        lib->commDisconnect(false);
        lib->cleanup();
        auto real = std::make_unique<PacingProxy>(emulator_->tcpPort());
        ASSERT_TRUE(real->start());
        setUp(*real);
        CommSettings s = commtest::loopbackSettings(real->port());
        proxy_ = std::make_unique<PacedLink>(std::move(real));
        s.backoffTimer = CommSettings().backoffTimer;
        s.retries = CommSettings().retries;
        s.store();
        lib->initialize();
        ASSERT_EQ(lib->commConnect(), 0);
    }
    // The link's status texts the main window was sent, in order.
    QStringList watchTips()
    {
        tips_.clear();
        spy_.seen = [this](const QString& tip) { tips_ << tip; };
        form_.installEventFilter(&spy_);
        return tips_;
    }
    void wait(int ms) { proxy_->wait(ms); }
    void TearDown() override
    {
        form_.removeEventFilter(&spy_);
        FarLink::TearDown();
    }

    struct TipSpy : QObject {
        std::function<void(const QString&)> seen;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::StatusTip && seen)
                seen(static_cast<QStatusTipEvent*>(e)->tip());
            return false;
        }
    } spy_;
    QStringList tips_;
};

// Answers held 0-2 s at random (order kept) from the start: reads and multi-reads as the Analysis
// page polls them (counts 20 and 7), writes between them.
TEST_F(LinkFaults, AnswersHeldAtRandomUpToTwoSeconds)
{
    proxy_->setRandomAnswerDelay(0, 2000, 76);
    for (int i = 0; i < 24; ++i) {
        tryRead(600 + i);
        tryMultiRead(700 + 20 * (i % 5), i % 2 ? 7 : 20);
        if (i % 3 == 0)
            tryWrite(800 + i, i);
    }
}

// One answer in four comes twice, its copy right behind it: reads, multi-reads, point writes and
// the sequencer block's write each take their own answer, and every write reaches the unit once.
TEST_F(LinkFaults, OneAnswerInFourComesTwice)
{
    proxy_->setAnswerDelay(5);
    proxy_->repeatEveryAnswer(4);
    QByteArray reply;
    for (int i = 0; i < 30; ++i) {
        EXPECT_EQ(tryRead(900 + i), 0);
        EXPECT_EQ(tryMultiRead(1000 + 20 * (i % 4), i % 2 ? 7 : 20), 0);
        EXPECT_EQ(tryWrite(1100 + i, i), 0);
        if (i % 5 == 0) {
            EXPECT_EQ(exchange(writeSequencer(), &reply), 0);
            EXPECT_EQ(reply, QByteArray::fromHex("023F")) << "the block's write took another's answer";
        }
    }
    EXPECT_EQ(unit_->blockWrites(0x3E), 6);
}

// A serial server behind TCP that slows to 1200 baud after a fast logon, passing bytes on as they
// cross: a multi-read's 47 bytes take 0.39 s to reach the unit, its answer as long to come back. The
// read is not sent again while its first send may still be answered, ends with its own values, and
// the sequencer block's and a point's writes after it go, once each.
TEST_F(LinkFaults, ALineThatSlowsTo1200BaudAfterAFastLogon)
{
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(tryMultiRead(1000 + 20 * (i % 4), 20), 0);
    proxy_->setForwarding(PacingProxy::Forwarding::ByteByByte);
    proxy_->setBaudRate(1200);
    const int before = unit_->receivedCount(0x32);
    EXPECT_EQ(tryMultiRead(1100, 20), 0);
    EXPECT_EQ(unit_->receivedCount(0x32) - before, 1) << "the read went again while its send was on its way";
    QByteArray reply;
    EXPECT_EQ(exchange(writeSequencer(), &reply), 0);
    EXPECT_EQ(tryWrite(1300, 5), 0);
    EXPECT_EQ(unit_->blockWrites(0x3E), 1);
}

// One byte of a write's answer broken on the way: its length read as 214, its length byte lost,
// its type byte lost. The write goes once; the reads after it return their own values.
TEST_F(LinkFaults, AWritesAnswerBrokenOnTheWay)
{
    proxy_->setAnswerDelay(20);
    for (int i = 0; i < 4; ++i)
        read(i);
    struct Broken {
        const char* name;
        std::function<void()> apply;
    };
    const std::vector<Broken> faults{
        {"length 214", [this] { proxy_->corruptNextAnswer(2, 214); }},
        {"length byte lost", [this] { proxy_->dropNextAnswerByte(2); }},
        {"type byte lost", [this] { proxy_->dropNextAnswerByte(3); }},
    };
    int index = 1200;
    for (const Broken& b : faults) {
        SCOPED_TRACE(b.name);
        b.apply();
        const int status = tryWrite(index, 5);
        EXPECT_TRUE(status == 23 || status == 2) << status;
        EXPECT_EQ(unit_->writes(index), 1);
        read(index);
        write(index + 1, 6);
        read(index + 1);
        index += 2;
    }
}

// Over TCP a write's answer 5 s late: the point write, the sequencer block's write and the flash
// write each go once and are told as not confirmed within 3.5 s. Left alone, the link brings the
// late answer and the status line says that the write reached the unit; a request made at once
// gets its own answer, or, while the late one still holds up the connection kept (10 s late), is
// told as unanswered: never another's. One case 10 s late: told the same.
TEST_F(LinkFaults, AWritesAnswerFiveOrTenSecondsLate)
{
    for (int i = 0; i < 4; ++i)
        read(i);
    watchTips();
    struct Late {
        QByteArray request;
        int answerType;
        int ms;
    };
    const std::vector<Late> cases{{writeEntry(1300, 7), 0x05, 5000},
                                  {writeSequencer(), 0x3F, 5000},
                                  {QByteArray::fromHex("0208"), 0x09, 5000},
                                  {writeEntry(1301, 8), 0x05, 10'000}};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Late& l = cases[i];
        SCOPED_TRACE(l.request.left(2).toHex().toStdString() + " " + std::to_string(l.ms));
        tips_.clear();
        proxy_->holdAnswer(l.answerType, 1, l.ms);
        LinkTimer clock(*proxy_);
        clock.start();
        QByteArray reply;
        EXPECT_EQ(exchange(l.request, &reply), 23);
        EXPECT_LE(clock.elapsed(), 3500 * 5 / 4);
        if (i == 0) {
            wait(std::max<int>(0, int(l.ms - clock.elapsed()) + 500));
            EXPECT_TRUE(tips_.contains(QStringLiteral("A write not confirmed reached the unit: read it back.")))
                << tips_.join(" | ").toStdString();
        }
        // The point is read back.
        const int point = l.request[1] == 0x04 ? std::uint8_t(l.request[2]) | (std::uint8_t(l.request[3]) << 8) : 5;
        if (tryRead(point) != 0) {
            EXPECT_EQ(l.ms, 10'000) << "only an answer held beyond the read's time holds it up";
            wait(std::max<int>(0, int(l.ms - clock.elapsed()) + 300));
            EXPECT_EQ(tryRead(point), 0);
        }
    }
    EXPECT_EQ(unit_->writes(1300), 1);
    EXPECT_EQ(unit_->writes(1301), 1);
    EXPECT_EQ(unit_->blockWrites(0x3E), 1);
    EXPECT_EQ(unit_->blockWrites(0x08), 1);
}

namespace {

// The gateways whose sockets are what is checked (one client at a time, a serial server's line that
// outlives its connections): behind the pacing proxy, in real time.
class GatewayFaults : public LinkFaults {
protected:
    GatewayFaults() { simulated = false; }
};

}  // namespace

// A gateway that takes one client and refuses new connections for 300 ms after a close, the answer
// to the twentieth of forty multi-reads lost: every call ends 0 with its own points' values, over
// the one connection the link keeps; so it does when the gateway holds new connections 3 s.
TEST_F(GatewayFaults, AOneClientGatewayThatLosesOneAnswerInForty)
{
    proxy_->setOneClient(true, 300);
    proxy_->loseAnswerTo(0x32, 20);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(tryMultiRead(1500 + 20 * (i % 5), 20), 0) << i;
    proxy_->setAcceptDelay(3000);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(tryMultiRead(1500 + 20 * i, 20), 0) << i;
    EXPECT_EQ(proxy_->connectionsPassedOn(), 1);
    EXPECT_EQ(proxy_->connectionsRefused(), 0);
}

// A serial server (its line outlives the connections): a multi-read answer 3.6 s late, a log's
// configuration answer 3.6 s late and another's sent twice: no call ends 0 with another request's
// answer, and every log's record that is read is its own.
TEST_F(GatewayFaults, ASerialServersLateAndRepeatedAnswers)
{
    newProxy([](PacingProxy& p) { p.setSerialServer(true); });
    for (int i = 0; i < 3; ++i)
        read(i);
    proxy_->holdAnswer(0x33, 2, 3600);
    for (int i = 0; i < 6; ++i)
        tryMultiRead(1600 + 20 * (i % 2), 20);
    const auto logs = [this] {
        int read = 0;
        for (int log = 0; log < 6; ++log) {
            QByteArray reply;
            if (exchange(QByteArray::fromHex("0324") + char(log), &reply) != 0)
                continue;
            ++read;
            EXPECT_EQ(reply, QByteArray(1, char(24)) + char(0x25) + char(log) + QByteArray(21, char(0x40 + log)))
                << "log " << log << " took another's record";
        }
        return read;
    };
    proxy_->holdAnswer(0x25, 3, 3600);
    EXPECT_GE(logs(), 5);
    proxy_->repeatAnswersLate(0x25, 2, 20, 20, 1);
    EXPECT_EQ(logs(), 6);
    tryMultiRead(1600, 20);
}

// A gateway that sends every third multi-read answer twice, the copy up to 20 ms behind, the
// caller asking back to back (5 ms apart): a copy is known by its bytes and dropped, no call ends 0
// with another batch's values (what the library's header says a caller sees).
TEST_F(LinkFaults, CopiedMultiReadAnswersAskedBackToBack)
{
    watchTips();
    proxy_->repeatAnswersLate(0x33, 3, 0, 20, 7);
    int failed = 0;
    for (int i = 0; i < 120; ++i) {
        if (tryMultiRead(1700 + 20 * (i % 6), 20) != 0)
            ++failed;
        wait(5);
    }
    std::printf("%d multi-read answers copied: %d of 120 calls failed\n", proxy_->lateRepeats(), failed);
    EXPECT_EQ(failed, 0);
    EXPECT_GT(proxy_->lateRepeats(), 30);
    EXPECT_TRUE(tips_.contains(QString::fromLatin1(commstatus::linktext::kRepeatedCopy)));
}

// A link that slows to 2.8 s after a fast start: no read takes another's answer (each may be told
// as unanswered); the answer that comes while the link is cleaned names the back-off that waits
// for it, and with that back-off the reads and a write work, the write reaching the unit once.
TEST_F(LinkFaults, ALinkThatSlowsToTwoPointEightSeconds)
{
    for (int i = 0; i < 4; ++i)
        read(i);
    watchTips();
    // Both sends of the read answered as late show a link that slow, not a stall: the back-off is
    // named by the half second at or above the lateness.
    proxy_->setAnswerDelay(2800);
    tryRead(20);
    wait(600);
    const QRegularExpression named(QStringLiteral(
        "^The unit answered 3\\.0 s late: in Communications Setup, TimeOuts, set Backoff Timer to (\\d+) \\(ticks "
        "of 55 ms\\)\\.$"));
    int ticks = 0;
    for (const QString& tip : tips_)
        if (const QRegularExpressionMatch m = named.match(tip); m.hasMatch())
            ticks = m.captured(1).toInt();
    ASSERT_GT(ticks, 0) << tips_.join(" | ").toStdString();
    // The technician sets that back-off and connects again.
    lib->commDisconnect(false);
    lib->cleanup();
    CommSettings s = commtest::loopbackSettings(emulator_->tcpPort());
    s.backoffTimer = QString::number(ticks);
    s.retries = CommSettings().retries;
    s.store();
    lib->initialize();
    attachLine();
    ASSERT_EQ(lib->commConnect(), 0);
    tips_.clear();
    EXPECT_EQ(tryRead(22), 0);
    EXPECT_EQ(tryWrite(1310, 9), 0);
    EXPECT_EQ(unit_->writes(1310), 1);
    // While it works, the link is not told as silent.
    for (const QString& tip : tips_)
        EXPECT_FALSE(tip.startsWith(commstatus::linktext::kNotAnswering)) << tip.toStdString();
}

namespace {

// The library's own functions over real sockets: what the simulated line cannot show of a real
// proxy's timing.
class LateLink : public LinkFaults {
protected:
    LateLink() { simulated = false; }
};

}  // namespace

// Every answer 3.3 s late from the first on, at a fresh host's settings (Retries 2, Backoff Timer
// 5): single-entry reads across the map, then writes each with its read-back. The answers come
// after their requests' time, while the next request waits: no read takes another entry's answer
// (each may fail), no write reaches the unit twice, and one told done reached it.
TEST_F(LateLink, EveryAnswerThreePointThreeSecondsLate)
{
    newProxy([](PacingProxy& p) { p.setAnswerDelay(3300); });
    for (int index = 0; index <= 1232; index += 112)
        tryRead(index);
    for (int i = 0; i < 4; ++i) {
        tryWrite(1310 + i, 40 + i);
        tryRead(1310 + i);
    }
    // The last read-back's answer, and its write's, have come by then.
    wait(1000);
    for (int i = 0; i < 4; ++i)
        EXPECT_LE(unit_->writes(1310 + i), 1);
}

// One answer 12 s late, then a silent unit: every silent request after it is told within 3 s
// (3.5 s for a write over TCP), whatever came before.
TEST_F(LinkFaults, OneAnswerTwelveSecondsLateThenSilence)
{
    for (int i = 0; i < 4; ++i)
        read(i);
    proxy_->holdAnswer(0x02, 1, 12'000);
    tryRead(10);
    wait(12'500);
    proxy_->setDead(true);
    for (const QByteArray& request :
         {QByteArray::fromHex("0401") + le16(11), writeEntry(1400, 1), QByteArray::fromHex("0401") + le16(12)}) {
        LinkTimer clock(*proxy_);
        clock.start();
        QByteArray reply;
        EXPECT_EQ(exchange(request, &reply), request[1] == 0x04 ? 23 : 4);
        const qint64 limit = request[1] == 0x04 ? 3500 : 3000;
        EXPECT_LE(clock.elapsed(), limit * 5 / 4) << "type " << int(request[1]);
    }
}

// A block's answer loses its station byte on the way, and its data holds a refusal's first four
// bytes: that is no refusal (it has no CRC of its own); the block is asked again and read whole.
// A peer that never answers but sends stray bytes, a thousand a second, then a flood of a megabyte
// a second, over a connection that stays up: each read ends by its time, a timer of the window fires
// on meanwhile (the window answers), the program's memory stays bounded, and the status line says
// the line is noisy.
TEST_F(GatewayFaults, AFloodOfStrayBytesHoldsNeitherARequestNorTheWindow)
{
    const auto residentKb = [] {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return 0L;
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("VmRSS:\\s+(\\d+)")).match(QString::fromLatin1(status.readAll()));
        return m.captured(1).toLong();
    };
    read(0);
    watchTips();
    proxy_->setDead(true);
    for (int perSecond : {1000, 1'000'000}) {
        SCOPED_TRACE(perSecond);
        proxy_->setStrayBytes(perSecond, quint32(perSecond));
        int beats = 0;
        QTimer beat;
        beat.setInterval(50);
        QObject::connect(&beat, &QTimer::timeout, [&beats] { ++beats; });
        beat.start();
        const long before = residentKb();
        LinkTimer clock(*proxy_);
        clock.start();
        EXPECT_NE(tryRead(30), 0);
        const qint64 took = clock.elapsed();
        EXPECT_LE(took, 3000 * 5 / 4);
        EXPECT_GE(beats, int(took / 50 / 4)) << "the window stopped answering";
        EXPECT_LT(residentKb() - before, 100 * 1024) << "the flood was kept";
    }
    proxy_->setStrayBytes(0, 0);
    EXPECT_TRUE(tips_.filter(QString::fromLatin1(commstatus::linktext::kNoisyLine)).size() > 0)
        << tips_.join(" | ").toStdString();
}

TEST_F(LinkFaults, ARefusalInsideABlocksDataIsNone)
{
    proxy_->setAnswerDelay(20);
    for (int i = 0; i < 4; ++i)
        read(i);
    proxy_->dropNextAnswerByte(0);
    QByteArray reply;
    ASSERT_EQ(exchange(QByteArray::fromHex("0728") + le16(400) + le16(0) + char(200), &reply), 0);
    ASSERT_EQ(reply.size(), 207);
    EXPECT_EQ(reply.mid(2, 5), QByteArray::fromHex("90010000") + char(200));
    EXPECT_EQ(reply.mid(7 + 20, 4), QByteArray::fromHex("411205FF"));
    read(5);
}

// Behind a 1200-baud serial server that hands answers on whole, the line goes dead during a
// download: a block's three tries (the download's) are told within 10 s, once the link's pace is
// learnt from the blocks before.
TEST_F(LinkFaults, ADownloadAt1200BaudToldWithinTenSeconds)
{
    proxy_->setForwarding(PacingProxy::Forwarding::Whole);
    proxy_->setBaudRate(1200);
    const auto block = [](int offset) { return QByteArray::fromHex("0728") + le16(offset) + le16(0) + char(200); };
    QByteArray reply;
    for (int i = 0; i < 4; ++i)
        ASSERT_EQ(exchange(block(200 * i), &reply), 0);
    proxy_->setDead(true);
    LinkTimer clock(*proxy_);
    clock.start();
    for (int attempt = 0; attempt < 3; ++attempt)
        EXPECT_EQ(exchange(block(800), &reply), 4);
    std::printf("a download's three tries behind a dead 1200-baud server: told after %lld ms\n",
                static_cast<long long>(clock.elapsed()));
    EXPECT_LE(clock.elapsed(), 10'000);
}
