// The archive and event log downloads of the main window from the emulated unit through the real
// libraries, over loopback TCP: whole downloads, and a block the unit never answers.
#include "formmainfixture.h"
#include "unitlinkfixture.h"

#include "archiveviewer.h"
#include "database.h"
#include "logcommands.h"
#include "logdbmgr.h"
#include "logoncommands.h"
#include "memoryframes.h"
#include "unitemulator.h"
#include "unitmodel.h"
#include "waitwindow.h"

#include <cstring>

namespace {

constexpr int kArchiveBlock = 0x28;

class LogDownloadWithUnit : public FormMainFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(startUnitOnLoopback(emulator, unit));
        FormMainFixture::SetUp();
        LogDBMgr::Instance()->Clear();

        unit->setValue(21, 2.25);
        unit->setValue(10, 0xDEDE);
        giveUnitTwoArchiveLogs(unit);
        memoryframes::Plan plan;
        plan.records = 300;
        unit->setEvents(memoryframes::events(plan));

        modals.answers = {ScriptedModals::press("btnUpdate"), ScriptedModals::password("qe$3916")};
        form->tbtnLogonClick();
        ASSERT_FALSE(form->GetBool("LoggingOn")) << shownTexts().join(" | ").toStdString();
        holdTwoArchiveLogsRead();
        unit->clearReceived();
        testenv::dialogs().clear();
    }

    void TearDown() override
    {
        FormMainFixture::TearDown();
        LogDBMgr::ReleaseInstance();
        LogonCommand::SetSettleDelay(LogonCommand::kSettleMs);
        emulator.reset();
    }

    // The message boxes shown; the save dialog that the archive viewer opens after every download
    // is no message.
    QStringList shownTexts() const
    {
        QStringList texts;
        for (const auto& shown : testenv::dialogs().shown())
            if (shown.kind == DialogService::Kind::Message)
                texts << shown.text;
        return texts;
    }

    static bool saveDialogShown()
    {
        for (const auto& shown : testenv::dialogs().shown())
            if (shown.kind == DialogService::Kind::SaveFile && shown.caption == "Save Sentrel515 Archive File")
                return true;
        return false;
    }

    UnitModel* unit = nullptr;
    std::unique_ptr<UnitEmulator> emulator;
};

}  // namespace

TEST_F(LogDownloadWithUnit, WholeArchiveAndEventDownloads)
{
    engine()->ExecuteCommandAndWait("ReadALog", "");
    EXPECT_TRUE(shownTexts().isEmpty()) << shownTexts().join(" | ").toStdString();
    const int archiveBlocks = static_cast<int>((unit->archive().size() + 199) / 200);
    EXPECT_EQ(unit->receivedCount(kArchiveBlock), archiveBlocks);
    EXPECT_EQ(form->LocalPBarMax(), static_cast<int>(unit->archive().size() / 200));
    LogDBMgr* logs = LogDBMgr::Instance();
    ASSERT_EQ(logs->RecordCount(), 400u);
    EXPECT_EQ(logs->Count(0), 200);
    EXPECT_EQ(logs->Count(1), 200);
    for (std::size_t i = 1; i < logs->RecordCount(); ++i)
        ASSERT_LT(logs->Record(i - 1).rawTime, logs->Record(i).rawTime);
    EXPECT_EQ(logs->Record(0).ValueText(logs->Record(0).logIndex == 0 ? 0 : 8),
              logs->Record(0).logIndex == 0 ? "2.25" : std::to_string(0xDEDE));

    engine()->ExecuteCommandAndWait("ReadAudit", "");
    EXPECT_TRUE(shownTexts().isEmpty()) << shownTexts().join(" | ").toStdString();
    const QByteArray events = unit->events();
    DataBase* db = DataBase::Instance();
    ASSERT_EQ(db->eventMemory.size(), static_cast<std::size_t>(events.size()));
    EXPECT_EQ(0, std::memcmp(db->eventMemory.data(), events.constData(), db->eventMemory.size()));
    EXPECT_TRUE(enabled("tbtnLogoff"));
}

TEST_F(LogDownloadWithUnit, ABlockThatNeverAnswersEndsTheDownloadWithWhatArrived)
{
    UnitModel::MessageFault silent;
    silent.requestType = kArchiveBlock;
    silent.kind = UnitModel::MessageFault::Kind::Silence;
    silent.after = 5;
    silent.times = 0;
    unit->addFault(silent);

    // One question says what failed and what was read, and offers the save; declined, no file
    // dialog follows.
    testenv::dialogs().answerButton(QMessageBox::No);
    engine()->ExecuteCommandAndWait("ReadALog", "");
    const std::size_t filed = LogDBMgr::Instance()->RecordCount();
    const int blocks = static_cast<int>((unit->archive().size() + 199) / 200);
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("read device memory fail. %1 records were read (5 of %2 "
                                                       "blocks): save them?")
                                            .arg(filed)
                                            .arg(blocks)});
    EXPECT_FALSE(saveDialogShown());
    // Three attempts for the silent block, nothing after it: the first sends twice, the next two
    // once each while the line stays silent.
    EXPECT_EQ(unit->receivedCount(kArchiveBlock), 5 + 2 + 1 + 1);
    EXPECT_GT(filed, 0u);
    EXPECT_LT(filed, 400u);
    EXPECT_FALSE(TWait::Instance()->isVisible());

    // The link still works for the next download, whose save dialog comes without a question.
    unit->clearFaults();
    testenv::dialogs().clear();
    engine()->ExecuteCommandAndWait("ReadALog", "");
    EXPECT_TRUE(shownTexts().isEmpty()) << shownTexts().join(" | ").toStdString();
    EXPECT_TRUE(saveDialogShown());
    EXPECT_EQ(LogDBMgr::Instance()->RecordCount(), 400u);
}

// Two block answers later than the back-off: each block is retried, the late answers are taken
// or dropped by the block they answer, and the grid holds every record of the unit.
TEST_F(LogDownloadWithUnit, LateBlockAnswersLoseNoRecord)
{
    using Fault = UnitEmulator::Fault;
    const Fault onTime{Fault::Kind::Late, 1, 0, 0};
    const Fault late{Fault::Kind::Late, 1, 0, 350};
    // The memory information, then blocks 0 and 1 on time, block 2 late; later, another late one.
    for (const Fault& f : {onTime, onTime, onTime, late, onTime, onTime, onTime, onTime, late})
        emulator->injectFault(f);
    engine()->ExecuteCommandAndWait("ReadALog", "");
    EXPECT_TRUE(shownTexts().isEmpty()) << shownTexts().join(" | ").toStdString();
    EXPECT_TRUE(saveDialogShown());
    EXPECT_EQ(LogDBMgr::Instance()->RecordCount(), 400u);
    EXPECT_EQ(emulator->pendingFaults(), 0);
}
