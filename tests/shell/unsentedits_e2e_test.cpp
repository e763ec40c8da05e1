// The technician's unsent edits against the emulated unit, through the real libraries: only what
// was typed, chosen or clicked in a box counts; an action the unit did not take is never sent
// later; a page's own change asks nothing; and what was typed survives every leave that does not
// happen.
#include "pagefixture.h"

#include "dbtextentry.h"
#include "globalpage.h"
#include "ridovaz.h"
#include "streamframes.h"
#include "streamspage.h"
#include "timestamptoken.h"
#include "waitwindow.h"

#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstring>

namespace {

class UnsentEdits : public PageWithUnit {
protected:
    static constexpr int kAnalysisTab = 0;
    static constexpr int kGlobalTab = 5;
    static constexpr int kStreamsTab = 6;
    static constexpr int kTrendFilterLength = 34;
    static constexpr int kPurgeTime = 10;
    static constexpr int kClock = 388;
    static constexpr int kBypass = 330;
    static constexpr int kTapeAdvance = 331;
    static constexpr int kWriteEntry = 0x04;
    static constexpr int kWriteEntries = 0x06;

    void TearDown() override
    {
        shellwindows::SetFactory("TimeSyncDlg", {});
        PageWithUnit::TearDown();
    }

    TQLabeledEdit* globalBox(const char* name) const
    {
        return form->Frame(kGlobalTab)->findChild<TQLabeledEdit*>(name);
    }

    // The point ids the unit was sent values for.
    std::vector<int> pointsWritten() const
    {
        Ridovaz17041417 map;
        std::vector<int> ids;
        for (const QByteArray& m : unit->received()) {
            const int type = static_cast<std::uint8_t>(m.at(1));
            if (type == kWriteEntry || type == kWriteEntries)
                ids.push_back(map.GetPointId(static_cast<std::uint16_t>(static_cast<std::uint8_t>(m.at(2)) |
                                                                        (static_cast<std::uint8_t>(m.at(3)) << 8))));
        }
        return ids;
    }

    QString mode() const { return form->findChild<QLabel*>("ModeDisp")->text(); }
};

bool wasWritten(const std::vector<int>& ids, int id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

TEST_F(UnsentEdits, AFailedTapeAdvanceOrBypassIsNeverSentByALaterWriteNorAskedAbout)
{
    logOn();
    enterTab(kGlobalTab);
    // A request that changes the unit goes once over TCP, and a request the unit shows only by
    // doing it is not read back: one silence each.
    emulator->silence(1);
    form->tbtnTapeAdvanceClick();
    form->Button("tbtnBypass")->setChecked(true);
    emulator->silence(1);
    form->tbtnBypassClick();
    settle();
    EXPECT_EQ(emulator->pendingFaults(), 0);
    ASSERT_EQ(messages().size(), 2) << messages().join(" | ").toStdString();
    for (int id : {kTapeAdvance, kBypass})
        EXPECT_FALSE(DataBase::Instance()->GetPointById(id)->IsModified()) << id;

    testenv::dialogs().clear();
    unit->clearReceived();
    type(globalBox("ledPurgeTime")->Edit(), "45");
    form->tbtnWriteClick();
    settle();
    EXPECT_EQ(unit->value(kPurgeTime).toInt(), 45);
    const std::vector<int> written = pointsWritten();
    EXPECT_FALSE(wasWritten(written, kTapeAdvance));
    EXPECT_FALSE(wasWritten(written, kBypass));
    EXPECT_EQ(unit->value(kTapeAdvance).toInt(), 0);
    EXPECT_EQ(unit->value(kBypass).toInt(), 0);
    // The bypass's confirmation, never come, may still come: the link cannot tell the write's own
    // from it, so the write is told as not confirmed, and its read-back names what the unit holds.
    EXPECT_EQ(messages(),
              QStringList({"Error writing to database\nThe unit did not confirm the request: it may have "
                           "taken it.\nWhether the unit took Global: Purge Time (s) is not known yet: it is read "
                           "back next.",
                           "Read back, the unit holds Global: Purge Time (s) as written."}))
        << messages().join(" | ").toStdString();
    EXPECT_FALSE(DataBase::Instance()->GetPointById(kPurgeTime)->IsModified());

    // Nothing is left to ask about.
    testenv::dialogs().clear();
    form->tbtnLogoffClick();
    settle();
    EXPECT_TRUE(messages().isEmpty()) << messages().join(" | ").toStdString();
    EXPECT_TRUE(form->GetBool("LoggingOn"));
}

TEST_F(UnsentEdits, AFailedClockSyncLeavesTheUnitsClockShownAndIsNeverSentLater)
{
    // Saturday 4 May 2024, 12:00:00: a moment the unit's clock does not hold.
    const std::uint32_t token = *timestamp::fromDateAndTime(QDate(2024, 5, 4), QTime(12, 0, 0));
    shellwindows::SetFactory("TimeSyncDlg", [token] {
        auto* dialog = new QDialog;
        dialog->setProperty("TimestampToken", token);
        return dialog;
    });
    logOn();
    enterTab(kAnalysisTab);
    modals.answers = {[](QDialog& d) { d.accept(); }};
    emulator->silence(2);
    form->tbtnSyncClick();
    settle();
    ASSERT_EQ(messages().size(), 1) << messages().join(" | ").toStdString();
    EXPECT_FALSE(DataBase::Instance()->GetPointById(kClock)->IsModified());

    // The unit's clock moves on, and the next read shows it.
    const std::uint32_t later = token + 86400;
    ASSERT_TRUE(unit->setValue(kClock, static_cast<qlonglong>(later)));
    const std::string laterText = std::to_string(static_cast<std::int32_t>(later));
    EXPECT_TRUE(waitFor([&] { return DataBase::Instance()->GetPointText(kClock) == laterText; }))
        << "the analysis page's poll shows " << DataBase::Instance()->GetPointText(kClock);
    // The write goes out from a page that does not poll.
    enterTab(kGlobalTab);

    testenv::dialogs().clear();
    unit->clearReceived();
    form->tbtnWriteClick();
    settle();
    EXPECT_FALSE(wasWritten(pointsWritten(), kClock));
    EXPECT_EQ(unit->value(kClock).toLongLong(), static_cast<qlonglong>(later));
    EXPECT_TRUE(messages().isEmpty()) << messages().join(" | ").toStdString();
}

TEST_F(UnsentEdits, ExitAnsweredNoKeepsWhatWasTypedForTheNextWrite)
{
    form->show();
    logOn();
    enterTab(kGlobalTab);
    TQLabeledEdit* site = globalBox("ledSite");
    type(site->Edit(), "North yard");
    testenv::dialogs().clear();

    // Not exiting: nothing more is asked, nothing is lost.
    testenv::dialogs().answerButton(QMessageBox::No);
    form->tbtnExitClick();
    EXPECT_EQ(messages(), QStringList{"Logging on status.\n\nContinue logging off and exit?"});
    // Exiting, but not without the edits: Cancel stays too.
    testenv::dialogs().answerButton(QMessageBox::Yes);
    testenv::dialogs().answerButton(QMessageBox::Cancel);
    form->tbtnExitClick();
    EXPECT_EQ(messages().size(), 3);
    EXPECT_EQ(messages().back(), "Not written to the unit: Global: Tag. Write them now?");
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(site->Text(), "North yard");

    form->tbtnWriteClick();
    settle();
    EXPECT_EQ(unit->value(1).toString(), "North yard");
    EXPECT_TRUE(form->UnsentEdits().isEmpty());
}

TEST_F(UnsentEdits, APagesOwnClampIsNeitherAskedAboutNorStopsOpensWriteRebootAndLogoff)
{
    ASSERT_TRUE(unit->setValue(kTrendFilterLength, 200));
    logOn();
    enterTab(kGlobalTab);
    ASSERT_EQ(globalBox("TrendFilterLength")->Text(), "10") << "the page shows the clamp";
    EXPECT_TRUE(form->UnsentEdits().isEmpty());

    // Save As with nothing typed asks nothing.
    QTemporaryDir dir;
    const QString path = dir.filePath("clamped.cfg");
    testenv::dialogs().clear();
    testenv::dialogs().answerText(path);
    form->tbtnSaveAsClick();
    settle();
    EXPECT_TRUE(messages().isEmpty()) << messages().join(" | ").toStdString();
    ASSERT_TRUE(QFile::exists(path));

    // Opening it and writing it into the unit ends off line, as the program says it will.
    testenv::dialogs().clear();
    testenv::dialogs().answerText(path);
    testenv::dialogs().answerButton(QMessageBox::Yes);
    form->tbtnOpenClick();
    settle();
    const QStringList shown = messages();
    ASSERT_EQ(shown.size(), 2) << shown.join(" | ").toStdString();
    EXPECT_TRUE(shown[0].startsWith("Do you wish to write this configuration into the unit?"));
    EXPECT_TRUE(shown[1].startsWith("Please press OK button.")) << shown[1].toStdString();
    EXPECT_EQ(unit->counters().reboots, 1);
    EXPECT_TRUE(form->GetBool("LoggingOn")) << "logged off";
    EXPECT_EQ(mode(), "OFF LINE");
}

TEST_F(UnsentEdits, AnEditIsNamedOnceOnThePageWhereItWasMade)
{
    logOn();
    enterTab(kStreamsTab);
    auto* streams = qobject_cast<TfraAnalyzerStreams*>(form->Frame(kStreamsTab));
    auto* gain = dynamic_cast<TQLabeledEdit*>(streams->StreamFrames()[0]->ledGainFactor());
    ASSERT_NE(gain, nullptr);
    type(gain->Edit(), "1.25");
    enterTab(kAnalysisTab);  // whose Gain shows the same point
    testenv::dialogs().clear();
    testenv::dialogs().answerButton(QMessageBox::Cancel);
    form->tbtnLogoffClick();
    const QStringList shown = messages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith("Not written to the unit: Streams: ")) << shown[0].toStdString();
    EXPECT_EQ(shown[0].count("Gain"), 1) << shown[0].toStdString();
    EXPECT_FALSE(shown[0].contains("Analysis")) << shown[0].toStdString();
}

// An alarm limit sits in its alarm's row, whose caption is its enable box's: named by the row as
// the screen shows it, the point's own name after it, so the enable box is not taken for the edit.
TEST_F(UnsentEdits, TheAlarmLimitsTypedIntoAreNamedByTheirRowAndTheirPoints)
{
    logOn();
    enterTab(kStreamsTab);
    auto* streams = qobject_cast<TfraAnalyzerStreams*>(form->Frame(kStreamsTab));
    TfraAnaSetDefn* h2s = streams->StreamFrames()[0]->SetFrames()[streamspage::tabOf(analyzer::H2S)];
    for (const auto& [box, text] :
         {std::pair{streamspage::Box::edAlarm1Limit, "45"}, std::pair{streamspage::Box::ledPAALimit, "90"}}) {
        QWidget* w = h2s->BoxWidget(box);
        auto* line = qobject_cast<QLineEdit*>(w);
        if (auto* labeled = dynamic_cast<TQLabeledEdit*>(w))
            line = labeled->Edit();
        ASSERT_NE(line, nullptr);
        type(line, text);
    }
    testenv::dialogs().clear();
    testenv::dialogs().answerButton(QMessageBox::Cancel);
    form->tbtnLogoffClick();
    EXPECT_EQ(messages(), QStringList{"Not written to the unit: Streams: Stream 1: H2S: High Alarm Enable (Limit); "
                                      "Streams: Stream 1: H2S: High High Alarm Enable (Limit). Write them now?"});
}

TEST_F(UnsentEdits, ARefusedBoxOnAnotherPageIsNamedWithItsPageAndNoWaitWindowBesideIt)
{
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    logOn();
    enterTab(kGlobalTab);
    TQLabeledEdit* purge = globalBox("ledPurgeTime");
    type(purge->Edit(), "99999999999");
    enterTab(kStreamsTab);
    auto* streams = qobject_cast<TfraAnalyzerStreams*>(form->Frame(kStreamsTab));
    type(dynamic_cast<TQLabeledEdit*>(streams->StreamFrames()[0]->ledGainFactor())->Edit(), "1.25");
    testenv::dialogs().clear();
    std::vector<bool> waitShown;
    // A real message box runs the event loop while it waits for its OK, the write still running.
    testenv::dialogs().whileShowing([&](const ScriptedDialogService::Shown&) {
        waitShown.push_back(TWait::Instance()->isVisible());
        QCoreApplication::processEvents();
    });

    form->tbtnWriteClick();
    settle();
    EXPECT_EQ(messages(), QStringList{"Global: Purge Time (s): Please enter a value between 0 and 65535."});
    EXPECT_EQ(waitShown, std::vector<bool>{false});
    EXPECT_EQ(form->PageControlMain()->currentIndex(), kGlobalTab);
    // The box takes the focus once the write has ended and the page is enabled again.
    EXPECT_TRUE(waitFor([&] { return form->focusWidget() == purge->Edit(); }));
    EXPECT_EQ(purge->Text(), "99999999999");
}

TEST_F(UnsentEdits, ABadEntryStillBeingTypedIsToldOfBeforeTheLeaveAsks)
{
    form->show();
    logOn();
    enterTab(kGlobalTab);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QLineEdit* purge = globalBox("ledPurgeTime")->Edit();
    struct Leave {
        void (TFormMain::*click)();
        const char* typed;  // a new text each time: the box tells of a text once
        QMessageBox::StandardButton answer;
        QString question;
    };
    const Leave leaves[] = {
        {&TFormMain::tbtnLogoffClick, "99999999999", QMessageBox::Cancel,
         "Not written to the unit: Global: Purge Time (s). Write them now?"},
        {&TFormMain::tbtnExitClick, "88888888888", QMessageBox::No,
         "Logging on status.\n\nContinue logging off and exit?"},
    };
    for (const Leave& leave : leaves) {
        purge->setFocus();
        purge->selectAll();
        QTest::keyClicks(purge, leave.typed);  // no Enter: the edit is still going on
        ASSERT_EQ(QApplication::focusWidget(), purge);
        testenv::dialogs().clear();
        testenv::dialogs().answerButton(QMessageBox::Ok);
        testenv::dialogs().answerButton(leave.answer);
        (form.get()->*leave.click)();
        EXPECT_EQ(messages(),
                  (QStringList{"Global: Purge Time (s): Please enter a value between 0 and 65535.", leave.question}))
            << leave.typed;
        EXPECT_FALSE(form->GetBool("LoggingOn")) << "logged off";
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(purge->text(), leave.typed);
    }
}

TEST_F(UnsentEdits, YesDuringARunningReadWritesAfterItAndThenLogsOff)
{
    logOn();
    enterTab(kGlobalTab);
    type(globalBox("ledPurgeTime")->Edit(), "45");
    testenv::dialogs().clear();
    // The unit answers slowly, so the logoff is clicked while the read waits for it.
    emulator->setTurnaroundMs(40);
    bool clicked = false;
    QTimer click;
    click.setInterval(5);
    QObject::connect(&click, &QTimer::timeout, [&] {
        if (clicked || !engine()->IsRunning())
            return;
        clicked = true;
        testenv::dialogs().answerButton(QMessageBox::Yes);
        form->tbtnLogoffClick();
    });
    click.start();
    form->tbtnPollClick();
    click.stop();
    ASSERT_TRUE(clicked);
    EXPECT_TRUE(waitFor([&] { return form->GetBool("LoggingOn") && !engine()->IsRunning(); }));
    EXPECT_EQ(messages(), QStringList{"Not written to the unit: Global: Purge Time (s). Write them now?"});
    EXPECT_EQ(unit->value(kPurgeTime).toInt(), 45);
    EXPECT_EQ(mode(), "OFF LINE");
}
