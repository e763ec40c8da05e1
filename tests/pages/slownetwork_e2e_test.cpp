// The main window reaching the emulated unit over a slow network: every answer held back a fixed
// time, as over a cellular modem or a far site's network, at the product's default settings;
// every answer held a random time (order kept); one answer late and its retry's later still; a link
// that slows to 2.8 s after the logon.
#include "serialserverfixture.h"

#include "archivehdr.h"
#include "commstatus.h"
#include "dbswitches.h"
#include "dbtextentry.h"
#include "globalpage.h"
#include "linkrepeats.h"
#include "logconfigwindow.h"
#include "logdbmgr.h"
#include "logrecord.h"
#include "pointids.h"
#include "qadvcolumngrid.h"
#include "shellwindows.h"
#include "unitmodel.h"
#include "unitrequests.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStatusTipEvent>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <map>
#include <set>
#include <utility>
#include <vector>

using serialserver::kWriteEntry;
using serialserver::SerialServer;

namespace {

constexpr int kGlobalTab = 5;
constexpr int kStreamsTab = 6;
constexpr int kEventsTab = 4;
constexpr int kMultiReadAnswer = 0x33;
constexpr int kWriteFlash = 0x08;
constexpr int kWriteText = 0x06;
constexpr int kReadEntry = 0x01;

// The Global tab's text boxes and a number box, each given a value of its own on the unit.
struct OwnValue {
    const char* box;
    QVariant value;
    QString shown;
};
const OwnValue kOwnValues[] = {
    {"ledId", QStringLiteral("UNIT-17"), QStringLiteral("UNIT-17")},
    {"ledSite", QStringLiteral("NORTH FIELD"), QStringLiteral("NORTH FIELD")},
    {"ledLocation", QStringLiteral("BAY 7"), QStringLiteral("BAY 7")},
    {"TrendFilterLength", 3, QStringLiteral("3")},
};

class HeldAnswers : public SerialServer {
protected:
    // The link's lateness is what these check: in the simulated line's time.
    HeldAnswers() { simulated = true; }
    void TearDown() override
    {
        SerialServer::TearDown();
        LogDBMgr::ReleaseInstance();
    }
    TfraAnalyzerGlobal* global() const { return qobject_cast<TfraAnalyzerGlobal*>(form->Frame(kGlobalTab)); }
    template <typename T>
    T* globalChild(const char* name) const
    {
        T* w = global() ? global()->findChild<T*>(name) : nullptr;
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    int pointOf(const char* box) const { return globalChild<QWidget>(box)->property("DbId").toInt(); }
    // The unit's values, before the tab reads them.
    void giveTheBoxesValuesOfTheirOwn()
    {
        for (const OwnValue& v : kOwnValues)
            ASSERT_TRUE(unit->setValue(std::uint16_t(pointOf(v.box)), v.value)) << v.box;
    }
    void expectEachBoxItsOwnValue()
    {
        for (const OwnValue& v : kOwnValues)
            EXPECT_EQ(globalChild<TQLabeledEdit>(v.box)->Text(), v.shown) << v.box;
    }
    // Types a text into a box of the tab.
    void type(const char* box, const QString& text)
    {
        QLineEdit* edit = globalChild<TQLabeledEdit>(box)->Edit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    QStringList messages() const
    {
        QStringList texts;
        for (const auto& shown : testenv::dialogs().shown())
            if (shown.kind == DialogService::Kind::Message)
                texts << shown.text;
        return texts;
    }
};

// Every answer held back a fixed time, as over a slow network or a cellular modem, at the default
// settings: the program logs on, a page's box shows its own point's value, and the sequencer block,
// a settings point, a Global point and the flash are each written once per Write, with no box.
class SlowNetwork : public HeldAnswers, public ::testing::WithParamInterface<int> {};

}  // namespace

TEST_P(SlowNetwork, LogonAndEachWriteTakenOnce)
{
    ASSERT_TRUE(unit->setValue(318, 1));
    proxy->setAnswerDelay(GetParam());
    logOn();
    enterTab(TfraCommPorts::kDecl.tab);
    EXPECT_EQ(ports()->Port(3)->Parity()->currentText(), "Odd");
    writeTheSequencerAndAPoint();

    // After the sequencer block's write, a Global point and the flash, each once.
    enterTab(kGlobalTab);
    auto* live = globalChild<TQCheckBox>("LivePPM");
    const auto livePoint = std::uint16_t(pointOf("LivePPM"));
    const bool was = unit->value(livePoint).toBool();
    unit->clearReceived();
    live->click();
    form->tbtnWriteClick();
    settle();
    EXPECT_EQ(unit->receivedCount(kWriteEntry), 1);
    EXPECT_NE(unit->value(livePoint).toBool(), was);
    unit->clearReceived();
    const int flashes = unit->counters().flashWrites;
    engine()->ExecuteCommand("WriteConfig", "");
    settle();
    EXPECT_EQ(unit->receivedCount(kWriteFlash), 1);
    EXPECT_EQ(unit->counters().flashWrites, flashes + 1);
    EXPECT_TRUE(shownTexts().isEmpty()) << shownTexts().join(" | ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(AnswerDelays, SlowNetwork, ::testing::Values(150, 400, 700, 1000),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Answers" + std::to_string(info.param) + "msLate";
                         });

// Every answer held 0.2 to 1.2 s at random, in order (a cellular link), from the logon on: the
// logon succeeds, every Global box shows its own point's value, three typed boxes are each
// written once, and an archive download is whole.
TEST_F(HeldAnswers, AtRandomFromTheLogonOn)
{
    LogDBMgr::Instance()->Clear();
    giveUnitTwoArchiveLogs(unit);
    proxy->setRandomAnswerDelay(200, 1200, 515);
    logOn();
    giveTheBoxesValuesOfTheirOwn();
    enterTab(kGlobalTab);
    expectEachBoxItsOwnValue();

    unit->clearReceived();
    type("ledId", "UNIT-18");
    type("ledSite", "SOUTH FIELD");
    type("ledLocation", "BAY 9");
    form->tbtnWriteClick();
    settle();
    EXPECT_EQ(unit->receivedCount(kWriteText), 3);
    EXPECT_EQ(unit->value(std::uint16_t(pointOf("ledId"))).toString(), "UNIT-18");
    EXPECT_EQ(unit->value(std::uint16_t(pointOf("ledSite"))).toString(), "SOUTH FIELD");
    EXPECT_EQ(unit->value(std::uint16_t(pointOf("ledLocation"))).toString(), "BAY 9");
    ASSERT_TRUE(messages().isEmpty()) << messages().join(" | ").toStdString();

    holdTwoArchiveLogsRead();
    unit->clearReceived();
    testenv::dialogs().clear();
    testenv::dialogs().answerButton(QMessageBox::No);
    engine()->ExecuteCommand("ReadALog", "");
    settle();
    EXPECT_TRUE(messages().isEmpty()) << messages().join(" | ").toStdString();
    EXPECT_EQ(LogDBMgr::Instance()->RecordCount(), 400u);
}

// After a fast logon, a single read's answer comes 0.3 s late and its retry's 0.9 s: the next
// reads show their own values; then a text write's refusal comes late: it is told as refused.
TEST_F(HeldAnswers, OneAnswerLateAndItsRetrysLaterStill)
{
    logOn();
    giveTheBoxesValuesOfTheirOwn();
    // Single reads answer with type 0x02.
    proxy->holdAnswer(0x02, 1, 300);
    proxy->holdAnswer(0x02, 2, 900);
    enterTab(kGlobalTab);
    expectEachBoxItsOwnValue();
    ASSERT_TRUE(messages().isEmpty()) << messages().join(" | ").toStdString();

    UnitModel::MessageFault refuse;
    refuse.requestType = kWriteText;
    refuse.kind = UnitModel::MessageFault::Kind::Reject;
    unit->addFault(refuse);
    proxy->holdAnswer(0xFF, 1, 300);
    unit->clearReceived();
    type("ledSite", "SOUTH FIELD");
    form->tbtnWriteClick();
    settle();
    EXPECT_EQ(unit->value(std::uint16_t(pointOf("ledSite"))).toString(), "NORTH FIELD");
    EXPECT_FALSE(messages().isEmpty()) << "a refused write passed as done";
}

namespace {

// What each data box of a page shows, by the box.
std::map<const QWidget*, QString> boxTexts(const QWidget* page)
{
    std::map<const QWidget*, QString> texts;
    for (const QWidget* w : page->findChildren<QWidget*>()) {
        if (!w->property("DbId").isValid())
            continue;
        if (const auto* edit = dynamic_cast<const TQLabeledEdit*>(w))
            texts[w] = edit->Text();
        else if (const auto* combo = qobject_cast<const QComboBox*>(w))
            texts[w] = combo->currentText();
        else if (const auto* button = qobject_cast<const QAbstractButton*>(w); button && button->isCheckable())
            texts[w] = button->isChecked() ? "checked" : "unchecked";
    }
    return texts;
}

// The texts the link shows on the status line.
class StatusTips : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::StatusTip)
            texts << static_cast<QStatusTipEvent*>(event)->tip();
        return false;
    }
    QStringList texts;
};

// Pages read on links that repeat answers, against what a read on a quiet link shows.
class RepeatedAnswers : public HeldAnswers {
protected:
    using Texts = std::map<const QWidget*, QString>;
    // Enters the tab so that it is read: from the events tab, which reads nothing, when it is shown.
    void enterAfresh(int tab)
    {
        if (form->PageControlMain()->currentIndex() == tab)
            enterTab(kEventsTab);
        enterTab(tab);
    }
    // Each float and text point of the tabs a value of its own; what each box shows once read on
    // a quiet link.
    std::map<int, Texts> readOnAQuietLink(std::initializer_list<int> tabs)
    {
        for (int tab : tabs) {
            enterTab(tab);
            for (int id : DataBase::Instance()->expressScan.MainList()) {
                const DatabasePoint* point = DataBase::Instance()->GetPointById(id);
                if (point && point->GetTypeName() == "float") {
                    EXPECT_TRUE(unit->setValue(std::uint16_t(id), id + 0.5)) << id;
                } else if (point && point->GetTypeName() == "text") {
                    EXPECT_TRUE(unit->setValue(std::uint16_t(id), QStringLiteral("T%1").arg(id))) << id;
                }
            }
        }
        std::map<int, Texts> own;
        for (int tab : tabs) {
            enterAfresh(tab);
            own[tab] = boxTexts(form->Frame(tab));
        }
        return own;
    }
    // Enters the tab and waits until each of its reads has ended: no read runs or waits and the
    // line has been quiet longer than a repeat is late (a repeat the link sees only after a read
    // has the page read again); then every box shows what it showed on the quiet link. Returns
    // the milliseconds from the click on the tab until its read (and what it queued) had ended.
    qint64 expectEachBoxItsOwnValue(int tab, const Texts& own)
    {
        SCOPED_TRACE(tab);
        if (form->PageControlMain()->currentIndex() == tab)
            enterTab(kEventsTab);
        const qint64 start = proxy->nowMs();
        enterTab(tab);
        const qint64 readMs = proxy->nowMs() - start;
        for (int wait = 0; wait < 8; ++wait) {
            settle();
            const std::uint64_t seen = linkrepeats::Count();
            proxy->wait(1100);
            if (!engine()->IsBusy() && linkrepeats::Count() == seen)
                break;
        }
        const Texts shown = boxTexts(form->Frame(tab));
        for (const auto& [box, text] : own)
            EXPECT_EQ(shown.at(box), text) << box->objectName().toStdString() << " " << box->property("DbId").toInt();
        return readMs;
    }
    // The technician was told on the status line that the link repeated an answer.
    static void expectToldOfARepeat(const StatusTips& tips)
    {
        EXPECT_TRUE(std::any_of(tips.texts.begin(), tips.texts.end(), [](const QString& text) {
            return text.contains("repeat", Qt::CaseInsensitive);
        })) << tips.texts.join(" | ").toStdString();
    }
};

}  // namespace

// A gateway repeats one multi-read answer in three, 0.3 to 1 s late, on a link answering in 0.1 to
// 0.4 s: once each page read has ended, every box of the Streams and Global pages shows its own
// point's value, and the technician was told that the link repeated an answer.
TEST_F(RepeatedAnswers, AGatewayRepeatsOneMultiReadAnswerInThreeLate)
{
    logOn();
    auto own = readOnAQuietLink({kStreamsTab, kGlobalTab});
    ASSERT_GT(own[kStreamsTab].size(), 40u);

    StatusTips tips;
    form->installEventFilter(&tips);
    proxy->setRandomAnswerDelay(100, 400, 80);
    proxy->repeatAnswersLate(kMultiReadAnswer, 3, 300, 1000, 81);
    // How long the Streams page's read keeps its tabs locked is a figure of the link's pace (no
    // timed target here): recorded with the test's result.
    RecordProperty("StreamsPageReadMs", static_cast<int>(expectEachBoxItsOwnValue(kStreamsTab, own[kStreamsTab])));
    expectEachBoxItsOwnValue(kGlobalTab, own[kGlobalTab]);
    form->removeEventFilter(&tips);
    EXPECT_GT(proxy->lateRepeats(), 0);
    expectToldOfARepeat(tips);
    EXPECT_TRUE(messages().isEmpty()) << messages().join(" | ").toStdString();
}

// A unit that never repeats the entry index in its answers (an entry's read names nothing), one
// answer in four sent twice, 0 to 0.3 s of jitter: every box of the Global page (its texts read
// one by one) shows its own point's value, and the technician was told.
TEST_F(RepeatedAnswers, AUnitThatNeverRepeatsTheIndexBehindRepeatedAnswers)
{
    unit->setRepeatsEntryIndex(false);
    logOn();
    auto own = readOnAQuietLink({kGlobalTab});
    ASSERT_EQ(own[kGlobalTab].at(globalChild<QWidget>("ledSite")), "T" + QString::number(pointOf("ledSite")));

    StatusTips tips;
    form->installEventFilter(&tips);
    proxy->setRandomAnswerDelay(0, 300, 82);
    proxy->repeatEveryAnswer(4);
    expectEachBoxItsOwnValue(kGlobalTab, own[kGlobalTab]);
    form->removeEventFilter(&tips);
    expectToldOfARepeat(tips);
    EXPECT_TRUE(messages().isEmpty()) << messages().join(" | ").toStdString();
}

namespace {

// The main window on a link that slows to 2.8 s after a fast logon, at the default settings.
class SlowingLink : public RepeatedAnswers {
protected:
    // What the status line shows, from when the link slowed, in the link's time.
    class TimedTips : public QObject {
    public:
        explicit TimedTips(const PacedLink& link) : link_(link) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::StatusTip)
                tips.emplace_back(link_.nowMs() - startMs_, static_cast<QStatusTipEvent*>(event)->tip());
            return false;
        }
        void start() { startMs_ = link_.nowMs(); }
        std::vector<std::pair<qint64, QString>> tips;

    private:
        const PacedLink& link_;
        qint64 startMs_ = 0;
    };
    // The boxes shown while the tab reads, each against its own point's value (after each of the
    // simulated line's events, or every 50 ms on a real one): a box showing anything else is
    // written down with the text it showed.
    class BoxWatch {
    public:
        BoxWatch(const QWidget* page, const Texts& own, PacedLink& link) : page_(page), own_(own), link_(link)
        {
            if (link.simulated()) {
                link.sim().watch(50, [this] { look(); });
                return;
            }
            QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
            timer_.start(50);
        }
        ~BoxWatch()
        {
            if (link_.simulated())
                link_.sim().watch(0, nullptr);
        }
        void look()
        {
            ++looks;
            for (const auto& [box, text] : boxTexts(page_))
                if (own_.count(box) && text != own_.at(box))
                    wrong.insert(box->objectName() + " showed \"" + text + "\" for \"" + own_.at(box) + "\"");
        }
        int looks = 0;
        std::set<QString> wrong;

    private:
        const QWidget* page_;
        const Texts& own_;
        PacedLink& link_;
        QTimer timer_;
    };
    // Shows the tab afresh and waits until its read has ended, each exchange 2.8 s.
    void enterOnTheSlowLink(int tab)
    {
        enterTab(kEventsTab);
        form->PageControlMain()->setCurrentIndex(tab);
        waitForTheSlowLink();
    }
    void waitForTheSlowLink()
    {
        ASSERT_TRUE(waitFor([&] { return !engine()->IsBusy(); }, 60'000));
    }
    // The back-off the status line named for an answer at least the link's 2.8 s late (a host held
    // up finds it later still), 0 before it named one.
    static int ticksNamed(const TimedTips& tips)
    {
        static const QRegularExpression named(
            QStringLiteral("^The unit answered (2\\.[89]|[3-9]\\.\\d) s late: in Communications Setup, TimeOuts, set "
                           "Backoff Timer to (\\d+) \\(ticks of 55 ms\\)\\.$"));
        int ticks = 0;
        for (const auto& [ms, tip] : tips.tips)
            if (const QRegularExpressionMatch m = named.match(tip); m.hasMatch())
                ticks = m.captured(2).toInt();
        return ticks;
    }
    static QString joined(const std::vector<std::pair<qint64, QString>>& tips)
    {
        QStringList texts;
        for (const auto& [ms, tip] : tips)
            texts << QStringLiteral("%1 ms: %2").arg(ms).arg(tip);
        return texts.join(" | ");
    }
};

}  // namespace

// After a fast logon the link slows to 2.8 s: while the Global page reads, no box shows another
// point's value (a box keeps its own or is marked stale); the status line tells within 5 s that the
// unit is not answering or answered late, and names the back-off that waits for it. With that
// back-off set in the Communications Setup form, the page reads the unit's values and a typed box
// is written once.
TEST_F(SlowingLink, ALinkThatSlowsToTwoPointEightSecondsAfterTheLogon)
{
    logOn();
    auto own = readOnAQuietLink({kGlobalTab});
    const Texts& global = own[kGlobalTab];
    ASSERT_GT(global.size(), 10u);

    TimedTips tips(*proxy);
    form->installEventFilter(&tips);
    {
        BoxWatch watch(form->Frame(kGlobalTab), global, *proxy);
        tips.start();
        proxy->setAnswerDelay(2800);
        enterOnTheSlowLink(kGlobalTab);
        // The answer of the read's first send comes after the read has ended.
        proxy->waitFor([&] { return ticksNamed(tips) > 0; }, 3000);
        watch.look();
        EXPECT_GT(watch.looks, 20);
        EXPECT_TRUE(watch.wrong.empty())
            << QStringList(watch.wrong.begin(), watch.wrong.end()).join(" | ").toStdString();
    }
    form->removeEventFilter(&tips);
    const QString answeredLate = QString::fromLatin1(commstatus::linktext::kAnsweredLate).section("%1", 0, 0);
    const auto told = std::find_if(tips.tips.begin(), tips.tips.end(), [&](const auto& tip) {
        return tip.second.startsWith(commstatus::linktext::kNotAnswering) || tip.second.startsWith(answeredLate);
    });
    ASSERT_NE(told, tips.tips.end()) << joined(tips.tips).toStdString();
    EXPECT_LE(told->first, 5000) << joined(tips.tips).toStdString();
    const int ticks = ticksNamed(tips);
    ASSERT_GT(ticks, 0) << joined(tips.tips).toStdString();

    // The technician sets that back-off in the Communications Setup form and logs on again (the
    // logon's 150 exchanges would take 7 minutes at 2.8 s: it goes on a fast link), then the link
    // is slow from the first request on. The page read that failed has logged the technician off.
    if (StateMgr::Instance()->IsLoggedOn())
        form->tbtnLogoffClick();
    waitForTheSlowLink();
    form->tbtnCommClick();
    QWidget* setup = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "Comm" && w->isVisible())
            setup = w;
    ASSERT_NE(setup, nullptr);
    setup->findChild<QLineEdit*>("edBackoffTimer")->setText(QString::number(ticks));
    setup->findChild<QPushButton*>("btnOK")->click();
    proxy->setAnswerDelay(0);
    testenv::dialogs().clear();
    logOn();
    proxy->setAnswerDelay(2800);

    giveTheBoxesValuesOfTheirOwn();
    enterOnTheSlowLink(kGlobalTab);
    HeldAnswers::expectEachBoxItsOwnValue();
    unit->clearReceived();
    type("ledSite", "SOUTH FIELD");
    form->tbtnWriteClick();
    waitForTheSlowLink();
    EXPECT_EQ(unit->receivedCount(kWriteText), 1);
    EXPECT_EQ(unit->value(std::uint16_t(pointOf("ledSite"))).toString(), "SOUTH FIELD");
    EXPECT_EQ(globalChild<TQLabeledEdit>("ledSite")->Text(), "SOUTH FIELD");
    EXPECT_TRUE(messages().isEmpty()) << messages().join(" | ").toStdString();
}

namespace {

constexpr int kArchiveTab = 3;
constexpr int kMultiRead = 0x32;
constexpr int kLogRecordAnswer = 0x25;

// The gateways a technician meets between the program and the unit: one that takes one client at
// a time, a serial server whose line outlives its connections, a unit that leaves the entry index
// out of some answers.
class Gateways : public RepeatedAnswers {
protected:
    // One client at a time and a serial server's line that outlives its connections are the
    // proxy's sockets'.
    Gateways() { simulated = false; }
    // Nothing the unit received since it was cleared changes it.
    void expectNothingWritten() const
    {
        for (const QByteArray& m : unit->received())
            EXPECT_TRUE(unitrequests::onlyReads(std::uint8_t(m[1]))) << "a request of type " << int(std::uint8_t(m[1]));
    }
};

}  // namespace

// A gateway that takes one client at a time and refuses a new connection for 300 ms after a close,
// one multi-read answer in forty lost: the program logs on over its one connection and reads the
// Global page, each box its own point's value, with no box.
TEST_F(Gateways, OneClientAtATimeOneAnswerInFortyLost)
{
    proxy->setOneClient(true, 300);
    // The logon's first multi-read and its forty-first.
    proxy->loseAnswerTo(kMultiRead, 1);
    proxy->loseAnswerTo(kMultiRead, 40);
    logOn();
    giveTheBoxesValuesOfTheirOwn();
    proxy->loseAnswerTo(kMultiRead, 2);
    enterTab(kGlobalTab);
    HeldAnswers::expectEachBoxItsOwnValue();
    EXPECT_EQ(proxy->connectionsPassedOn(), 1);
    EXPECT_TRUE(messages().isEmpty()) << messages().join(" | ").toStdString();
}

// A serial line at 9600 baud behind a serial server, each answer of the Global page's read 0.4 to
// 1 s late (its late bytes reach whatever connection is up): the read ends without a read error,
// and no box shows another point's value.
TEST_F(Gateways, ASerialLineWhoseMultiReadAnswersComeLate)
{
    proxy->setSerialServer(true);
    logOn();
    auto own = readOnAQuietLink({kGlobalTab});
    proxy->setBaudRate(9600);
    proxy->setRandomAnswerDelay(400, 1000, 84);
    expectEachBoxItsOwnValue(kGlobalTab, own[kGlobalTab]);
    EXPECT_FALSE(messages().join("|").contains("Read error")) << messages().join(" | ").toStdString();
}

// A unit that leaves the entry index out of one answer in five (bytes the program does not read):
// an answer that left it out fits its read. One alike byte for byte to another entry's answer of
// the last moments is asked once more, as nothing it carries tells it from that one's copy; the
// logon otherwise sends what it sends to a unit that always repeats it, and no read is told "No
// Response" while the unit answers. The logons' times are recorded with the test's result
// (the pace itself is held in the engine's simulated time).
TEST_F(Gateways, AUnitThatLeavesTheEntryIndexOutOfOneAnswerInFive)
{
    constexpr int kEvery = 5;
    // The messages the unit received, each send again of the one before left out.
    const auto requestsReceived = [this] {
        std::vector<QByteArray> requests = unit->received();
        requests.erase(std::unique(requests.begin(), requests.end()), requests.end());
        return requests;
    };
    // Entry reads the unit answered without their index and that came again at once.
    const auto sentAgainAfterIndexOut = [this] {
        const std::vector<QByteArray> received = unit->received();
        int entryReads = 0;
        int again = 0;
        for (std::size_t i = 0; i + 1 < received.size(); ++i)
            if (std::uint8_t(received[i][1]) == kReadEntry && ++entryReads % kEvery == 0 &&
                received[i + 1] == received[i])
                ++again;
        return again;
    };
    QElapsedTimer clock;
    clock.start();
    unit->clearReceived();
    logOn();
    RecordProperty("RepeatingLogonMs", static_cast<int>(clock.elapsed()));
    const std::vector<QByteArray> repeating = requestsReceived();
    ASSERT_GT(repeating.size(), 20u);
    form->tbtnLogoffClick();
    settle();
    testenv::dialogs().clear();
    unit->setLeavesEntryIndexOut(kEvery);
    clock.restart();
    unit->clearReceived();
    logOn();
    RecordProperty("LeavingOutLogonMs", static_cast<int>(clock.elapsed()));
    EXPECT_LE(sentAgainAfterIndexOut(), static_cast<int>(repeating.size()) / kEvery);
    EXPECT_TRUE(requestsReceived() == repeating) << "the logon's requests differ from a repeating unit's";
    EXPECT_FALSE(shownTexts().join("|").contains("No Response")) << shownTexts().join(" | ").toStdString();
}

// Log configuration reads behind a serial server that repeats one record's answer, then holds one
// 3.6 s: every log's record in the Log Setup window is its own (a record taken for the next log's
// would repeat a code and have the window offer its repair), no repair is offered and nothing is
// written to the unit.
TEST_F(Gateways, LogSetupBehindASerialServerThatRepeatsAndHoldsARecord)
{
    constexpr std::uint16_t kLogged[logrecord::kLogs] = {pid::Stream1Gain,
                                                         pid::PurgeTime,
                                                         pid::Stream1Zero,
                                                         pid::Stream1CalibrationScheduledDayOfWeek,
                                                         pid::BlackTapeDetectVoltsMV,
                                                         pid::Streams};
    const auto codeOf = [](int log) { return std::uint8_t(0x31 + log); };
    for (int log = 0; log < logrecord::kLogs; ++log) {
        const LogRecord record{std::uint8_t(log), 1, 60, codeOf(log), 2, {388, kLogged[log]}};
        unit->setLogRecord(log, QByteArray(reinterpret_cast<const char*>(&record), sizeof record));
    }
    proxy->setSerialServer(true);
    logOn();
    enterTab(kArchiveTab);
    auto* window = shellwindows::Get<TLogFrm>("LogFrm");
    const auto expectTheUnitsRecords = [&] {
        for (int log = 0; log < TLogFrm::kTabs; ++log) {
            SCOPED_TRACE(log);
            EXPECT_EQ(DataBase::Instance()->LogRecords()[std::size_t(log)].LogIDCode, codeOf(log));
            TfraArchiveHdr* frame = window->Frame(log);
            ASSERT_EQ(frame->Grid()->rowCount(), 1);
            EXPECT_EQ(frame->Grid()->Cells(TfraArchiveHdr::colLogID, 0), QString::number(codeOf(log)));
            EXPECT_EQ(frame->Grid()->Cells(TfraArchiveHdr::colPointName, 0),
                      QString::fromStdString(DataBase::Instance()->GetPointById(kLogged[log])->GetName()));
        }
        EXPECT_FALSE(shownTexts().join("|").contains("Invalid Log Configuration"))
            << shownTexts().join(" | ").toStdString();
    };

    // Log Hourly's record comes a second time 20 to 50 ms behind it, while the read of Log Daily
    // waits for its own, 0.1 s away.
    unit->clearReceived();
    testenv::dialogs().clear();
    proxy->setAnswerDelay(100);
    proxy->repeatAnswersLate(kLogRecordAnswer, 2, 20, 50, 84);
    QTimer once;
    once.setInterval(0);
    QObject::connect(&once, &QTimer::timeout, [&] {
        if (proxy->lateRepeats() > 0) {
            proxy->repeatAnswersLate(kLogRecordAnswer, 0, 0, 0, 0);
            once.stop();
        }
    });
    once.start();
    window->show();
    settle();
    ASSERT_EQ(proxy->lateRepeats(), 1);
    expectTheUnitsRecords();
    window->hide();

    // Log Daily's record held 3.6 s.
    testenv::dialogs().clear();
    proxy->holdAnswer(kLogRecordAnswer, 3, 3600);
    window->show();
    waitFor([&] { return !engine()->IsBusy(); }, 30'000);
    QTest::qWait(1500);
    settle();
    expectTheUnitsRecords();
    testenv::dialogs().answerButton(QMessageBox::No);
    window->reject();
    expectNothingWritten();
}
