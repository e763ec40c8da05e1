// The firmware upgrade from the tool bar against the emulated unit behind the real device
// messages, and the upgrade status window with its checklist and its status file.
#include "formmainfixture.h"

#include "commdbpointfacade.h"
#include "imagecommands.h"
#include "pointfixture.h"
#include "securitychk.h"
#include "startup.h"
#include "upgradefiles.h"
#include "upgradewindow.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Painted colour of a checklist label with nothing under way; the tests compare against
// CommandLine's own constants rather than fixed numbers.
constexpr std::uint32_t kBlack = CommandLine::kIdleColour;
// Painted colour of a label whose step is in progress, on the blink's second tick.
constexpr std::uint32_t kYellow = CommandLine::kBlinkColour;
// Painted colour of a label whose step is done; a done label does not blink.
constexpr std::uint32_t kBlue = CommandLine::kDoneColour;
// The second step's title label and its sub-step labels, checked together. After a done step,
// belStep2 can still hold the yellow of its last blink.
const char* const kLabels[] = {"belStep2", "step2", "Step2_1", "Step2_2"};

// Shown only after the write and its read-back both pass, with a "Warning" caption. Ok runs the
// reboot and asks for a restart; Cancel logs off and ends the program without a reboot.
const QString kFinalQuestion =
    "If firmware writing and verification were successful, please press OK button.\n"
    "After pressing OK button, analyzer will automatically reboot, and GUI will restart.\n"
    "After reboot, you have to LOG ON again.";

// Every file the flow keeps lives in the KVT515 folder under the test data home: the status
// record, the saved old configuration and the read-back. The flow is expected to leave that folder
// current.
QString dataFile(const char* name)
{
    return QDir(testenv::dataHome()).filePath(QString("KVT515/") + name);
}

// An ASSERT inside this void helper returns only from the helper. A failed open therefore fails
// the test, but the caller still runs on without the file.
void writeUpgradeFile(const QString& path, const QByteArray& bytes)
{
    // Parent folders are made first, so a path in a fresh temporary folder can be written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // "<missing>" stands for an absent or unreadable file, so it never compares equal to an empty
    // file or to a status record.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The message boxes shown, without the file dialogs.
QStringList messages()
{
    QStringList texts;
    // Only message entries are kept, so the open-file dialog never shifts the indices the tests
    // read, such as messages()[1].
    for (const auto& shown : testenv::dialogs().shown())
        if (shown.kind == DialogService::Kind::Message)
            texts << shown.text;
    return texts;
}

std::uint32_t colour(TfmUpgrade* window, const char* label)
{
    // The colour CommandLine last painted on the named label, not a colour from a style sheet.
    return CommandLine::PaintedColour(window->Label(label));
}

// The main window with the real image commands over the emulated unit; the logon, logoff and
// reboot are stand-ins that report what the real ones would.
class UpgradeFlowTest : public FormMainFixture {
protected:
    void SetUp() override
    {
        // The record, old configuration and read-back are removed before the fixture builds its
        // windows, so no test sees another test's files.
        QFile::remove(dataFile(TfmUpgrade::kStatusFile));
        QFile::remove(dataFile(TfmUpgrade::kOldConfigFile));
        QFile::remove(dataFile(kReadBackFile));
        // Device messages go through this fixture's TableLink, whose unit field plays the device.
        // The tests read that unit's image and the link's sent requests.
        CommDBPointFacade::InstallInstance(std::make_unique<CommDBPointFacade>(link));
        // A zero pause between image polls lets a whole upload finish inside one click. TearDown
        // puts back kPollPauseMs.
        WriteImageCommand::SetPollPause(0);
        FormMainFixture::SetUp();
        standIn("UpgradeCommand", [this] { reportLoggedOn(); });
        // Puts back the buttons and pages a real logoff would leave; expectAborted checks the same
        // three states.
        standIn("Logoff", [this] {
            form->SetState("tbtnLogon", true);
            form->SetState("tbtnLogoff", false);
            form->SetState("EnablePages", true);
        });
        // The reboot does nothing, but its run is recorded in ran, which the tests compare in
        // order.
        standIn("Reboot");
        // Both windows are looked up once and kept, so every test checks the visibility of the
        // same objects.
        upgrade = shellwindows::Get<TfmUpgrade>("fmUpgrade");
        back = shellwindows::Window("Back");
        ASSERT_NE(upgrade, nullptr);
        // The main window is shown so a test can see it hidden once the program ends.
        form->show();
    }
    void TearDown() override
    {
        // The poll pause and RestartRequested are reset after the fixture is torn down. A restart
        // asked for by one test's Ok would otherwise carry into the next test.
        FormMainFixture::TearDown();
        WriteImageCommand::SetPollPause(WriteImageCommand::kPollPauseMs);
        RestartRequested = false;
    }

    QString image(int size)
    {
        // The bytes follow i * 13 + 1, cut to a char, so no byte is zero and neighbouring bytes
        // differ, e.g. 1, 14, 27. A wrong block order or offset then shows in the comparison.
        QByteArray bytes(size, '\0');
        for (int i = 0; i < size; ++i)
            bytes[i] = static_cast<char>(i * 13 + 1);
        // Every call writes the same firmware.bin, so a second call in one test replaces the first
        // file.
        const QString path = dir.filePath("firmware.bin");
        writeUpgradeFile(path, bytes);
        return path;
    }

    // Starts the flow with the old configuration saved and the image chosen.
    void upgradeWith(const QString& imageFile, QMessageBox::StandardButton finalAnswer = QMessageBox::Cancel)
    {
        // With the old configuration present, the flow skips its question about writing without
        // reading the old configuration first. The scripted answers are then taken in order: the
        // file dialog's path, then the final box's button.
        writeUpgradeFile(dataFile(TfmUpgrade::kOldConfigFile), "<ConfigurationDatabase/>");
        testenv::dialogs().answerText(imageFile);
        testenv::dialogs().answerButton(finalAnswer);
        form->tbtnUpgradeClick();
    }

    // The text was shown in a plain box with its OK button, not in a warning.
    static void expectPlainBox(const QString& text)
    {
        // Finds the first dialog shown with exactly this text. A plain box carries the application
        // name as caption and only Ok, unlike the "Warning" final box.
        const auto& shown = testenv::dialogs().shown();
        const auto box = std::find_if(shown.begin(), shown.end(), [&](const auto& s) { return s.text == text; });
        ASSERT_NE(box, shown.end()) << text.toStdString();
        EXPECT_EQ(box->caption, QCoreApplication::applicationName());
        EXPECT_EQ(box->buttons, QMessageBox::Ok);
    }

    // What every way out that keeps the program leaves: logged off, windows hidden, pages and
    // the upgrade button enabled again.
    void expectAborted()
    {
        // Every way out that keeps the program must leave the Logon and Upgrade buttons enabled,
        // the pages enabled, OFF LINE shown, and the status and background windows hidden.
        EXPECT_TRUE(enabled("tbtnLogon"));
        EXPECT_TRUE(enabled("tbtnUpgrade"));
        EXPECT_TRUE(form->PageControlMain()->isEnabled());
        EXPECT_EQ(form->ModeDisp()->text(), "OFF LINE");
        EXPECT_FALSE(upgrade->isVisible());
        EXPECT_FALSE(back->isVisible());
        EXPECT_TRUE(form->isVisible()) << "the program stays";
    }

    // Shared by the two close-box tests, which differ only in the answer given to the third
    // question.
    void closeDuringTheUpload(QMessageBox::StandardButton answer);

    // Records each request type in sent. onSend, when set, runs on each send, and the tests use it
    // to click leaves part-way through an upload.
    TableLink link;
    QTemporaryDir dir;
    TfmUpgrade* upgrade = nullptr;
    QWidget* back = nullptr;
};

}  // namespace

TEST_F(UpgradeFlowTest, AVerifiedImageIsRecordedAndOkRebootsTheUnitAndRestarts)
{
    // 401 bytes count as three blocks of 200 in the messages. The unit is expected to hold 400 of
    // them, and three read-back requests of type 0x3A are counted.
    const QString path = image(401);
    upgradeWith(path, QMessageBox::Ok);
    EXPECT_EQ(messages(), QStringList{kFinalQuestion});
    EXPECT_EQ(testenv::dialogs().shown().back().caption, "Warning");
    EXPECT_EQ(ran, (std::vector<std::string>{"UpgradeCommand", "Reboot", "Logoff"}));
    EXPECT_EQ(link.unit.image(), readFile(path).left(400));
    EXPECT_EQ(link.countType(0x3A), 3);
    // One line per stage: stages 1 and 2 are recorded and stage 3 is not. The restarted program
    // reads back exactly these flags.
    EXPECT_EQ(readFile(dataFile(TfmUpgrade::kStatusFile)), "1\n1\n0\n");
    // The read-back file goes once verification passes; only a failed check keeps it, as the
    // corrupted read-back test expects.
    EXPECT_FALSE(QFile::exists(dataFile(kReadBackFile)));
    for (const char* label : kLabels)
        EXPECT_EQ(colour(upgrade, label), kBlue) << label;
    EXPECT_EQ(upgrade->Progress()->value(), 6);
    EXPECT_TRUE(RestartRequested);
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(upgrade->isVisible());
    // The flow clears AskOnHide while it runs, and a finished flow sets it again, so the record
    // can be asked about later.
    EXPECT_TRUE(upgrade->AskOnHide());

    // The new copy of the program finds the stages and shows the window about 1.1 s after start.
    form.reset();
    shellwindows::DestroyAll();
    shellwindows::CreateStartupWindows();
    form = std::make_unique<TFormMain>();
    form->FormCreate();
    auto* again = shellwindows::Get<TfmUpgrade>("fmUpgrade");
    EXPECT_TRUE(again->StageFlag(1) && again->StageFlag(2) && !again->StageFlag(3));
    for (int tick = 0; tick < 11; ++tick)
        form->Timer1Timer();
    EXPECT_TRUE(again->isVisible());
    EXPECT_TRUE(shellwindows::Existing("Back")->isVisible());
    EXPECT_TRUE(form->MenuItem("UpgradeWindow")->isChecked());
    for (const char* label : kLabels)
        EXPECT_EQ(colour(again, label), kBlue) << label;
}

namespace {
// The scripted dialogs, with a file dialog that leaves another folder current, as a real one may.
class WanderingDialogs : public DialogService {
public:
    // Forwards every call to the scripted service. The one exception is the open-file dialog,
    // which first makes another folder current.
    WanderingDialogs(ScriptedDialogService& scripted, QString folder) : scripted_(scripted), folder_(std::move(folder))
    {}
    QMessageBox::StandardButton message(QMessageBox::Icon icon, const QString& caption, const QString& text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) override
    {
        return scripted_.message(icon, caption, text, buttons, defaultButton);
    }
    QString openFileName(const QString& caption, const QString& dir, const QString& filter) override
    {
        // Changes the current folder before the scripted answer, so code after the dialog that
        // used relative paths would land in the other folder.
        QDir::setCurrent(folder_);
        return scripted_.openFileName(caption, dir, filter);
    }
    QString saveFileName(const QString& caption, const QString& dir, const QString& filter) override
    {
        return scripted_.saveFileName(caption, dir, filter);
    }
    bool inputText(const QString& caption, const QString& prompt, QString& value, bool password) override
    {
        return scripted_.inputText(caption, prompt, value, password);
    }
    int execDialog(QDialog& dialog) override { return scripted_.execDialog(dialog); }

private:
    ScriptedDialogService& scripted_;
    QString folder_;
};
}  // namespace

TEST_F(UpgradeFlowTest, TheReadBackFileIsTouchedOnlyInTheDataDirectory)
{
    QTemporaryDir elsewhere;
    // A decoy read-back in the other folder must come through the flow untouched.
    writeUpgradeFile(QDir(elsewhere.path()).filePath(kReadBackFile), "not ours");
    ScriptedDialogService& scripted = testenv::dialogs();
    WanderingDialogs wandering(scripted, elsewhere.path());
    // Corrupting the third byte fails verification, and a failed check keeps the read-back file so
    // its size can be checked.
    link.unit.setImageCorruptAt(3);  // the read-back then stays for inspection
    writeUpgradeFile(dataFile(TfmUpgrade::kOldConfigFile), "<ConfigurationDatabase/>");
    scripted.answerText(image(401));
    // The wandering service is installed only for the click, and the scripted one is put back
    // before the checks read messages().
    DialogService::install(&wandering);
    form->tbtnUpgradeClick();
    DialogService::install(&scripted);
    EXPECT_EQ(messages(), QStringList{"Verification fail! Please Write Image again."});
    EXPECT_EQ(readFile(QDir(elsewhere.path()).filePath(kReadBackFile)), "not ours");
    // The read-back of 401-byte firmware holds 400 bytes, written in the data folder and not in
    // the folder the dialog left current.
    EXPECT_EQ(readFile(dataFile(kReadBackFile)).size(), 400);
    EXPECT_EQ(QDir::currentPath(), QDir(testenv::dataHome()).filePath("KVT515"));
}

TEST_F(UpgradeFlowTest, CancelInTheFinalBoxClosesWithoutRebootButKeepsTheRecord)
{
    upgradeWith(image(1001));
    // Without Ok the reboot never runs; the logoff still does, and the status record written
    // before the final box stays.
    EXPECT_EQ(ran, (std::vector<std::string>{"UpgradeCommand", "Logoff"}));
    EXPECT_EQ(readFile(dataFile(TfmUpgrade::kStatusFile)), "1\n1\n0\n");
    EXPECT_FALSE(RestartRequested);
    EXPECT_FALSE(form->isVisible()) << "the program ends";
}

TEST_F(UpgradeFlowTest, AnUpgradeWhileLoggedOnPollsNoMoreFromItsStart)
{
    // Already logged on, the flow needs no upgrade logon, so ran starts with the reboot.
    reportLoggedOn();
    engine()->SetPollingEnabled(true);
    bool pollingAtReboot = true;
    standIn("Reboot", [&] { pollingAtReboot = engine()->IsPollingEnabled(); });
    upgradeWith(image(201), QMessageBox::Ok);
    EXPECT_EQ(ran, (std::vector<std::string>{"Reboot", "Logoff"})) << "already logged on: no upgrade logon";
    EXPECT_FALSE(pollingAtReboot) << "no poll read may come between the image commands";
}

TEST_F(UpgradeFlowTest, WithoutTheOldConfigurationNoEndsLoggedOffAndYesGoesOn)
{
    const QByteArray before = readFile(dataFile(TfmUpgrade::kStatusFile));
    // No old configuration was written, so the flow's first question is the one about writing
    // without it. No ends the flow before any request goes to the unit.
    testenv::dialogs().answerButton(QMessageBox::No);
    form->tbtnUpgradeClick();
    EXPECT_EQ(shownTexts(),
              QStringList{"Are you sure you want to write firmware without Reading Old Configuration first?"});
    EXPECT_EQ(testenv::dialogs().shown()[0].caption, "Warning");
    EXPECT_EQ(ran, (std::vector<std::string>{"UpgradeCommand", "Logoff"}));
    expectAborted();
    EXPECT_TRUE(link.sent.empty());

    testenv::dialogs().clear();
    ran.clear();
    testenv::dialogs().answerButton(QMessageBox::Yes);
    testenv::dialogs().answerText(image(201));
    form->tbtnUpgradeClick();
    // Yes goes on as usual: 201 bytes make two blocks of type 0x2E.
    EXPECT_EQ(link.countType(0x2E), 2);
    EXPECT_EQ(readFile(dataFile(TfmUpgrade::kStatusFile)), "1\n1\n0\n");
    // The record read before the flow was not the written one, so "1\n1\n0\n" above comes from
    // this flow.
    EXPECT_NE(before, "1\n1\n0\n");
}

TEST_F(UpgradeFlowTest, CancellingTheFileDialogLogsOffAndLeavesTheRecord)
{
    const QByteArray before = readFile(dataFile(TfmUpgrade::kStatusFile));
    writeUpgradeFile(dataFile(TfmUpgrade::kOldConfigFile), "<ConfigurationDatabase/>");
    // No path is scripted for the file dialog, so it comes back empty, as a cancel would.
    form->tbtnUpgradeClick();
    // Exactly two dialogs: the open-file dialog and the notice that the program logs off.
    ASSERT_EQ(testenv::dialogs().shown().size(), 2u);
    EXPECT_EQ(testenv::dialogs().shown()[0].kind, DialogService::Kind::OpenFile);
    EXPECT_EQ(testenv::dialogs().shown()[0].caption, "Open Sentrel515 Firmware File");
    EXPECT_EQ(testenv::dialogs().shown()[1].text, "Upgrade firmware was terminated. GUI will LOG OFF.");
    expectAborted();
    EXPECT_FALSE(upgrade->AskOnHide()) << "the flow cleared it and this way out leaves it";
    EXPECT_FALSE(upgrade->IsStagePending()) << "no stage is claimed for firmware that was never written";
    EXPECT_EQ(readFile(dataFile(TfmUpgrade::kStatusFile)), before);
    EXPECT_TRUE(link.sent.empty());
}

TEST_F(UpgradeFlowTest, AnImageGoneBeforeTheCheckSaysWhereItLookedInAPlainBox)
{
    const QString path = image(201);
    // The firmware file is removed as a block request goes out, so the check that follows the
    // upload finds it gone. The box then names the path and the current folder it looked in.
    link.onSend = [&](std::uint8_t type) {
        if (type == 0x2E)
            QFile::remove(path);
    };
    upgradeWith(path);
    expectPlainBox("File " + path + " or 515rb.tmp are missing error.\ncurrent directory is " +
                   QDir(testenv::dataHome()).filePath("KVT515"));
    expectAborted();
}

TEST_F(UpgradeFlowTest, ACorruptedReadBackFailsVerificationAndKeepsTheReadBackFile)
{
    const QByteArray before = readFile(dataFile(TfmUpgrade::kStatusFile));
    // A fault at byte 250 of 450 fails the check. The 449-byte read-back stays, and the status
    // record keeps its earlier contents.
    link.unit.setImageCorruptAt(250);
    upgradeWith(image(450));
    EXPECT_EQ(messages(), QStringList{"Verification fail! Please Write Image again."});
    expectPlainBox("Verification fail! Please Write Image again.");
    expectAborted();
    EXPECT_EQ(ran, (std::vector<std::string>{"UpgradeCommand", "Logoff"}));
    EXPECT_EQ(readFile(dataFile(kReadBackFile)).size(), 449) << "kept for inspection";
    EXPECT_EQ(readFile(dataFile(TfmUpgrade::kStatusFile)), before);
    EXPECT_TRUE(upgrade->AskOnHide());
    // Step 2 is painted done because the write completed; only verification failed.
    EXPECT_EQ(colour(upgrade, "step2"), kBlue) << "the write itself was done";
}

TEST_F(UpgradeFlowTest, AFailedWriteStopsBeforeTheReadBack)
{
    // The unit takes every block but stores none. The flow gives up polling after 80 requests of
    // type 0x30 and never reads back.
    link.unit.setImageNeverStored(true);
    upgradeWith(image(401));
    EXPECT_EQ(link.countType(0x30), 80);
    EXPECT_EQ(link.countType(0x3A), 0) << "nothing is read back";
    EXPECT_EQ(messages(), QStringList{"Write Image fail!\nThe unit holds an incomplete firmware image: 0 of 3 firmware "
                                      "blocks stored, block 1 not confirmed stored and the 2 after it not sent. "
                                      "Writing the image again sends it whole."});
    expectAborted();

    // A block the unit refuses: the command's own box is the only one; a refusal may be another
    // request's, so the block is not said to be not stored, only not confirmed.
    testenv::dialogs().clear();
    link.unit.setImageNeverStored(false);
    link.sent.clear();
    // A single rejection of the first block request: this box is the command's only message.
    UnitModel::MessageFault reject;
    reject.requestType = 0x2E;
    reject.kind = UnitModel::MessageFault::Kind::Reject;
    link.unit.addFault(reject);
    upgradeWith(image(401));
    EXPECT_EQ(messages(),
              QStringList{" Write Image fail!\nThe unit holds an incomplete firmware image: 0 of 3 "
                          "firmware blocks stored, block 1 not confirmed stored and the 2 after it not sent. "
                          "Writing the image again sends it whole."});
    EXPECT_EQ(link.countType(0x3A), 0);
    expectAborted();
}

// Three leaves during one upload of 30 blocks, each asked afresh and at once with how far the
// upload has come: Exit and No, Logoff and No (nothing stops, the upload goes on), then the close
// box. Yes there stops it after the block under way: nothing more goes (no poll of that block,
// no further block), the technician is told what the unit holds, and the program ends. No there
// too lets the upload end whole, and the flow goes on to its final box.
void UpgradeFlowTest::closeDuringTheUpload(QMessageBox::StandardButton answer)
{
    // 29 * 200 + 2 = 5802 bytes make 30 blocks; the unit is expected to end with 5801 of them.
    const QString path = image(29 * 200 + 2);
    int blocks = 0;
    std::vector<int> sentAfterStop;
    bool stopAnswered = false;
    link.onSend = [&](std::uint8_t type) {
        if (stopAnswered)
            sentAfterStop.push_back(type);
        if (type != 0x2E)
            return;
        // The leaves are clicked from inside a block's send, so that block is still under way. At
        // the fifth send the question counts 4 of 30 blocks sent.
        ++blocks;
        if (blocks == 5) {
            testenv::dialogs().answerButton(QMessageBox::No);
            form->tbtnExitClick();
        } else if (blocks == 9) {
            testenv::dialogs().answerButton(QMessageBox::No);
            form->tbtnLogoffClick();
        } else if (blocks == 13) {
            testenv::dialogs().answerButton(answer);
            form->close();
            // Set only after close returns, so requests sent while the close is handled are not
            // counted as sent after the stop.
            stopAnswered = answer == QMessageBox::Yes;
        }
    };
    writeUpgradeFile(dataFile(TfmUpgrade::kOldConfigFile), "<ConfigurationDatabase/>");
    testenv::dialogs().answerText(path);
    form->tbtnUpgradeClick();
    // The hook captures this function's locals by reference. It is cleared so no later send calls
    // into them once the function has returned.
    link.onSend = nullptr;
    const QStringList shown = messages();
    ASSERT_GE(shown.size(), 3) << shown.join(" | ").toStdString();
    // The middle of every question is the same; only the leave named after Wait differs (exits or
    // logs off).
    const QString stopNow =
        "\n\nStop now: the exchange under way ends and nothing more of it is sent. The unit holds an incomplete "
        "firmware image.\nWait: ";
    EXPECT_EQ(shown[0], "The firmware upload is not finished: 4 of 30 firmware blocks sent." + stopNow +
                            "the program exits once it has ended.");
    EXPECT_EQ(shown[1], "The firmware upload is not finished: 8 of 30 firmware blocks sent." + stopNow +
                            "the program logs off once it has ended.");
    EXPECT_EQ(shown[2], "The firmware upload is not finished: 12 of 30 firmware blocks sent." + stopNow +
                            "the program exits once it has ended.");
    if (answer == QMessageBox::No) {
        EXPECT_EQ(link.countType(0x2E), 30) << "the upload ends whole";
        EXPECT_EQ(link.unit.image(), readFile(path).left(29 * 200 + 1));
        EXPECT_EQ(shown.last(), kFinalQuestion);
        for (const QString& text : shown)
            EXPECT_FALSE(text.contains(" was stopped")) << text.toStdString();
    } else {
        // Thirteen blocks in all: the one under way when Yes came ends, and none follows. That
        // gives 12 stored, block 13 not confirmed and 17 not sent, which makes 30.
        EXPECT_EQ(link.countType(0x2E), 13) << "the block under way ends; no other goes";
        EXPECT_TRUE(sentAfterStop.empty()) << sentAfterStop.size() << " requests after the stop";
        ASSERT_EQ(shown.size(), 4) << shown.join(" | ").toStdString();
        EXPECT_EQ(shown[3],
                  "The firmware upload was stopped: 13 of 30 firmware blocks sent. The unit holds an incomplete "
                  "firmware image: 12 of 30 firmware blocks stored, block 13 not confirmed stored and the 17 after "
                  "it not sent. Writing the image again sends it whole.");
        // The stop request stays set and the program ends: the form is hidden.
        EXPECT_TRUE(engine()->IsStopRequested());
        EXPECT_FALSE(form->isVisible());
    }
}

TEST_F(UpgradeFlowTest, LeavesDuringTheUploadAskAfreshAndNoLetsItEndWhole)
{
    closeDuringTheUpload(QMessageBox::No);
}

TEST_F(UpgradeFlowTest, TheCloseBoxDuringTheUploadAsksAndYesStopsItAfterTheBlockUnderWay)
{
    closeDuringTheUpload(QMessageBox::Yes);
}

// A Logoff that stops one upload leaves nothing behind for the next: the program stays, and an
// Exit during a second upload in the same run is asked about again, its No letting it end whole.
TEST_F(UpgradeFlowTest, AStopInOneUploadLeavesTheNextOneAskedAgain)
{
    // 9 * 200 + 2 = 1802 bytes make 10 blocks. Yes during the third block's send stops the upload
    // after it, leaving 2 stored, 1 not confirmed and 7 not sent.
    const QString path = image(9 * 200 + 2);
    int blocks = 0;
    link.onSend = [&](std::uint8_t type) {
        if (type == 0x2E && ++blocks == 3) {
            testenv::dialogs().answerButton(QMessageBox::Yes);
            form->tbtnLogoffClick();
        }
    };
    writeUpgradeFile(dataFile(TfmUpgrade::kOldConfigFile), "<ConfigurationDatabase/>");
    testenv::dialogs().answerText(path);
    form->tbtnUpgradeClick();
    // Waits for the stopped command to finish before counting, so no late request is missed.
    engine()->WaitUntilIdle();
    EXPECT_EQ(link.countType(0x2E), 3);
    ASSERT_EQ(messages().size(), 2) << messages().join(" | ").toStdString();
    EXPECT_EQ(messages()[1],
              "The firmware upload was stopped: 3 of 10 firmware blocks sent. The unit holds an incomplete firmware "
              "image: 2 of 10 firmware blocks stored, block 3 not confirmed stored and the 7 after it not sent. "
              "Writing the image again sends it whole.");
    EXPECT_TRUE(form->isVisible()) << "the program stays";
    EXPECT_TRUE(enabled("tbtnLogon"));

    testenv::dialogs().clear();
    link.sent.clear();
    // The new hook captures the same counter, so it starts again from zero for the second upload.
    blocks = 0;
    link.onSend = [&](std::uint8_t type) {
        if (type == 0x2E && ++blocks == 3) {
            testenv::dialogs().answerButton(QMessageBox::No);
            form->tbtnExitClick();
        }
    };
    testenv::dialogs().answerText(path);
    // Script order matters here: the file path, then the final box. Exit's No is scripted from
    // inside the hook just before its question.
    testenv::dialogs().answerButton(QMessageBox::Cancel);  // the final box
    form->tbtnUpgradeClick();
    link.onSend = nullptr;
    ASSERT_FALSE(messages().isEmpty());
    EXPECT_TRUE(messages().first().startsWith("The firmware upload is not finished: 2 of 10 firmware blocks sent."))
        << messages().first().toStdString();
    EXPECT_EQ(link.countType(0x2E), 10) << "the second upload ends whole";
    EXPECT_EQ(messages().last(), kFinalQuestion);
}

TEST_F(UpgradeFlowTest, AMissingImageIsReportedAndNothingIsSent)
{
    // gone.bin is never written, so the flow reports it and sends nothing.
    upgradeWith(dir.filePath("gone.bin"));
    EXPECT_EQ(messages(), QStringList{"Image file doesn't exist!\n"});
    EXPECT_TRUE(link.sent.empty());
    expectAborted();
}

TEST_F(UpgradeFlowTest, AFailedUpgradeLogonEndsSilently)
{
    standIn("UpgradeCommand");  // the connection was refused: the Logon button stays enabled
    form->tbtnUpgradeClick();
    EXPECT_TRUE(shownTexts().isEmpty());
    EXPECT_EQ(form->ModeDisp()->text(), "OFF LINE");
    EXPECT_TRUE(enabled("tbtnUpgrade"));
    EXPECT_EQ(ran, (std::vector<std::string>{"UpgradeCommand"}));
}

TEST_F(UpgradeFlowTest, TheUpgradeIsRefusedWhileACommandRuns)
{
    // Upgrade is clicked from inside a running command and must be refused with a wait notice; ran
    // shows that only the command itself ran.
    standIn("ExpressRead", [this] { form->tbtnUpgradeClick(); });
    engine()->ExecuteCommandAndWait("ExpressRead", "");
    EXPECT_EQ(shownTexts(), QStringList{"Please wait for current task to finish, then proceed."});
    EXPECT_EQ(ran, (std::vector<std::string>{"ExpressRead"}));
}

// --- the status window ------------------------------------------------------------------------

class UpgradeWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each window test starts with no scripted answers, no record, no old configuration, and
        // the blink phase reset so its first tick paints black.
        testenv::dialogs().clear();
        QFile::remove(dataFile(TfmUpgrade::kStatusFile));
        QFile::remove(dataFile(TfmUpgrade::kOldConfigFile));
        TfmUpgrade::ResetBlinkPhase();
    }
    void TearDown() override
    {
        shellwindows::DestroyAll();
        testenv::dialogs().clear();
    }
    // The window as the program creates it at start, from the status file as it is.
    TfmUpgrade* start()
    {
        // Destroying first makes the window created at start read the status file as it is now,
        // not keep flags from earlier.
        shellwindows::DestroyAll();
        shellwindows::CreateStartupWindows();
        return shellwindows::Get<TfmUpgrade>("fmUpgrade");
    }
};

TEST_F(UpgradeWindowTest, TheStatusFileSetsTheStagesAndTheLabelsAtStart)
{
    struct Case {
        QByteArray file;
        bool pending;
        std::array<bool, 3> flags;
        std::uint32_t labels;
    };
    // Only a 1 marks a stage: 2 and x do not. Spaces around a digit and a leading zero still read
    // as 1. A file shorter than three lines leaves the missing stages clear. A third stage with
    // the first two clear is read as no stage at all. Labels are blue exactly when a stage is
    // pending.
    const std::vector<Case> cases = {
        {"1\n0\n0\n", true, {true, false, false}, kBlue},
        {"1\n1\n0\n", true, {true, true, false}, kBlue},
        {"0\n0\n1\n", false, {false, false, false}, kBlack},
        {"0\n0\n0\n", false, {false, false, false}, kBlack},
        {"2\n0\n0\n", false, {false, false, false}, kBlack},
        {" 1 \n01\nx\n", true, {true, true, false}, kBlue},
        {"1", true, {true, false, false}, kBlue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        writeUpgradeFile(dataFile(TfmUpgrade::kStatusFile), c.file);
        TfmUpgrade* window = start();
        EXPECT_EQ(window->IsStagePending(), c.pending);
        for (int stage = 1; stage <= 3; ++stage)
            EXPECT_EQ(window->StageFlag(stage), c.flags[stage - 1]) << stage;
        for (const char* label : kLabels)
            EXPECT_EQ(colour(window, label), c.labels) << label;
        EXPECT_TRUE(window->AskOnHide());
        EXPECT_FALSE(window->isVisible());
    }

    // Missing: created with three clear stages.
    QFile::remove(dataFile(TfmUpgrade::kStatusFile));
    EXPECT_FALSE(start()->IsStagePending());
    // A missing record is created with all three stages clear.
    EXPECT_EQ(readFile(dataFile(TfmUpgrade::kStatusFile)), "0\n0\n0\n");
}

TEST_F(UpgradeWindowTest, TheStatusFileCannotBeWrittenWhereNoFileCanBe)
{
    TfmUpgrade* window = start();
    window->SetStageFlag(1, true);
    // Both the write and the read report 1 for a path inside a folder that does not exist, and
    // neither changes the flags.
    EXPECT_EQ(window->WriteStatusFile(dataFile("no/such/folder/UpgradeStatus.dat")), 1);
    EXPECT_EQ(window->ReadStatusFile(dataFile("no/such/folder/UpgradeStatus.dat")), 1);
    EXPECT_TRUE(window->StageFlag(1)) << "the flags stay as they were";
}

TEST_F(UpgradeWindowTest, InProgressBlinksBlackThenYellowAndDoneStaysBlue)
{
    TfmUpgrade* window = start();
    CommandLine* list = CommandLine::Instance();
    ASSERT_EQ(list->GetStepCount(), 3);
    // Setting in progress paints nothing by itself. The first tick paints black and the second
    // yellow, and the step's title follows its sub-step.
    list->SetStepState(1, 0, Step::InProgress);
    window->Timer1Timer();
    EXPECT_EQ(colour(window, "step2"), kBlack);
    window->Timer1Timer();
    EXPECT_EQ(colour(window, "step2"), kYellow);
    EXPECT_EQ(colour(window, "belStep2"), kYellow) << "the step itself is in progress too";
    // Done repaints at once, without waiting for a tick.
    list->SetStepState(1, 0, Step::Done);
    EXPECT_EQ(colour(window, "step2"), kBlue);
    window->Timer1Timer();
    window->Timer1Timer();
    EXPECT_EQ(colour(window, "step2"), kBlue) << "done no longer blinks";
    EXPECT_EQ(colour(window, "belStep2"), kYellow) << "the title keeps its last blink colour";

    // A sub-step of -1 applies the state to the whole step: the title and every sub-step label.
    list->SetStepState(2, -1, Step::Done);
    for (const char* label : kLabels)
        EXPECT_EQ(colour(window, label), kBlue) << label;
    // An index past the step's sub-steps is ignored; the Idle that follows turns all four labels
    // black.
    list->SetStepState(2, 5, Step::Done);  // no such sub-step: nothing happens
    list->SetStepState(2, -1, Step::Idle);
    for (const char* label : kLabels)
        EXPECT_EQ(colour(window, label), kBlack) << label;

    // The blink runs only while the window is shown.
    EXPECT_FALSE(window->Timer1()->isActive());
    window->show();
    EXPECT_TRUE(window->Timer1()->isActive());
    EXPECT_EQ(window->Timer1()->interval(), 1000);
    window->hide();
    EXPECT_FALSE(window->Timer1()->isActive());
}

TEST_F(UpgradeWindowTest, TheHideButtonAsksAndYesDeletesTheRecordWithTheOldConfiguration)
{
    const QString question = "Delete historical record and do not display this message automaticlly again?";
    writeUpgradeFile(dataFile(TfmUpgrade::kStatusFile), "1\n1\n0\n");
    writeUpgradeFile(dataFile(TfmUpgrade::kOldConfigFile), "<ConfigurationDatabase/>");

    // No: only hidden.
    TfmUpgrade* window = start();
    // ShowWithBackground also shows the Back window, and hiding takes both down.
    window->ShowWithBackground();
    testenv::dialogs().answerButton(QMessageBox::No);
    window->HideBClick();
    EXPECT_EQ(testenv::dialogs().texts(), QStringList{question});
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(shellwindows::Existing("Back")->isVisible());
    EXPECT_EQ(readFile(dataFile(TfmUpgrade::kStatusFile)), "1\n1\n0\n");

    // No only hides: the record and the old configuration both stay.
    EXPECT_TRUE(QFile::exists(dataFile(TfmUpgrade::kOldConfigFile)));

    // Yes: the record and the old configuration go, without a further question.
    testenv::dialogs().clear();
    testenv::dialogs().answerButton(QMessageBox::Yes);
    window->ShowWithBackground();
    window->HideBClick();
    EXPECT_EQ(testenv::dialogs().texts(), QStringList{question});
    EXPECT_EQ(testenv::dialogs().shown()[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_FALSE(QFile::exists(dataFile(TfmUpgrade::kStatusFile)));
    EXPECT_FALSE(QFile::exists(dataFile(TfmUpgrade::kOldConfigFile)));
    EXPECT_FALSE(window->IsStagePending());
    EXPECT_FALSE(window->isVisible());
    for (const char* label : kLabels)
        EXPECT_EQ(colour(window, label), kBlack) << label;
    // Files already gone are not reported.
    testenv::dialogs().clear();
    testenv::dialogs().answerButton(QMessageBox::Yes);
    window->HideBClick();
    EXPECT_EQ(testenv::dialogs().texts(), QStringList{question});

    // During a flow (the flag cleared) and from the pop-up menu nothing is asked.
    testenv::dialogs().clear();
    // With AskOnHide cleared, as during a flow, the hide button asks nothing. The pop-up menu's
    // first action hides without asking even when the flag is set.
    window->SetAskOnHide(false);
    window->ShowWithBackground();
    window->HideBClick();
    EXPECT_FALSE(window->isVisible());
    window->SetAskOnHide(true);
    window->ShowWithBackground();
    window->PopupMenu1()->actions().at(0)->trigger();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(shellwindows::Existing("Back")->isVisible());
    EXPECT_TRUE(testenv::dialogs().texts().isEmpty());
}

TEST(UpgradeConfigFiles, NotAvailableUntilTheConfigurationFilesAreConnected)
{
    UpgradeConfigFiles& files = UpgradeConfigFiles::Instance();
    // Until save and load are given, Available is false, and Save and Load fail without touching
    // the path.
    EXPECT_FALSE(files.Available());
    EXPECT_FALSE(files.Save(dataFile(TfmUpgrade::kOldConfigFile)));
    EXPECT_FALSE(files.Load(dataFile(TfmUpgrade::kOldConfigFile)));
    QStringList calls;
    files.save = [&](const QString& path) {
        calls << "save " + path;
        return true;
    };
    files.load = [&](const QString& path) {
        calls << "load " + path;
        return false;
    };
    EXPECT_TRUE(files.Available());
    // Each call passes its path through to the given function and returns that function's result.
    EXPECT_TRUE(files.Save("a.cfg"));
    EXPECT_FALSE(files.Load("b.cfg"));
    EXPECT_EQ(calls, (QStringList{"save a.cfg", "load b.cfg"}));
    // The singleton is emptied again so later tests find it unconnected.
    files = {};
}

TEST(MergeCopyName, JoinsTheUnitTextsAndTheMomentWithoutLeadingZeros)
{
    const QDateTime moment(QDate(2013, 3, 5), QTime(14, 7, 9, 45));
    // The parts are joined by underscores, with the date and time parts written without leading
    // zeros: 5 March 2013 14:07:09.045 gives 2013_3_5_14_7_9_45. Empty unit texts leave just their
    // separators.
    EXPECT_EQ(upgradefiles::MergeCopyName("A7", "North", "Pad2", moment, upgradefiles::kPreMerge),
              "A7_North_Pad2_2013_3_5_14_7_9_45_PreMerge.cfg");
    EXPECT_EQ(upgradefiles::MergeCopyName("", "", "", moment, upgradefiles::kPostMerge),
              "___2013_3_5_14_7_9_45_PostMerge.cfg");
}

TEST(MergeCopyName, UnitTextsCannotLeaveTheDataDirectory)
{
    // Slashes, backslashes, tabs, newlines and the characters reserved in Windows file names each
    // become an underscore. The cases also pin how runs of dots come out: "..." gives "_.". A dot
    // inside a name and non-ASCII letters stay.
    const struct {
        const char* text;
        const char* piece;
    } cases[] = {
        {"../../etc", "____etc"},  {"a/b\\c", "a_b_c"}, {"...", "_."},  {"x\ty\nz", "x_y_z"},
        {"C:*?\"<>|", "C_______"}, {"Pad.2", "Pad.2"},  {"Süd", "Süd"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(upgradefiles::SafeNamePiece(QString::fromUtf8(c.text)), QString::fromUtf8(c.piece)) << c.text;
}

// Exit during the upload, Wait: the upload, its read-back and the unit's reboot all end, and the
// program leaves by itself; the final box is for a technician who stays.
TEST_F(UpgradeFlowTest, AnExitThatWaitsForTheUploadLetsItEndWithItsCheckAndReboot)
{
    const QString path = image(9 * 200 + 2);
    int blocks = 0;
    link.onSend = [&](std::uint8_t type) {
        if (type == 0x2E && ++blocks == 3) {
            // Retry is the answer this test gives for Wait: the upload goes on, and the program
            // exits once it has ended.
            testenv::dialogs().answerButton(QMessageBox::Retry);
            form->tbtnExitClick();
        }
    };
    writeUpgradeFile(dataFile(TfmUpgrade::kOldConfigFile), "<ConfigurationDatabase/>");
    testenv::dialogs().answerText(path);
    form->tbtnUpgradeClick();
    link.onSend = nullptr;
    engine()->WaitUntilIdle();
    ASSERT_EQ(messages().size(), 1) << messages().join(" | ").toStdString();
    EXPECT_TRUE(messages().first().startsWith("The firmware upload is not finished: 2 of 10 firmware blocks sent."));
    EXPECT_EQ(link.countType(0x2E), 10);
    // Wait lets the whole flow run: all 10 blocks are read back and the reboot runs. No restart is
    // asked for, since the program leaves and the final box is never shown.
    EXPECT_EQ(link.countType(0x3A), 10) << "read back whole";
    EXPECT_EQ(ran, (std::vector<std::string>{"UpgradeCommand", "Reboot", "Logoff"}));
    EXPECT_TRUE(engine()->IsStopRequested());
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(RestartRequested);
}
