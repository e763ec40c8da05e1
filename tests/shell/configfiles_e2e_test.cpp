// Save, Save As and Open of the main window: logged off against the database alone, logged on
// against the emulated unit through the real libraries over loopback TCP.
#include "formmainfixture.h"
#include "unitlinkfixture.h"

#include "configfile.h"
#include "database.h"
#include "dbtextentry.h"
#include "globalpage.h"
#include "logoncommands.h"
#include "pollcommands.h"
#include "qadvcolumngrid.h"
#include "unitemulator.h"
#include "unitmodel.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The text a rejected configuration file produces; both the logged-off and the logged-on Open
// tests expect exactly this message and nothing else.
constexpr char kWrongFile[] = "Configuration File Is Wrong!";
// Shown once for each of Save, Save As and Open tried while the command engine is running one
// command or holds another in its queue.
constexpr char kBusy[] = "Please wait for current task to finish, then proceed.";
// Only the start of the last message is compared against this, since the failing write cases add
// the name of the block that was found unchanged after it.
constexpr char kNotWritten[] =
    "The configuration was not written completely into the unit; it was not stored "
    "permanently and the analyzer was not rebooted.";

// Returns an empty array when the file cannot be opened, so a missing file never compares equal to
// written content such as "previous".
QByteArray fileContent(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE here only returns from this helper on failure. The calling test goes on and then
// fails on its own content checks.
void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Adds file-focused helpers and a temporary folder to the main window fixture. Each test gets its
// own folder, and the folder is removed with the fixture, so saved files never carry over between
// tests.
class ConfigFiles : public FormMainFixture {
protected:
    // The message boxes shown, without the file dialogs.
    static QStringList messages() { return testenv::dialogs().messageTexts(); }
    // Counts every shown dialog that is not a message box, with each bool adding 0 or 1. A result
    // of zero proves that no Open or Save dialog was reached.
    static int fileDialogs()
    {
        int n = 0;
        for (const auto& shown : testenv::dialogs().shown())
            n += shown.kind != DialogService::Kind::Message;
        return n;
    }
    // Keeps the order and repeats of ran, filtered to the wanted names. For example, ran {"Busy",
    // "X", "Waiting"} with names {"Waiting", "Busy"} gives {"Busy", "Waiting"}, so a test can
    // check both which commands ran and in what order.
    std::vector<std::string> ranOf(std::initializer_list<const char*> names) const
    {
        std::vector<std::string> out;
        for (const auto& name : ran)
            for (const char* wanted : names)
                if (name == wanted)
                    out.push_back(name);
        return out;
    }

    QTemporaryDir dir;
};

// Runs the window against an emulated unit reached over loopback TCP, so logged-on file operations
// go through the real link.
class ConfigFilesWithUnit : public ConfigFiles {
protected:
    // The unit is started before the window fixture. If it fails to start, the fatal assertion
    // returns before the window is built, and the test body is not run.
    void SetUp() override
    {
        ASSERT_TRUE(startUnitOnLoopback(emulator, unit));
        ConfigFiles::SetUp();
    }

    // The window fixture is torn down first. The settle delay and StopPolling are then reset to
    // their defaults so the next test does not inherit them, and the emulator is destroyed last.
    void TearDown() override
    {
        ConfigFiles::TearDown();
        LogonCommand::SetSettleDelay(LogonCommand::kSettleMs);
        StopPolling = false;
        emulator.reset();
    }

    // Logs on through the scripted logon dialogs. In read-only mode one button press is enough.
    // Update mode replaces that answer with the update button and its password, which the write
    // tests need.
    void logOn(bool updateMode = false)
    {
        modals.answers = {ScriptedModals::press("btnReadOnly")};
        if (updateMode)
            modals.answers = {ScriptedModals::press("btnUpdate"), ScriptedModals::password("qe$3916")};
        form->tbtnLogonClick();
        // As the other tests read this flag, false means the logon finished and the window is
        // logged on; true means it is logged off.
        ASSERT_FALSE(form->GetBool("LoggingOn")) << messages().join(" | ").toStdString();
        // Nothing polls behind the file operations.
        form->PageControlMain()->setCurrentIndex(5);
        // Dialogs, received requests and the list of commands run are cleared here, so each test
        // counts only what its own file operations cause.
        testenv::dialogs().clear();
        unit->clearReceived();
        ran.clear();
    }

    // The commands of the write road that another part of the program brings, as stand-ins that
    // end as the real ones do.
    void writeStandIns(bool directSucceeds)
    {
        // Records the parameter the window gave WriteDirect, so a test can compare it with the
        // number of points loaded.
        standIn("WriteDirect", [this] { directParam = engine()->FindCommand("WriteDirect")->GetParam(); });
        succeeds("WriteDirect", directSucceeds);
        standIn({"WriteConfig", "Reboot"});
    }

    // A configuration file whose blocks differ from what the unit holds.
    QString fileWithBlocks()
    {
        // Builds a sequencer block, a timer block and a log record that all differ from the
        // defaults, publishes them and saves them to a file.
        DataBase* db = DataBase::Instance();
        SequencerConfiguration s = db->GetSequencer().GetImage();
        s.Enable = 1;
        s.Depth = 2;
        s.Automatic[1] = {2, 3};
        db->GetSequencer().SetImage(s);
        db->GetSequencer().Publish();
        TimerXConfiguration t = db->GetTimerXManager().GetImage();
        t.Timers[4].ScheduleHour = 17;
        db->GetTimerXManager().SetImage(t);
        db->GetTimerXManager().Publish();
        db->LogRecords()[3].LogIDCode = 41;
        const QString path = dir.filePath("unit.cfg");
        EXPECT_TRUE(SaveConfigurationFile(path));
        // The raw bytes of the two blocks as saved. After a write, the tests compare them byte for
        // byte with what the emulated unit holds.
        sequencerInFile = QByteArray(reinterpret_cast<const char*>(&s), sizeof s);
        timersInFile = QByteArray(reinterpret_cast<const char*>(&t), sizeof t);
        // What the window holds now differs from the file.
        db->GetSequencer().SetImage({});
        // Emptying both images after the save makes the window differ from the file. An Open that
        // applies the file therefore shows up as a change.
        db->GetTimerXManager().SetImage({});
        return path;
    }

    // Points into the emulator that startUnitOnLoopback sets up; it is not owned here, and it
    // stays usable only while emulator is alive.
    UnitModel* unit = nullptr;
    std::unique_ptr<UnitEmulator> emulator;
    std::string directParam;
    QByteArray sequencerInFile;
    QByteArray timersInFile;
};

}  // namespace

// --- logged off ------------------------------------------------------------------------------

TEST_F(ConfigFiles, LoggedOffSaveWritesTheDatabaseAndSaveThenReusesTheFile)
{
    // A distinct value that the test can then find in the saved XML text.
    DataBase::Instance()->LogRecords()[1].LogIDCode = 57;
    const QString path = dir.filePath("first");  // the dialog adds the extension
    // Queues the path that the next file dialog will return.
    testenv::dialogs().answerText(path);
    form->tbtnSaveClick();
    // The dialog adds ".cfg" to a name without an extension, so the saved file is "first.cfg".
    const QString saved = path + ".cfg";
    ASSERT_TRUE(QFile::exists(saved)) << messages().join(" | ").toStdString();
    EXPECT_TRUE(fileContent(saved).contains("LogIDCode=\"57\""));
    EXPECT_EQ(form->SaveDialogFileName(), saved);
    EXPECT_EQ(form->StatusPanelText(0), "Configuration successfully saved to file \"first.cfg\"");
    // The only dialog is the save dialog, which shows its filter text; no message box appears on
    // success.
    ASSERT_EQ(testenv::dialogs().shown().size(), 1u);
    EXPECT_EQ(testenv::dialogs().shown()[0].text, "Sentrel515 Configuration (*.cfg *.CFG)");

    // The file exists: the next Save writes to it without a dialog.
    DataBase::Instance()->LogRecords()[1].LogIDCode = 58;
    // A second Save opens no dialog, so the shown count stays at 1. The file is rewritten with 58.
    form->tbtnSaveClick();
    EXPECT_EQ(testenv::dialogs().shown().size(), 1u);
    EXPECT_TRUE(fileContent(saved).contains("LogIDCode=\"58\""));
}

// A page that refuses to store its edits stops a logged-off save: the file would not hold them.
TEST_F(ConfigFiles, APageThatRefusesItsEditsStopsTheSave)
{
    // A grid on the first tab whose BeforePost always refuses. A save checks that every page
    // accepts its pending edits before it writes anything.
    auto* grid = new QAdvColumnGrid(form->PageControlMain()->widget(0));
    grid->BeforePost = [](QAdvColumnGrid*, bool& canPost) { canPost = false; };
    const QString kept = dir.filePath("kept.cfg");
    writeFile(kept, "previous");
    const QString fresh = dir.filePath("fresh.cfg");

    // Both the first Save to a new name and a Save As over an existing file answered with Yes are
    // stopped by the refusal.
    testenv::dialogs().answerText(fresh);
    form->tbtnSaveClick();
    testenv::dialogs().answerText(kept);
    testenv::dialogs().answerButton(QMessageBox::Yes);
    form->tbtnSaveAsClick();

    EXPECT_FALSE(QFile::exists(fresh));
    EXPECT_EQ(fileContent(kept), "previous");
    // The refusal adds no message of its own; the only message is the overwrite question from Save
    // As.
    EXPECT_EQ(messages(), QStringList{"File with this name already exists, do you want to overwrite?\n"});
    EXPECT_FALSE(form->StatusPanelText(0).startsWith("Configuration successfully saved"));
}

TEST_F(ConfigFiles, SaveAsAsksBeforeReplacingAndAFailedSaveKeepsTheFile)
{
    const QString path = dir.filePath("kept.cfg");
    writeFile(path, "previous");
    testenv::dialogs().answerText(path);
    // Answering No to the overwrite question leaves the existing file as it was.
    testenv::dialogs().answerButton(QMessageBox::No);
    form->tbtnSaveAsClick();
    EXPECT_EQ(messages(), QStringList{"File with this name already exists, do you want to overwrite?\n"});
    EXPECT_EQ(fileContent(path), "previous");

    testenv::dialogs().clear();
    // A path inside a folder that does not exist makes the save fail. The failure gives one
    // message that names the full path, and the status line does not report success.
    testenv::dialogs().answerText(dir.filePath("no/such/folder.cfg"));
    form->tbtnSaveAsClick();
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(
        messages()[0].startsWith("Configuration could not be saved to file \"" + dir.filePath("no/such/folder.cfg")));
    EXPECT_FALSE(form->StatusPanelText(0).startsWith("Configuration successfully saved"));
}

TEST_F(ConfigFiles, LoggedOffOpenAppliesASoundFileAndRefusesAWrongOne)
{
    DataBase* db = DataBase::Instance();
    // 900 is saved to the file, then overwritten with 1 in the database, so only an Open that
    // applies the file restores 900.
    db->LogRecords()[2].Frequency = 900;
    const QString good = dir.filePath("good.cfg");
    ASSERT_TRUE(SaveConfigurationFile(good));
    db->LogRecords()[2].Frequency = 1;
    testenv::dialogs().answerText(good);
    form->tbtnOpenClick();
    EXPECT_TRUE(messages().isEmpty()) << messages().join(" | ").toStdString();
    EXPECT_EQ(db->LogRecords()[2].Frequency, 900);
    // The count of points loaded from the file. The logged-on write passes the same number, "977",
    // as the WriteDirect parameter.
    EXPECT_EQ(form->LoadedPointCount(), 977);
    EXPECT_EQ(form->SaveDialogFileName(), good);
    EXPECT_EQ(db->GetDatabaseConfigFileTypeID(), "Sentrel515 DataBase Confi");  // its 25-character field
    ASSERT_EQ(testenv::dialogs().shown().size(), 1u);
    EXPECT_EQ(testenv::dialogs().shown()[0].caption, "Open Sentrel515 Configuraiton File");
    EXPECT_TRUE(form->Button("tbtnSave")->isEnabled());
    EXPECT_TRUE(form->Button("tbtnSaveAs")->isEnabled());

    // A wrong file changes nothing and says so, logged off too.
    QByteArray broken = fileContent(good).replace("Frequency=\"900\"", "Frequency=\"70000\"");
    const QString wrong = dir.filePath("wrong.cfg");
    writeFile(wrong, broken);
    db->LogRecords()[2].Frequency = 5;
    testenv::dialogs().clear();
    testenv::dialogs().answerText(wrong);
    form->tbtnOpenClick();
    EXPECT_EQ(messages(), QStringList{kWrongFile});
    EXPECT_EQ(db->LogRecords()[2].Frequency, 5);
    // A refused file does not replace the file name remembered from the last good Open.
    EXPECT_EQ(form->SaveDialogFileName(), good);
}

TEST_F(ConfigFiles, ACancelledOpenStillOffersSave)
{
    // No path is queued, so the dialog returns no file and Open does nothing more. Even so, Save
    // and Save As must end up enabled.
    form->tbtnOpenClick();
    EXPECT_TRUE(messages().isEmpty());
    EXPECT_TRUE(form->Button("tbtnSave")->isEnabled());
    EXPECT_TRUE(form->Button("tbtnSaveAs")->isEnabled());
}

TEST_F(ConfigFiles, NothingStartsWhileACommandRunsOrWaits)
{
    standIn("Busy", [this] {
        // The engine runs this command and holds another in its queue.
        engine()->ExecuteCommandAndWait("Waiting", "");
        form->tbtnSaveClick();
        form->tbtnSaveAsClick();
        form->tbtnOpenClick();
    });
    standIn("Waiting");
    engine()->ExecuteCommandAndWait("Busy", "");
    engine()->WaitUntilIdle();
    EXPECT_EQ(messages(), (QStringList{kBusy, kBusy, kBusy}));
    EXPECT_EQ(fileDialogs(), 0);
    ASSERT_EQ(testenv::dialogs().shown().size(), 3u);
    // The busy message offers only a Yes button.
    EXPECT_EQ(testenv::dialogs().shown()[0].buttons, QMessageBox::StandardButtons(QMessageBox::Yes));
    // Refusing the file operations does not disturb the engine: both commands still run, in order.
    EXPECT_EQ(ranOf({"Busy", "Waiting"}), (std::vector<std::string>{"Busy", "Waiting"}));
}

TEST_F(ConfigFiles, ThePermanentWriteGoesOnOnlyAfterTheChangesAreAccepted)
{
    standIn({"WriteMain", "WriteConfig", "ExpressRead"});
    auto& changes = DataBase::Instance()->GetChangeList();
    changes.Add(WriteLogRecordsManager::kTimerBlockId);
    // The scripted answers are used in order across both calls. Button2 turns down the first
    // confirmation, so WriteConfig does not run and the pending change stays. Button1 accepts the
    // second confirmation, which runs WriteConfig once and empties the change list.
    modals.answers = {ScriptedModals::press("Button2"), ScriptedModals::press("Button1")};
    form->SetDefaultConfigClick();
    EXPECT_EQ(ranOf({"WriteConfig"}).size(), 0u);
    EXPECT_EQ(changes.Ids().size(), 1u);
    form->SetDefaultConfigClick();
    EXPECT_EQ(ranOf({"WriteConfig"}).size(), 1u);
    EXPECT_TRUE(changes.Ids().empty());
    EXPECT_EQ(modals.captions, (QStringList{"Confirm Changes", "Confirm Changes"}));
}

// --- logged on -------------------------------------------------------------------------------

TEST_F(ConfigFilesWithUnit, LoggedOnSaveReadsTheUnitFirst)
{
    logOn();
    // A 22-byte log record. The check on the saved file shows byte 4 coming back as
    // LogIDCode="73", which proves the save read the unit instead of using the database.
    QByteArray record(22, '\0');
    record[0] = 4;
    record[4] = 73;
    unit->setLogRecord(4, record);
    const QString path = dir.filePath("fromunit.cfg");
    testenv::dialogs().answerText(path);
    form->tbtnSaveClick();
    EXPECT_TRUE(messages().isEmpty()) << messages().join(" | ").toStdString();
    EXPECT_GT(unit->receivedCount(0x32), 10) << "every point is read";
    EXPECT_EQ(unit->receivedCount(0x24), 6);
    EXPECT_TRUE(
        fileContent(path).contains("<LogRecord LOG_NUMBER=\"4\"><LOG Enable=\"0\" Frequency=\"0\" "
                                   "LogIDCode=\"73\""));
    // The saved file stays named on the status line while the link goes on working and falls idle,
    // and a passing hint does not take it away.
    const QString saved = "Configuration successfully saved to file \"" + QFileInfo(path).fileName() + "\"";
    EXPECT_EQ(form->StatusPanelText(0), saved);
    // Polling starts and a status tip comes and goes; after about five seconds the saved-file
    // message must still be on the first panel.
    form->tbtnPollClick();
    QStatusTipEvent hint(QStringLiteral("a hint"));
    QApplication::sendEvent(form.get(), &hint);
    QStatusTipEvent hintEnds{QString()};
    QApplication::sendEvent(form.get(), &hintEnds);
    QTest::qWait(5200);
    EXPECT_EQ(form->StatusPanelText(0), saved);
    EXPECT_GT(unit->receivedCount(0x32) + unit->receivedCount(0x01), 10);
}

// A write that ended whole says so on the status line, and the word stays through the read after
// it and the link falling idle; one that failed leaves no such word.
TEST_F(ConfigFilesWithUnit, AWriteThatEndedWholeLeavesItsWordOnTheStatusLine)
{
    // Update mode is needed for a write. The first pass writes 45 and is accepted. The second pass
    // types 46 and makes the unit reject the 0x04 request, so the unit keeps 45 both times.
    logOn(true);
    form->PageControlMain()->setCurrentIndex(TfraAnalyzerGlobal::kDecl.tab);
    auto* purge = form->findChild<TQLabeledEdit*>("ledPurgeTime");
    ASSERT_NE(purge, nullptr);
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused" : "taken");
        QTest::keyClick(purge->Edit(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(purge->Edit(), refused ? "46" : "45");
        QTest::keyClick(purge->Edit(), Qt::Key_Return);
        testenv::dialogs().clear();
        // The first panel is cleared before each write, so the word left by the first pass cannot
        // satisfy the second pass.
        form->TellOnFirstPanel(QString());
        UnitModel::MessageFault reject;
        reject.requestType = 0x04;
        reject.kind = UnitModel::MessageFault::Kind::Reject;
        if (refused)
            unit->addFault(reject);
        form->tbtnWriteClick();
        QTest::qWait(500);
        EXPECT_EQ(unit->value(10).toInt(), 45);
        EXPECT_EQ(form->StatusPanelText(0), refused ? QString() : QStringLiteral("The write of the edits is complete."))
            << messages().join(" | ").toStdString();
        // Faults are cleared after each pass, so the rejection does not carry over into the next
        // pass or the teardown.
        unit->clearFaults();
    }
}

TEST_F(ConfigFilesWithUnit, ASaveAsksAboutUnsentEditsSoTheFileHoldsWhatTheScreenShows)
{
    logOn(true);
    DataBase* db = DataBase::Instance();
    ASSERT_NE(unit->value(10).toInt(), 45);
    form->PageControlMain()->setCurrentIndex(TfraAnalyzerGlobal::kDecl.tab);
    auto* purge = form->findChild<TQLabeledEdit*>("ledPurgeTime");
    ASSERT_NE(purge, nullptr);
    QTest::keyClick(purge->Edit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(purge->Edit(), "45");
    QTest::keyClick(purge->Edit(), Qt::Key_Return);
    testenv::dialogs().clear();
    const QString question = "Not written to the unit: Global: Purge Time (s). Write them now?";
    const QString path = dir.filePath("edits.cfg");

    testenv::dialogs().answerText(path);
    // Cancel to the question about unsent edits stops the Save As. No file is written, and the
    // edit stays on screen as "45".
    testenv::dialogs().answerButton(QMessageBox::Cancel);
    form->tbtnSaveAsClick();
    EXPECT_EQ(messages(), QStringList{question});
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(db->GetPointText(10), "45");

    testenv::dialogs().clear();
    testenv::dialogs().answerText(path);
    // Yes writes the edit to the unit before saving, so the point is no longer marked as modified
    // and the file holds what the screen shows.
    testenv::dialogs().answerButton(QMessageBox::Yes);
    form->tbtnSaveAsClick();
    EXPECT_EQ(messages(), QStringList{question});
    EXPECT_EQ(unit->value(10).toInt(), 45);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_FALSE(db->GetPointById(10)->IsModified());
}

TEST_F(ConfigFilesWithUnit, AFailedReadBeforeASaveWritesNoFile)
{
    logOn();
    const QString path = dir.filePath("stale.cfg");
    writeFile(path, "previous");
    UnitModel::MessageFault fault;
    fault.requestType = 0x24;
    fault.kind = UnitModel::MessageFault::Kind::Silence;
    // A fault that makes the unit stay silent on 0x24 requests, so the read that comes before the
    // save fails.
    fault.times = 0;
    unit->addFault(fault);
    testenv::dialogs().answerText(path);
    testenv::dialogs().answerButton(QMessageBox::Yes);
    form->tbtnSaveAsClick();
    // The overwrite question comes first and the read of the unit after it. When the read fails,
    // the old file is left untouched.
    EXPECT_EQ(messages(),
              (QStringList{"File with this name already exists, do you want to overwrite?\n", "Read Log Config. error!",
                           "The configuration could not be read from the unit; the file was not saved."}));
    EXPECT_EQ(fileContent(path), "previous");
}

TEST_F(ConfigFilesWithUnit, OpeningAGoodFileAndAnsweringYesWritesItMakesItPermanentAndReboots)
{
    logOn();
    writeStandIns(true);
    const QString path = fileWithBlocks();
    testenv::dialogs().answerText(path);
    testenv::dialogs().answerButton(QMessageBox::Yes);
    form->tbtnOpenClick();
    const QStringList shown = messages();
    ASSERT_EQ(shown.size(), 2) << shown.join(" | ").toStdString();
    EXPECT_EQ(shown[0],
              "Do you wish to write this configuration into the unit?\n"
              "If the answer is NO, only the GUI will be updated with the configuration file.");
    EXPECT_EQ(shown[1],
              "Please press OK button.\n"
              "After pressing OK button, analyzer will automatically reboot, and GUI will LOG OFF.\n"
              "After reboot, you will have to LOG ON again.");
    // The three steps run in this order and each runs exactly once. After the reboot the window is
    // logged off, and Save stays available.
    EXPECT_EQ(ranOf({"WriteDirect", "WriteConfig", "Reboot"}),
              (std::vector<std::string>{"WriteDirect", "WriteConfig", "Reboot"}));
    EXPECT_EQ(directParam, "977");
    EXPECT_EQ(unit->receivedCount(0x26), 6);
    // Byte 4 of log record 3 holds the LogIDCode set to 41 in fileWithBlocks, so the file's log
    // records reached the unit.
    EXPECT_EQ(static_cast<std::uint8_t>(unit->logRecord(3)[4]), 41);
    EXPECT_EQ(unit->sequencer(), sequencerInFile);
    EXPECT_EQ(unit->timers(), timersInFile);
    EXPECT_TRUE(form->GetBool("LoggingOn")) << "logged off";
    EXPECT_TRUE(form->Button("tbtnSave")->isEnabled());
    EXPECT_EQ(form->StatusPanelText(0),
              "Written into the unit, which reboots: configuration file \"" + QFileInfo(path).fileName() + "\"")
        << "how it ended stays to be read";
}

TEST_F(ConfigFilesWithUnit, AnsweringNoLeavesTheUnitUntouched)
{
    logOn();
    writeStandIns(true);
    const QString path = fileWithBlocks();
    testenv::dialogs().answerText(path);
    testenv::dialogs().answerButton(QMessageBox::No);
    form->tbtnOpenClick();
    // With No, no command runs and no request reaches the unit. The file's blocks are still
    // applied to the window, and the window stays logged on.
    EXPECT_TRUE(ranOf({"WriteDirect", "WriteConfig", "Reboot"}).empty());
    EXPECT_TRUE(unit->received().empty());
    EXPECT_EQ(DataBase::Instance()->GetTimerXManager().GetImage().Timers[4].ScheduleHour, 17);
    EXPECT_FALSE(form->GetBool("LoggingOn"));
}

TEST_F(ConfigFilesWithUnit, AWrongFileLoggedOnAsksNothingMoreAndSendsNothing)
{
    logOn();
    writeStandIns(true);
    const QString path = dir.filePath("garbage.cfg");
    // Well-formed XML that the file check still rejects. The write question is never asked, so no
    // answer button is queued.
    writeFile(path, "<ConfigurationDatabase><TimerXConfiguration/></ConfigurationDatabase>");
    testenv::dialogs().answerText(path);
    form->tbtnOpenClick();
    EXPECT_EQ(messages(), QStringList{kWrongFile});
    EXPECT_TRUE(unit->received().empty());
    EXPECT_TRUE(ran.empty());
}

// Each step of the write road runs only after the one before it succeeded.
TEST_F(ConfigFilesWithUnit, AFailedStepStopsBeforeTheFlashWriteAndTheReboot)
{
    // One failing step per case: which commands should have run, how many sequencer writes (0x3E)
    // reached the unit, how the unit mishandles the request, and the text the last message must
    // contain.
    struct Case {
        const char* what;
        bool directSucceeds;
        int faultType;
        std::vector<std::string> ran;
        int sequencerWrites;
        UnitModel::MessageFault::Kind kind = UnitModel::MessageFault::Kind::AnswerType;
        QString told;  // in the last message
    };
    // Confirmed and not carried out: found by the block's read-back, and told by its name.
    const auto dropped = UnitModel::MessageFault::Kind::Drop;
    // The first two cases fail before any sequencer write, so none is counted; the other four fail
    // at or after that write, so one is counted.
    const std::vector<Case> cases = {
        {"direct write fails", false, 0, {"WriteDirect"}, 0, UnitModel::MessageFault::Kind::AnswerType, {}},
        {"log record refused", true, 0x26, {"WriteDirect"}, 0, UnitModel::MessageFault::Kind::AnswerType, {}},
        {"sequencer refused", true, 0x3E, {"WriteDirect"}, 1, UnitModel::MessageFault::Kind::AnswerType, {}},
        {"timers refused", true, 0x42, {"WriteDirect"}, 1, UnitModel::MessageFault::Kind::AnswerType, {}},
        {"sequencer dropped",
         true,
         0x3E,
         {"WriteDirect"},
         1,
         dropped,
         "Read back, the unit holds the sequencer configuration as it was."},
        {"timers dropped",
         true,
         0x42,
         {"WriteDirect"},
         1,
         dropped,
         "Read back, the unit holds the timer configuration as it was."},
    };
    logOn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeStandIns(c.directSucceeds);
        // Saving again also empties the window's images, so each Open applies the file afresh.
        const QString path = fileWithBlocks();
        unit->clearFaults();
        // The unit's blocks as they were before any case wrote the file's.
        unit->setSequencer(QByteArray(UnitModel::kSequencerSize, '\0'));
        unit->setTimers(QByteArray(UnitModel::kTimerSize, '\0'));
        if (c.faultType) {
            UnitModel::MessageFault fault;
            fault.requestType = c.faultType;
            fault.kind = c.kind;
            unit->addFault(fault);
        }
        unit->clearReceived();
        ran.clear();
        testenv::dialogs().clear();
        testenv::dialogs().answerText(path);
        testenv::dialogs().answerButton(QMessageBox::Yes);
        form->tbtnOpenClick();
        // Only WriteDirect runs in every case, so no failure ever reaches WriteConfig or the
        // reboot.
        EXPECT_EQ(ranOf({"WriteDirect", "WriteConfig", "Reboot"}), c.ran);
        EXPECT_EQ(unit->receivedCount(0x3E), c.sequencerWrites);
        ASSERT_FALSE(messages().isEmpty());
        EXPECT_TRUE(messages().last().startsWith(kNotWritten)) << messages().join(" | ").toStdString();
        // An empty told is always contained, so the refusal cases only check the common start of
        // the message.
        EXPECT_TRUE(messages().last().contains(c.told)) << messages().last().toStdString();
        // With no reboot, the window stays logged on after every failed write.
        EXPECT_FALSE(form->GetBool("LoggingOn")) << "still logged on";
    }
}
