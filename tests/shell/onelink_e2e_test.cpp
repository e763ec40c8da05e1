// One queue owns the link, against the emulated unit through the real libraries: what the
// technician presses while the program writes waits its turn instead of starting inside the
// write's wait, a leave during a write loses no edit without a word, and a leave that did not
// happen leaves the page polling.
#include "pagefixture.h"

#include "analogsupply.h"
#include "archiveviewer.h"
#include "boardtester.h"
#include "commportspage.h"
#include "configfile.h"
#include "dbswitches.h"
#include "dbtextentry.h"
#include "factorypage.h"
#include "logconfigwindow.h"
#include "shellwindows.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <chrono>

namespace {

constexpr int kAnalysisTab = 0;
constexpr int kGlobalTab = 5;
constexpr int kStreamsTab = 6;

constexpr int kReadEntries = 0x32;
constexpr int kWriteEntry = 0x04;
constexpr int kWriteString = 0x06;
constexpr int kWriteFlash = 0x08;
constexpr int kReboot = 0x0E;
constexpr int kWriteLogConfig = 0x26;
constexpr int kWriteSequencer = 0x3E;
constexpr int kWriteTimers = 0x42;

// Records when the window last received a close: the moment the program says it is leaving.
class CloseWatch : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Close)
            at = UnitEmulator::Clock::now();
        return false;
    }
    UnitEmulator::Clock::time_point at{};
};

class OneLink : public PageWithUnit {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(startUnitOnLoopback(emulator, unit));
        // An answer held up 1.5 s is still an answer: the link waits 5.5 s for one.
        testenv::pointLinkAtLoopback(emulator->tcpPort(), "100");
        FormMainFixture::SetUp();
        auto poll = std::make_unique<ExpressRead2Command>();
        poll->SetFrameComm(form.get());
        engine()->RegisterCommand("ExpressRead2", std::move(poll));
    }

    QLineEdit* globalEdit(const char* name) const
    {
        return form->Frame(kGlobalTab)->findChild<TQLabeledEdit*>(name)->Edit();
    }

    // Logged on at the Global page, the unit's configuration saved in the folder, the sequencer
    // block's answer to be held the time given; Open's file dialog will pick the saved file.
    void PrepareOpenedFilesWrite(const QTemporaryDir& dir, int sequencerAnswerDelayMs)
    {
        logOn();
        enterTab(kGlobalTab);
        const QString path = dir.filePath("unit.cfg");
        ASSERT_TRUE(SaveConfigurationFile(path));
        UnitEmulator::Fault late{UnitEmulator::Fault::Kind::Late};
        late.delayMs = sequencerAnswerDelayMs;
        late.requestType = kWriteSequencer;
        emulator->injectFault(late);
        unit->clearReceived();
        testenv::dialogs().clear();
        testenv::dialogs().answerText(path);
    }

    // The message types the unit received, in order.
    std::vector<int> receivedTypes() const
    {
        std::vector<int> types;
        for (const QByteArray& m : unit->received())
            types.push_back(static_cast<std::uint8_t>(m.at(1)));
        return types;
    }

    // Frames the unit received after the moment.
    int framesAfter(UnitEmulator::Clock::time_point moment) const
    {
        int count = 0;
        for (const auto& frame : emulator->frames())
            if (frame.forUs && frame.receivedAt > moment)
                ++count;
        return count;
    }

    QString mode() const { return form->findChild<QLabel*>("ModeDisp")->text(); }

    void LeaveDuringAWriteOfFiveValues(bool closeBox);
    enum class Leave { Exit, CloseBox, Logoff };
    void LeaveDuringAnOpenedFilesWrite(Leave leave);
    void ExitWaitingForAWriteWhoseAnswerWentAstray(UnitEmulator::Fault fault);
};

int lastIndexOf(const std::vector<int>& types, int type)
{
    for (int i = static_cast<int>(types.size()) - 1; i >= 0; --i)
        if (types[static_cast<std::size_t>(i)] == type)
            return i;
    return -1;
}

}  // namespace

// Poll, Write, Sync and page changes pressed all through an opened file's write, the sequencer
// block's answer 2.2 s late (long enough for a loaded host's timer to press several times while it
// waits): nothing starts inside the write's exchanges, no read fails, and the write ends with the
// flash write and the reboot, after the blocks.
TEST_F(OneLink, AnOpenedFilesWriteEndsWithItsFlashWriteAndRebootWhateverIsPressedMeanwhile)
{
    QTemporaryDir dir;
    ASSERT_NO_FATAL_FAILURE(PrepareOpenedFilesWrite(dir, 2200));
    testenv::dialogs().answerButton(QMessageBox::Yes);

    int presses = 0;
    int pressesWhileTheBlockWaits = 0;
    QTimer presser;
    QObject::connect(&presser, &QTimer::timeout, [&] {
        if (unit->receivedCount(kWriteSequencer) > 0 && unit->receivedCount(kWriteFlash) == 0)
            ++pressesWhileTheBlockWaits;
        switch (presses++ % 4) {
        case 0:
            form->Button("tbtnPoll")->click();
            break;
        case 1:
            form->Button("tbtnWrite")->click();
            break;
        case 2:
            form->Button("tbtnSync")->click();  // the clock dialog, if it opens, is cancelled
            break;
        default:
            if (form->PageControlMain()->isEnabled())
                form->PageControlMain()->setCurrentIndex(presses % 8 < 4 ? kStreamsTab : kGlobalTab);
        }
    });
    presser.start(60);
    form->tbtnOpenClick();
    presser.stop();
    settle();

    EXPECT_GT(pressesWhileTheBlockWaits, 4);
    for (const QString& text : messages()) {
        EXPECT_FALSE(text.startsWith("Read error")) << text.toStdString();
        EXPECT_FALSE(text.startsWith("The configuration was not written completely")) << text.toStdString();
    }
    const std::vector<int> types = receivedTypes();
    const int logs = lastIndexOf(types, kWriteLogConfig);
    const int sequencer = lastIndexOf(types, kWriteSequencer);
    const int timers = lastIndexOf(types, kWriteTimers);
    const int flash = lastIndexOf(types, kWriteFlash);
    const int reboot = lastIndexOf(types, kReboot);
    EXPECT_EQ(unit->receivedCount(kWriteSequencer), 1);
    ASSERT_GE(logs, 0);
    EXPECT_LT(logs, sequencer);
    EXPECT_LT(sequencer, timers);
    EXPECT_LT(timers, flash);
    EXPECT_LT(flash, reboot);
    EXPECT_EQ(unit->counters().reboots, 1);
    EXPECT_TRUE(form->GetBool("LoggingOn")) << "still logged on after the reboot";
}

// Exit or the close box while a write of five typed values runs, every answer 0.4 s late: the
// question comes at once, with how far the write has come; Wait lets every value reach the unit,
// the program then exits without asking again, and nothing reaches the unit after the window has
// closed.
void OneLink::LeaveDuringAWriteOfFiveValues(bool closeBox)
{
    form->show();
    logOn();
    enterTab(kGlobalTab);
    type(globalEdit("ledId"), "KVT-515");
    type(globalEdit("ledSite"), "Site 7");
    type(globalEdit("ledLocation"), "Hall 3");
    type(globalEdit("ledPurgeTime"), "45");
    type(globalEdit("TrendFilterLength"), "7");
    ASSERT_EQ(form->UnsentEdits().size(), 5) << form->UnsentEdits().join(" | ").toStdString();
    emulator->setTurnaroundMs(400);
    unit->clearReceived();
    testenv::dialogs().clear();
    CloseWatch watch;
    form->installEventFilter(&watch);
    // The writes the unit had received at the click and when the question came.
    std::vector<std::pair<int, int>> asked;
    testenv::dialogs().whileShowing([&](const ScriptedDialogService::Shown&) {
        if (!asked.empty())
            asked.back().second = unit->receivedCount(kWriteEntry) + unit->receivedCount(kWriteString);
    });

    bool left = false;
    QTimer leaver;
    QObject::connect(&leaver, &QTimer::timeout, [&] {
        if (left || unit->receivedCount(kWriteEntry) + unit->receivedCount(kWriteString) < 2)
            return;
        left = true;
        asked.emplace_back(unit->receivedCount(kWriteEntry) + unit->receivedCount(kWriteString), 0);
        testenv::dialogs().answerButton(QMessageBox::Retry);
        closeBox ? static_cast<void>(form->close()) : form->tbtnExitClick();
    });
    leaver.start(20);
    QTimer::singleShot(0, form.get(), [this] { form->tbtnWriteClick(); });
    ASSERT_TRUE(waitFor([&] { return engine()->IsStopRequested(); }, 20000)) << messages().join(" | ").toStdString();
    leaver.stop();
    waitFor([] { return false; }, 600);  // what the link would still carry arrives meanwhile
    form->removeEventFilter(&watch);

    EXPECT_TRUE(left);
    EXPECT_EQ(unit->value(0).toString(), "KVT-515");
    EXPECT_EQ(unit->value(1).toString(), "Site 7");
    EXPECT_EQ(unit->value(2).toString(), "Hall 3");
    EXPECT_EQ(unit->value(10).toInt(), 45);
    EXPECT_EQ(unit->value(34).toInt(), 7);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].second, asked[0].first) << "asked before the next write went";
    EXPECT_EQ(framesAfter(watch.at), 0);
    EXPECT_FALSE(form->isVisible());
    const QStringList shown = messages();
    ASSERT_EQ(shown.size(), 1) << shown.join(" | ").toStdString();
    EXPECT_TRUE(shown[0].startsWith("The write of the edits is not finished: 1 of 5 points written.\n\nStop now: "))
        << shown[0].toStdString();
}

TEST_F(OneLink, ExitDuringAWriteLetsEveryTypedValueReachTheUnitFirst)
{
    LeaveDuringAWriteOfFiveValues(false);
}

TEST_F(OneLink, TheCloseBoxDuringAWriteLetsEveryTypedValueReachTheUnitFirst)
{
    LeaveDuringAWriteOfFiveValues(true);
}

// A write the unit refuses part way while the program waits to exit: told as every waited change
// that fails is, with what the unit holds and the edits that did not reach it, then asked whether
// to exit all the same; staying is the default.
TEST_F(OneLink, AnExitWaitingForAWriteThatFailsStaysAndNamesWhatWasNotWritten)
{
    logOn();
    enterTab(kGlobalTab);
    type(globalEdit("ledPurgeTime"), "45");
    type(globalEdit("TrendFilterLength"), "7");
    emulator->setTurnaroundMs(300);
    UnitEmulator::Fault reject{UnitEmulator::Fault::Kind::Reject};
    reject.requestType = kWriteEntry;
    emulator->injectFault(reject);
    testenv::dialogs().clear();
    QTimer::singleShot(100, form.get(), [this] { form->tbtnExitClick(); });
    form->tbtnWriteClick();
    ASSERT_TRUE(waitFor([&] { return messages().size() >= 2; }, 10000)) << messages().join(" | ").toStdString();
    settle();
    const QStringList shown = messages();
    // The leave says what the unit holds of the edit refused, as its read-back found it, and names
    // the edit not sent, once each.
    EXPECT_EQ(shown.last(),
              "The write of the edits failed. Read back, the unit holds Global: Purge Time (s) as it was: the edit "
              "stays to be written again.\nNot written to the unit, lost as the program exits: Global: Trend Filter "
              "Length.\n\nExit all the same?")
        << shown.join(" | ").toStdString();
    EXPECT_EQ(testenv::dialogs().shown().back().buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_FALSE(shown.contains("Logging on status.\n\nContinue logging off and exit?")) << "asked to leave";
    for (const QString& text : shown)
        EXPECT_FALSE(text.startsWith("Please press OK button.")) << "asked after Wait";
    EXPECT_FALSE(engine()->IsStopRequested());
    EXPECT_FALSE(form->GetBool("LoggingOn")) << "still logged on";
}

// Logoff, or Exit, on the Analysis page with an edit unsent, and Cancel at the question: nothing
// happened, so the page polls on.
TEST_F(OneLink, ALeaveCancelledOnTheAnalysisPageLeavesItPolling)
{
    logOn();
    for (const bool exit : {false, true}) {
        SCOPED_TRACE(exit ? "Exit" : "Logoff");
        enterTab(kGlobalTab);
        type(globalEdit("ledPurgeTime"), exit ? "46" : "45");
        enterTab(kAnalysisTab);
        testenv::dialogs().clear();
        if (exit)
            testenv::dialogs().answerButton(QMessageBox::Yes);
        testenv::dialogs().answerButton(QMessageBox::Cancel);
        exit ? form->tbtnExitClick() : form->tbtnLogoffClick();
        EXPECT_EQ(messages().size(), exit ? 2 : 1) << messages().join(" | ").toStdString();
        unit->clearReceived();
        EXPECT_TRUE(waitFor([&] { return unit->receivedCount(kReadEntries) > 0; }, 6000)) << "no poll read";
        EXPECT_FALSE(form->GetBool("LoggingOn"));
        EXPECT_NE(mode(), "OFF LINE");
    }
}

// Off line, every Factory, Maintenance and Log Configuration action that needs the unit says so
// before it asks anything, its switch does not stay down, and nothing of it reaches the unit at
// the next logon.
TEST_F(OneLink, OffLineTheActionsThatNeedTheUnitSaySoAndSendNothingLater)
{
    const QString logonFirst = "Please logon first, then do this.";
    enterTab(TfraCommPorts::kDecl.tab);
    modals.answers = {ScriptedModals::password("wirp")};
    enterTab(TfraFactory::kDecl.tab);
    auto* factory = qobject_cast<TfraFactory*>(form->Frame(TfraFactory::kDecl.tab));
    ASSERT_NE(factory, nullptr);

    // Each action with what it leaves ticked afterwards (nothing).
    std::vector<std::pair<const char*, QAbstractButton*>> actions;
    for (const char* name : {"butWriteConfigFlash", "btnWipe", "btnWipeLog"})
        actions.emplace_back(name, factory->findChild<QToolButton*>(name));
    actions.emplace_back("LowTape", factory->findChild<QAbstractButton*>("LowTape"));
    actions.emplace_back("Calibrate AS1", factory->Supply(1)->CalibrateButton());
    actions.emplace_back("Calibrate AS2", factory->Supply(2)->CalibrateButton());
    enterTab(TfraBoardTester::kDecl.tab);
    actions.emplace_back("Direct Board Control Enable",
                         form->Frame(TfraBoardTester::kDecl.tab)->findChild<QAbstractButton*>("DirectControlEnable"));
    // Log Setup (enabled off line in update mode) opens no window whose opening would read the unit
    // and offer to repair and store its log configuration.
    enterTab(TfraArchiveViewer::kDecl.tab);
    auto* archive = qobject_cast<TPageFrame*>(form->Frame(TfraArchiveViewer::kDecl.tab));
    ASSERT_NE(archive, nullptr);
    archive->FollowReadOnly(false);
    actions.emplace_back("Log Setup", archive->findChild<QAbstractButton*>("btnLogSetup"));
    auto* logWindow = shellwindows::Get<TLogFrm>("LogFrm");
    ASSERT_NE(logWindow, nullptr);
    for (const char* name : {"btnRead", "btnWrite"})
        actions.emplace_back(name, logWindow->findChild<QAbstractButton*>(name));

    for (const auto& [what, button] : actions) {
        SCOPED_TRACE(what);
        ASSERT_NE(button, nullptr);
        const bool checkedBefore = button->isChecked();
        testenv::dialogs().clear();
        testenv::dialogs().answerButton(QMessageBox::Yes);
        button->click();
        settle();
        EXPECT_EQ(messages(), QStringList{logonFirst});
        EXPECT_EQ(button->isChecked(), checkedBefore);
    }
    // Closing the window offers no permanent write there is no unit for.
    testenv::dialogs().clear();
    logWindow->done(QDialog::Rejected);
    EXPECT_TRUE(messages().isEmpty()) << messages().join(" | ").toStdString();

    enterTab(kGlobalTab);
    logOn();
    settle();
    for (const int type : {kWriteEntry, kWriteString, kWriteFlash, kReboot, kWriteLogConfig, 0x0C, 0x34, 0x36})
        EXPECT_EQ(unit->receivedCount(type), 0) << type;
    EXPECT_EQ(unit->counters().archiveWipes, 0);
    EXPECT_EQ(unit->counters().eventWipes, 0);
    EXPECT_EQ(unit->counters().factoryDefaults, 0);
}

// An opened file's write left during its course, a Site typed meanwhile and the sequencer block's
// answer 2.2 s late: the leave asks at once, and Wait lets the write end whole (blocks, flash
// write, reboot) before the program leaves; the typed Site, which the reboot's logoff kept from
// the unit, is named as not written.
void OneLink::LeaveDuringAnOpenedFilesWrite(Leave leave)
{
    form->show();
    QTemporaryDir dir;
    ASSERT_NO_FATAL_FAILURE(PrepareOpenedFilesWrite(dir, 2200));
    // Write the file into the unit; at the leave's question, wait. The reboot's box is for a
    // technician who stays: a leave that waits is asked nothing more.
    for (const auto answer : {QMessageBox::Yes, QMessageBox::Retry})
        testenv::dialogs().answerButton(answer);

    bool left = false;
    QTimer leaver;
    QObject::connect(&leaver, &QTimer::timeout, [&] {
        if (left || unit->receivedCount(kWriteSequencer) == 0 || unit->receivedCount(kWriteFlash) > 0)
            return;
        left = true;
        type(globalEdit("ledSite"), "Site 9");
        switch (leave) {
        case Leave::Exit:
            form->tbtnExitClick();
            break;
        case Leave::CloseBox:
            form->close();
            break;
        case Leave::Logoff:
            form->tbtnLogoffClick();
            break;
        }
    });
    leaver.start(50);
    form->tbtnOpenClick();
    leaver.stop();
    if (leave == Leave::Logoff)
        ASSERT_TRUE(waitFor([&] { return form->GetBool("LoggingOn") && !engine()->IsBusy(); }, 20000));
    else
        ASSERT_TRUE(waitFor([&] { return engine()->IsStopRequested(); }, 20000))
            << messages().join(" | ").toStdString();

    EXPECT_TRUE(left);
    const std::vector<int> types = receivedTypes();
    const int sequencer = lastIndexOf(types, kWriteSequencer);
    const int timers = lastIndexOf(types, kWriteTimers);
    const int flash = lastIndexOf(types, kWriteFlash);
    const int reboot = lastIndexOf(types, kReboot);
    ASSERT_GE(sequencer, 0);
    EXPECT_LT(sequencer, timers);
    EXPECT_LT(timers, flash);
    EXPECT_LT(flash, reboot);
    EXPECT_EQ(unit->counters().reboots, 1);
    EXPECT_NE(unit->value(1).toString(), "Site 9");
    const QStringList shown = messages();
    EXPECT_FALSE(shown.contains("Logging on status.\n\nContinue logging off and exit?")) << "asked to leave";
    for (const QString& text : shown)
        EXPECT_FALSE(text.startsWith("Please press OK button.")) << "asked after Wait";
    ASSERT_FALSE(shown.isEmpty());
    // The unit's reboot logged the program off: what was typed meanwhile goes with the exit, or stays
    // in its box, logged off.
    EXPECT_EQ(shown.last(), "The program logged off before the edits could be written.\n" +
                                QString(leave == Leave::Logoff ? "Not written to the unit, kept in their boxes until "
                                                                 "the next logon: Global: Tag."
                                                               : "Not written to the unit, lost as the program exits: "
                                                                 "Global: Tag."))
        << shown.join(" | ").toStdString();
    if (leave == Leave::Logoff) {
        EXPECT_TRUE(form->GetBool("LoggingOn")) << "still logged on";
    }
}

TEST_F(OneLink, ExitDuringAnOpenedFilesWriteLetsItEndWithItsFlashWriteAndReboot)
{
    LeaveDuringAnOpenedFilesWrite(Leave::Exit);
}

TEST_F(OneLink, TheCloseBoxDuringAnOpenedFilesWriteLetsItEndWithItsFlashWriteAndReboot)
{
    LeaveDuringAnOpenedFilesWrite(Leave::CloseBox);
}

TEST_F(OneLink, LogoffDuringAnOpenedFilesWriteLetsItEndWithItsFlashWriteAndReboot)
{
    LeaveDuringAnOpenedFilesWrite(Leave::Logoff);
}

// A write whose answer went astray (stopped part way), the program waiting to exit: the unit may
// have taken it, so the edit is read back and told as the unit holds it, and the edit not sent
// is named, once.
void OneLink::ExitWaitingForAWriteWhoseAnswerWentAstray(UnitEmulator::Fault fault)
{
    logOn();
    enterTab(kGlobalTab);
    type(globalEdit("ledPurgeTime"), "45");
    type(globalEdit("TrendFilterLength"), "7");
    fault.requestType = kWriteEntry;
    emulator->injectFault(fault);
    testenv::dialogs().clear();
    QTimer::singleShot(100, form.get(), [this] { form->tbtnExitClick(); });
    form->tbtnWriteClick();
    ASSERT_TRUE(waitFor([&] { return messages().size() >= 2; }, 30000)) << messages().join(" | ").toStdString();
    settle();
    const QStringList shown = messages();
    EXPECT_EQ(unit->value(10).toInt(), 45);
    // The write told its failure, then what the unit holds, read back.
    const auto told = std::find_if(shown.begin(), shown.end(), [](const QString& text) {
        return text.startsWith("Error writing to database\n") &&
               text.endsWith(
                   "\nWhether the unit took Global: Purge Time (s) is not known yet: it is read back next.\n"
                   "Not sent, kept to be written again: Global: Trend Filter Length.");
    });
    ASSERT_NE(told, shown.end()) << shown.join(" | ").toStdString();
    EXPECT_EQ(*std::next(told), "Read back, the unit holds Global: Purge Time (s) as written.");
    EXPECT_EQ(shown.last(),
              "The write of the edits failed. Read back, the unit holds Global: Purge Time (s) as written.\n"
              "Not written to the unit, lost as the program exits: Global: Trend Filter Length.\n\nExit all the "
              "same?")
        << shown.join(" | ").toStdString();
    for (const QString& text : shown)
        EXPECT_FALSE(text.startsWith("The edits were not written to the unit")) << text.toStdString();
    EXPECT_FALSE(engine()->IsStopRequested());
}

TEST_F(OneLink, AnExitWaitingForAWriteWhoseAnswerWasCutDoesNotSayItWasNotWritten)
{
    UnitEmulator::Fault cut{UnitEmulator::Fault::Kind::Chunks};
    cut.chunkSize = 2;
    cut.gapMs = 8000;
    ExitWaitingForAWriteWhoseAnswerWentAstray(cut);
}
