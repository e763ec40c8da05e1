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
    // What the Global page's read sends: its multi-reads and its single reads. A request sent
    // again right behind itself counts once, unless countAskedAgain. The link asks a batch again
    // at once when its answer is alike to another answered in the last moments (points all 0),
    // and how many such fall within those moments depends on the machine's pace.
    std::pair<int, int> readsSent(bool countAskedAgain = false) const
    {
        std::pair<int, int> sent;
        QByteArray last;
        for (const QByteArray& message : unit->received()) {
            const int type = message.size() < 2 ? -1 : static_cast<unsigned char>(message[1]);
            const bool counted = countAskedAgain || message != last;
            last = message;
            if (counted && type == kRepeatsMultiRead)
                ++sent.first;
            else if (counted && type == kRepeatsReadEntry)
                ++sent.second;
        }
        return sent;
    }
    QString specialPanel() const { return form->SpecialPanel()->text(); }
    // The batches read since the first `from` multi-reads the unit received: the link asks a batch
    // whose answer is alike to another's (points all 0) once more at once, which reads it once.
    int batchesRead(int from = 0) const
    {
        int batches = 0;
        int multiReads = 0;
        QByteArray last;
        for (const QByteArray& message : unit->received()) {
            if (message.size() < 2 || static_cast<unsigned char>(message[1]) != kRepeatsMultiRead)
                continue;
            if (multiReads++ >= from && message != last)
                ++batches;
            last = message;
        }
        return batches;
    }
    // The batches of one whole read of the unit that saw no repeat. The poll is stopped for good:
    // its reads would count too.
    int batchesOfACleanWholeRead()
    {
        StopPolling = true;
        settle();
        unit->clearReceived();
        const std::uint64_t before = linkrepeats::Count();
        const auto outcome = engine()->AddCommandAndWait(engine()->FindCommand("ReadFull"), "");
        EXPECT_EQ(outcome, ActiveObjectEngine::Outcome::Succeeded);
        EXPECT_EQ(linkrepeats::Count(), before);
        return batchesRead();
    }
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
    const int readAfterTold = batchesRead(sentWhenTold);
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
    // Told during the read's first request, the read again begins with that same request.
    const auto twice = readsSent(true);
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

    // Back to the logon: after the repeat came one whole read (the read under way when it was
    // told, or the next when it was told between two, then the whole read), not the rest of the
    // pass first nor two whole reads.
    const int wholeRead = batchesOfACleanWholeRead();
    EXPECT_GE(readAfterTold, wholeRead);
    EXPECT_LE(readAfterTold, wholeRead + 1);
}

// A link that repeats answers through every pass of the full read: no configuration file is
// saved from what it read (another point's value may be in it), and the technician is told.
TEST_F(LinkRepeats, NoFileIsSavedFromAReadThatKeptSeeingRepeats)
{
    logOn();
    // Also keeps the poll from reading after the save: a clean read of its own would rightly take
    // the words off the status line.
    const int wholeRead = batchesOfACleanWholeRead();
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
    // Three passes: the first two ended at their first reads (the same batch, asked again at once,
    // which counts once), the last read everything.
    EXPECT_GE(batchesRead(), wholeRead);
    EXPECT_LT(batchesRead(), 2 * wholeRead);
    EXPECT_TRUE(messages().contains("The configuration could not be read from the unit; the file was not saved."))
        << messages().join(" | ").toStdString();
    EXPECT_EQ(specialPanel(), linkrepeats::kStillRepeating);
}
