// Configuration files (open, save, save as).
#include "formmain.h"

#include "activeobjectengine.h"
#include "communications.h"
#include "configfile.h"
#include "database.h"
#include "dialogservice.h"
#include "logconfigcommands.h"
#include "outputpage.h"
#include "securitychk.h"
#include "sequencerpage.h"
#include "statemgr.h"
#include "streamspage.h"
#include "unitholds.h"
#include "upgradewindow.h"
#include "waitwindow.h"
#include "workprogress.h"

#include <QFile>
#include <QFileInfo>

namespace {

constexpr char kSaveFilter[] = "Sentrel515 Configuration (*.cfg *.CFG)";
constexpr char kOpenCaption[] = "Open Sentrel515 Configuraiton File";
constexpr char kOpenFilter[] = "Sentrel515 DataBase Config (*.cfg *.CFG)";

constexpr char kReplaceQuestion[] = "File with this name already exists, do you want to overwrite?\n";

// Shows the Wait window with its progress bar for as long as a file is written or read.
class WaitScope {
public:
    WaitScope() { TWait::Instance()->ShowProgress(100); }
    ~WaitScope() { TWait::Instance()->hide(); }
};

}  // namespace

// The firmware upgrade keeps the unit's configuration across the change through the same
// file operations as the menus.
void TFormMain::ConnectUpgradeConfigFiles()
{
    UpgradeConfigFiles& files = UpgradeConfigFiles::Instance();
    files.save = [this](const QString& path) { return FetchAndSave(path); };
    files.load = [this](const QString& path) { return LoadConfigurationFile(path) == 0; };
}

// A file operation in the middle of a command's exchanges would read or write a half-updated
// database, and the commands it queues would not run in order.
bool TFormMain::RefuseWhileBusy()
{
    if (!EngineBusy())
        return false;
    DialogService::ask(QMessageBox::Warning, "Warning", kBusyText, QMessageBox::Yes);
    return true;
}

bool TFormMain::ExecuteSaveDialog()
{
    saveFileName_.clear();
    security_->ChangeToDataDirectory();
    // Save and Save As alike ask before they replace a file, about the name with its ".cfg"; No
    // ends the save, and the refused file does not become the current one.
    saveFileName_ = DialogService::chooseSaveFile(
        {QString(), security_->GetDataDirectory(), kSaveFilter, QStringLiteral("cfg"), {}, [](const QStringList&) {
             return DialogService::ask(QMessageBox::Warning, "Warning", kReplaceQuestion,
                                       QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes
                        ? DialogService::Replace::Yes
                        : DialogService::Replace::Cancel;
         }});
    return !saveFileName_.isEmpty();
}

bool TFormMain::SaveConfigurationFile(const QString& fileName, QString* error)
{
    WaitScope wait;
    return ::SaveConfigurationFile(fileName, error);
}

int TFormMain::LoadConfigurationFile(const QString& fileName)
{
    WaitScope wait;
    const int result = ::LoadConfigurationFile(fileName, &loadedPointCount_);
    // The boxes show the file, not what was typed before it came.
    if (result == 0)
        RevertTypedBoxes();
    return result;
}

bool TFormMain::FetchFromUnit()
{
    // A failed read has told the user and logged the window off; a file of stale values would
    // look like the unit's configuration, and so would one read on a link that kept repeating
    // answers (another point's value may be in it).
    if (Run("ReadFull") != ActiveObjectEngine::Outcome::Succeeded || !LoggedOn())
        return false;
    return Run("ReadLogConfig") == ActiveObjectEngine::Outcome::Succeeded;
}

// Brings DataBase up to date (the pages' edits while logged off, the unit's values while logged
// on) and writes it to the file. False when nothing was written.
bool TFormMain::FetchAndSave(const QString& fileName)
{
    if (!LoggedOn()) {
        // A page that refuses has told the user why; the file would miss its edits.
        if (SendToDatabase() != 0)
            return false;
        CallSlot(PageFrame<TfrSequencer>(), "StoreSequencerConfiguration");
        Queue("ReadLogConfig");
    } else {
        // The file holds the unit's values: what the screen shows and the unit does not is
        // written first, or knowingly left out.
        if (!MayLeave(Leaving::Save))
            return false;
        LeaveGoesAhead();
        if (!FetchFromUnit()) {
            DialogService::warn("The configuration could not be read from the unit; the file was not saved.");
            return false;
        }
    }
    QString error;
    if (!SaveConfigurationFile(fileName, &error)) {
        DialogService::warn(
            QStringLiteral("Configuration could not be saved to file \"%1\".\n%2").arg(fileName, error));
        return false;
    }
    // It stays to be read: the link going idle right after does not take it away. The file by its
    // name, after the outcome: a folder's path would push both out of the panel.
    TellFileOnFirstPanel(QStringLiteral("Configuration successfully saved to file \"%1\""),
                         QFileInfo(fileName).fileName());
    return true;
}

void TFormMain::tbtnSaveClick()
{
    if (!servicesReady_ || RefuseWhileBusy())
        return;
    StateMgr::Instance()->SetBusy();
    if (!saveFileName_.isEmpty() && QFileInfo::exists(saveFileName_)) {
        FetchAndSave(saveFileName_);
    } else if (ExecuteSaveDialog()) {
        FetchAndSave(saveFileName_);
    }
    security_->ChangeToDataDirectory();
    StateMgr::Instance()->SetIdle();
}

void TFormMain::tbtnSaveAsClick()
{
    if (!servicesReady_)
        return;
    StateMgr::Instance()->SetBusy();
    if (!RefuseWhileBusy() && ExecuteSaveDialog())
        FetchAndSave(saveFileName_);
    security_->ChangeToDataDirectory();
    StateMgr::Instance()->SetIdle();
}

void TFormMain::tbtnOpenClick()
{
    if (!servicesReady_ || RefuseWhileBusy())
        return;
    StateMgr::Instance()->SetBusy();
    security_->ChangeToDataDirectory();
    const QString fileName =
        DialogService::instance()->openFileName(kOpenCaption, security_->GetDataDirectory(), kOpenFilter);
    // The file's values would replace what was typed and not yet written: asked once a file is
    // chosen, so a cancelled dialog loses nothing.
    if (fileName.isEmpty() || !MayLeave(Leaving::Open)) {
        StateMgr::Instance()->SetIdle();
    } else {
        const bool loggedOn = LoggedOn();
        if (!loggedOn) {
            driver_->SetDatabaseConfigFileTypeID(configfile::kTypeId);
            if (auto* streams = PageFrame<TfraAnalyzerStreams>())
                streams->RegisterPoints();
            CallSlot(PageFrame<TfraOutput>(), "FillAOFunctions");
        }
        if (LoadConfigurationFile(fileName) != 0) {
            // Nothing of the file has been applied; logged off too the user must know that the
            // pages do not show it. The edits stay as they were.
            LeaveCalledOff();
            DialogService::warn("Configuration File Is Wrong!");
        } else {
            LeaveGoesAhead();
            saveFileName_ = fileName;
            TellFileOnFirstPanel(QStringLiteral("Configuration loaded from file \"%1\""),
                                 QFileInfo(fileName).fileName());
            if (loggedOn) {
                SetEnabled("tbtnSave", true);
                SetEnabled("tbtnSaveAs", true);
                const auto answer = DialogService::ask(
                    QMessageBox::Warning, "Warning",
                    QStringLiteral("Do you wish to write this configuration into the unit?\n") +
                        "If the answer is NO, only the GUI will be updated with the configuration file.",
                    QMessageBox::Yes | QMessageBox::No);
                if (answer == QMessageBox::Yes)
                    WriteOpenedFileIntoUnit();
            }
        }
        security_->ChangeToDataDirectory();
        StateMgr::Instance()->SetIdle();
    }
    if (!LoggedOn()) {
        SetEnabled("tbtnSave", true);
        SetEnabled("tbtnSaveAs", true);
    }
}

// Sends the opened file's configuration, makes it permanent and reboots the unit.
void TFormMain::WriteOpenedFileIntoUnit()
{
    // A leave meanwhile asks at once: the write of a whole file takes minutes on a far link. It
    // may stop it after the exchange under way (the unit then holds part of the file, not stored
    // and not rebooted), or let all of it end, its flash write and reboot included.
    FlowHold flow;
    security_->ChangeToDataDirectory();
    QString why;
    std::string held;
    const bool sent = SendLoadedConfiguration(true, &why, &flow, &held);
    // Stopped by a leave, which tells what the unit holds.
    if (flow.Stopped())
        return;
    if (!sent) {
        TellChangeFailure(
            QStringLiteral("The configuration was not written completely into the unit; it was not stored "
                           "permanently and the analyzer was not rebooted.") +
            (why.isEmpty() ? QString() : "\n" + why) + "\n" + QString::fromStdString(held));
        return;
    }
    // The box is for a technician who stays; one who chose to wait for the write to end asked for
    // the program to leave by itself, reboot included.
    TellFileOnFirstPanel(QStringLiteral("Written into the unit, which reboots: configuration file \"%1\""),
                         QFileInfo(saveFileName_).fileName());
    if (!LeaveWaits())
        DialogService::warn(QStringLiteral("Please press OK button.\n") +
                            "After pressing OK button, analyzer will automatically reboot, and GUI will LOG OFF.\n" +
                            "After reboot, you will have to LOG ON again.");
    RebootThenLogoff();
}

UnitFlow TFormMain::ConfigurationFlow(bool file, unitholds::ConfigPart part)
{
    // An opened file's write ends with the unit's reboot; the merge has none of its own.
    return UnitFlow{file ? "The write of the configuration file" : "The merge of the old configuration",
                    unitholds::OfConfigurationWrite(file, part)};
}

// Each write runs only when the one before it succeeded: a flash write after a partial write
// would make a half-written configuration permanent. Every step is a queued command of its own
// and is waited for; each after the first goes ahead of what was clicked meanwhile (a poll, a
// page change), which runs once the flow has ended: a page's read between two steps would put
// the unit's old sequencer or timers in place of the file's before they are written. The flow is
// held afresh for each part, so that a stop, a failure or a leave's question tells what the unit
// holds at that part; as the write ends part way, what the part's own work found the unit holds
// is told within the whole (*held, and the hold's report).
bool TFormMain::SendLoadedConfiguration(bool logAndTimers, QString* why, FlowHold* hold, std::string* held)
{
    using Outcome = ActiveObjectEngine::Outcome;
    using unitholds::ConfigPart;
    constexpr auto next = ActiveObjectEngine::Placement::Next;
    const bool file = logAndTimers;
    ConfigPart at = ConfigPart::Points;
    bool begun = true;
    auto stopped = [&](const QString& text) {
        // The points' write words the whole itself (its Modbus map and timers included); a later
        // part's work words its own part.
        std::string unit;
        if (at == ConfigPart::Points)
            unit = database_->LastDirectLeft();
        if (unit.empty())
            unit = unitholds::OfConfiguration(file, at, hold && begun ? hold->Left() : std::string(), begun);
        if (held)
            *held = unit;
        if (hold)
            hold->Leaves(unit + unitholds::NotStored(file, begun ? at : unitholds::ConfigPart::Points),
                         !hold->Stopped());
        if (why)
            *why = text;
        return false;
    };
    // The next part begins; false when a leave has stopped the write meanwhile.
    auto begin = [&](ConfigPart part) {
        at = part;
        begun = !(hold && hold->Stopped());
        if (!begun)
            return false;
        if (hold)
            *hold = engine_->HoldFlow(ConfigurationFlow(file, at));
        return true;
    };
    begin(ConfigPart::Points);
    database_->SetDirectIsFile(file);
    database_->ClearDirectLeft();
    if (Run("WriteDirect", std::to_string(loadedPointCount_)) != Outcome::Succeeded || !LoggedOn())
        return stopped({});

    if (file &&
        (!begin(ConfigPart::LogConfiguration) || Run("WriteLogConfig", {}, next) != Outcome::Succeeded || !LoggedOn()))
        return stopped({});

    // A block that neither the file nor the unit has given is not sent, and that is no failure.
    if (!begin(ConfigPart::Sequencer))
        return stopped({});
    QString blocksFailed;
    bool blockNotHeld = false;
    const Outcome blocks = engine_->RunExchangeAndWait(
        [this, logAndTimers, &blocksFailed, &blockNotHeld] {
            // A confirmation shows only that an answer of its type came: each block is read back
            // once its write has ended, confirmed or not, and one the unit does not hold as written
            // ends the write, told by its name.
            DataBase::BlockUnderWay underWay;
            // Whether the block's read-back found it held as written; else it is told.
            const auto held = [&](const DataBase::BlockUnderWay& block) {
                const unitholds::ReadBack found = DataBase::ReadBackBlock(block.readBack, nullptr);
                if (found == unitholds::ReadBack::AsWritten)
                    return true;
                FlowLeaves(DataBase::OfBlock(block.name, found), true);
                blockNotHeld = true;
                return false;
            };
            // Writes the block, if the file or the unit gave it, and reads it back.
            const auto send = [&](const DataBase::BlockUnderWay& block, const std::function<bool()>& write,
                                  const char* notConfirmed) {
                underWay = block;
                const bool confirmed = write();
                underWay = {};
                if (!held(block) && !confirmed)
                    blocksFailed = notConfirmed;
                return !blockNotHeld;
            };
            try {
                Sequencer& sequencer = database_->GetSequencer();
                TimerXManager& timers = database_->GetTimerXManager();
                // A block neither the file nor the unit has given is not sent; one sent is read back.
                workprogress::Expect((sequencer.IsValid() ? 2 : 0) + (logAndTimers && timers.IsValid() ? 2 : 0));
                const DataBase::BlockUnderWay sequencerBlock{"the sequencer configuration",
                                                             [&] { return sequencer.ReadBack(); }};
                const DataBase::BlockUnderWay timerBlock{"the timer configuration", [&] { return timers.ReadBack(); }};
                const auto writeSequencer = [&] {
                    const bool confirmed = sequencer.WriteToUnit();
                    database_->TraceSequencerConfig();
                    return confirmed;
                };
                if (sequencer.IsValid() && !send(sequencerBlock, writeSequencer, unitholds::kSequencerNotConfirmed))
                    return;
                if (logAndTimers && timers.IsValid())
                    send(
                        timerBlock, [&] { return timers.WriteToUnit(); }, unitholds::kTimersNotConfirmed);
            } catch (const CommStatusError& e) {
                blocksFailed = Communications::Instance()->GetErrorText(e.status);
                // The block under way went, whatever its status says: its read-back tells.
                if (underWay.readBack && unitholds::Went(e) && !FlowIsStopped())
                    held(underWay);
            }
        },
        next);
    if (blocks != Outcome::Succeeded)
        return stopped({});
    if (!blocksFailed.isEmpty())
        return stopped(blocksFailed);
    if (blockNotHeld)
        return stopped({});

    if (!begin(ConfigPart::Store) || Run("WriteConfig", {}, next) != Outcome::Succeeded)
        return stopped({});
    return true;
}
