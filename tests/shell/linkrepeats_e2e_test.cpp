// The link tells the program that an answer came to no request (a repeated or late answer): what
// the program read meanwhile is read again before it stands as the unit's, the read under way by
// itself, the page shown when no read runs, and never without end.
#include "pagefixture.h"

#include "linkrepeats.h"
#include "winmsg.h"

#include <QFile>
#include <QLabel>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QTimer>

namespace {

constexpr int kRepeatsGlobalTab = 5;
constexpr int kRepeatsMultiRead = 0x32;
constexpr int kRepeatsReadEntry = 0x01;

class LinkRepeats : public PageWithUnit {
protected:
    void SetUp() override
    {
        PageWithUnit::SetUp();
        linkrepeats::Reset();
    }
    // What the Global page's read sends: its multi-reads and its single reads.
    std::pair<int, int> readsSent() const
    {
        return {unit->receivedCount(kRepeatsMultiRead), unit->receivedCount(kRepeatsReadEntry)};
    }
    QString specialPanel() const { return form->SpecialPanel()->text(); }
};

}  // namespace

TEST_F(LinkRepeats, TheReadUnderWayAndThePageShownAreReadAgain)
{
    // Told during the logon's read of the unit: its pass ends at the read under way, and every
    // point and block is read again.
    unit->clearReceived();
    bool toldAtLogon = false;
    int sentWhenTold = 0;
    QTimer atLogon;
    atLogon.setInterval(0);
    QObject::connect(&atLogon, &QTimer::timeout, [&] {
        if (!toldAtLogon && unit->receivedCount(kRepeatsMultiRead) > 10) {
            toldAtLogon = true;
            sentWhenTold = unit->receivedCount(kRepeatsMultiRead);
            WinMessageEvent message(winmsg::WM_COMMREPEAT);
            QCoreApplication::sendEvent(form.get(), &message);
        }
    });
    atLogon.start();
    logOn();
    atLogon.stop();
    ASSERT_TRUE(toldAtLogon);
    constexpr int kReadAllMultiReads = 63;
    // The read under way when the repeat was told, or the next when it was told between two.
    EXPECT_GE(unit->receivedCount(kRepeatsMultiRead), sentWhenTold + kReadAllMultiReads);
    EXPECT_LE(unit->receivedCount(kRepeatsMultiRead), sentWhenTold + 1 + kReadAllMultiReads);
    settle();
    unit->clearReceived();
    enterTab(kRepeatsGlobalTab);
    const auto once = readsSent();
    ASSERT_GT(once.first, 0);

    // Told while the page's read runs (inside one of its exchanges): the read's pass ends with that
    // exchange and the read reads its points again, whole, before it ends; nothing more is queued.
    unit->clearReceived();
    bool told = false;
    QTimer during;
    during.setInterval(0);
    QObject::connect(&during, &QTimer::timeout, [&] {
        if (!told && engine()->IsRunning() && engine()->Current() == engine()->FindCommand("ExpressRead")) {
            told = true;
            WinMessageEvent message(winmsg::WM_COMMREPEAT);
            QCoreApplication::sendEvent(form.get(), &message);
        }
    });
    during.start();
    form->tbtnPollClick();
    settle();
    during.stop();
    ASSERT_TRUE(told);
    const auto twice = readsSent();
    EXPECT_GT(twice.first + twice.second, once.first + once.second);
    EXPECT_LT(twice.first + twice.second, 2 * (once.first + once.second));
    EXPECT_GE(twice.first, once.first);
    EXPECT_GE(twice.second, once.second);
    EXPECT_EQ(specialPanel(), "");

    // Told while nothing runs: the last read may have ended before the repeat was seen, so the
    // page shown is read again; twice in a row, then the status line says the link keeps
    // repeating and nothing more is read until a read of the technician's own.
    for (int repeat = 1; repeat <= 3; ++repeat) {
        SCOPED_TRACE(repeat);
        unit->clearReceived();
        WinMessageEvent message(winmsg::WM_COMMREPEAT);
        QCoreApplication::sendEvent(form.get(), &message);
        settle();
        if (repeat <= linkrepeats::kReadsAgain) {
            EXPECT_EQ(readsSent(), once);
        } else {
            EXPECT_EQ(readsSent(), std::make_pair(0, 0));
            EXPECT_EQ(specialPanel(), linkrepeats::kStillRepeating);
        }
    }
    form->tbtnPollClick();
    settle();
    unit->clearReceived();
    WinMessageEvent message(winmsg::WM_COMMREPEAT);
    QCoreApplication::sendEvent(form.get(), &message);
    settle();
    EXPECT_EQ(readsSent(), once);
    EXPECT_EQ(linkrepeats::Count(), 6u);
    EXPECT_TRUE(messages().isEmpty()) << messages().join(" | ").toStdString();

    // The link's words on a repeat (told just before its message) stay long enough to be read,
    // as its other words do: the traffic states that follow do not clear them at once.
    const QString repeated = QStringLiteral("An answer came out of turn: the values are read again.");
    QStatusTipEvent tip(repeated);
    QCoreApplication::sendEvent(form.get(), &tip);
    QCoreApplication::sendEvent(form.get(), &message);
    for (int state : {2, 1}) {
        WinMessageEvent traffic(winmsg::WM_COMMSTATE, state);
        QCoreApplication::sendEvent(form.get(), &traffic);
    }
    EXPECT_EQ(form->StatusPanelText(0), repeated);
    settle();
}

// A link that repeats answers through every pass of the full read: no configuration file is
// saved from what it read (another point's value may be in it), and the technician is told.
TEST_F(LinkRepeats, NoFileIsSavedFromAReadThatKeptSeeingRepeats)
{
    logOn();
    settle();
    QTemporaryDir dir;
    const QString path = dir.filePath("repeated.cfg");
    unit->clearReceived();
    QTimer during;
    during.setInterval(0);
    QObject::connect(&during, &QTimer::timeout, [&] {
        if (engine()->IsRunning() && engine()->Current() == engine()->FindCommand("ReadFull")) {
            WinMessageEvent message(winmsg::WM_COMMREPEAT);
            QCoreApplication::sendEvent(form.get(), &message);
        }
    });
    during.start();
    testenv::dialogs().answerText(path);
    form->tbtnSaveClick();
    during.stop();
    settle();
    EXPECT_FALSE(QFile::exists(path));
    // Three passes: the first two ended at their first reads, the last read everything.
    EXPECT_GE(unit->receivedCount(kRepeatsMultiRead), 63);
    EXPECT_LT(unit->receivedCount(kRepeatsMultiRead), 2 * 63);
    EXPECT_TRUE(messages().contains("The configuration could not be read from the unit; the file was not saved."))
        << messages().join(" | ").toStdString();
    EXPECT_EQ(specialPanel(), linkrepeats::kStillRepeating);
}
