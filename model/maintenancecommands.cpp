#include "maintenancecommands.h"

#include "commdbpointfacade.h"
#include "communications.h"
#include "database.h"
#include "dialogservice.h"
#include "linkrepeats.h"
#include "unitcommandsupport.h"

#include <QCoreApplication>

using unitcommand::status;

int IsDeviceAvaiableCommand::retryMs_ = IsDeviceAvaiableCommand::kRetryMs;

void UnitRequestCommand::Execute()
{
    if (frame()->GetBool(framecomm::kLoggingOn))
        return;
    status(frame(), row_.startText);
    CommDBPointFacade* facade = CommDBPointFacade::Instance();
    frame()->SetInt(framecomm::kLocalPBarMax, 1);
    bool done = true;
    try {
        (facade->*row_.request)();
    } catch (const std::exception& e) {
        done = false;
        const unitholds::Hold hold = unitholds::OfFailure(e);
        // Not confirmed, the unit may have carried it out all the same: the box says why, the word
        // says so, and so does its late answer, should it come (nothing reads it back).
        if (hold == unitholds::Hold::MayHold)
            unitholds::NoteNotConfirmed(unitholds::kRequestReached);
        if (!unitcommand::stoppedByLeave(e)) {
            DialogService::showMessage(hold == unitholds::Hold::MayHold
                                           ? row_.failureText + QStringLiteral("\n") + unitcommand::failureText(e)
                                           : QString::fromLatin1(row_.failureText));
            frame()->SetText(framecomm::kChangeWord, unitholds::WordOfRequest(row_.name, hold));
        }
    }
    // Only a request the unit acknowledged is reported as submitted.
    if (done && row_.doneText)
        status(frame(), row_.doneText);
    if (done)
        ReadBack();
    status(frame(), "");
}

void UnitRequestCommand::Tell(const unitholds::RequestFound& found)
{
    if (!found.told.empty())
        DialogService::showMessage(QString::fromStdString(found.told));
    frame()->SetText(framecomm::kChangeWord, found.word);
}

void UnitRequestCommand::TellConfirmed()
{
    frame()->SetText(framecomm::kChangeWord, unitholds::WordOfRequest(row_.name, unitholds::Hold::Taken));
}

void SetDefaultConfigCommand::ReadBack()
{
    using unitholds::ReadBack;
    DataBase* db = DataBase::Instance();
    // The configuration as the unit held it before (an edit not written is the technician's, not
    // the unit's: it is left out).
    std::vector<std::pair<const DatabasePoint*, std::string>> before;
    for (int i = 0; i < db->GetPointCount(); ++i)
        if (const DatabasePoint* p = db->GetPointByIndex(i);
            p && (p->GetUsageFlags() & ridovaz::kUseConfig) && !p->IsModified())
            before.emplace_back(p, p->ToString());
    frame()->SetInt(framecomm::kLocalPBarMax, db->CountReadAllExchanges());
    ReadBack found = ReadBack::Failed;
    try {
        if (linkrepeats::ReadUntilNoRepeat([db] { db->ReadAll(); }, [] {}))
            found = ReadBack::AsItWas;
    } catch (const std::exception&) {
        // Not read back whole: not known.
    }
    int changed = 0;
    if (found != ReadBack::Failed)
        for (const auto& [point, text] : before)
            changed += !point->IsModified() && point->ToString() != text ? 1 : 0;
    Tell(unitholds::OfFactoryDefaults(found, changed));
}

ResetCommand::ResetCommand()
        : UnitRequestCommand(
              {"The reboot", "Reboot...", &CommDBPointFacade::Reboot, " Reboot unit fail!", "Reboot Submitted"})
{}

SetDefaultConfigCommand::SetDefaultConfigCommand()
        : UnitRequestCommand({"The reset to factory defaults", "Set Default Config.",
                              &CommDBPointFacade::SetFactoryDefaults, "Reset Factory Default fail!",
                              "Reset Factory Default Submitted"})
{}

WipeALCommand::WipeALCommand()
        : UnitRequestCommand({"The wipe of the archive", "Wipe Archive.", &CommDBPointFacade::WipeArchive,
                              " Wipe Archive fail!", nullptr})
{}

WipeLogCommand::WipeLogCommand()
        : UnitRequestCommand({"The wipe of the event log", "Wipe Event Log.", &CommDBPointFacade::WipeEventLog,
                              " Wipe Event Log fail!", nullptr})
{}

void IsDeviceAvaiableCommand::Execute()
{
    if (frame()->GetBool(framecomm::kLoggingOn))
        return;
    frame()->SetInt(framecomm::kLocalPBarMax, 1);
    DataBase* db = DataBase::Instance();
    bool answered = false;
    for (int failures = 0; failures < kMaxFailures && !answered;) {
        try {
            db->ReadPoint(kVersionPoint);
            answered = true;
        } catch (const CommStatusError& e) {
            if (e.status == commstatus::kCancelled)
                return;
            // The window stays responsive while the unit starts; the engine is running this
            // command, so whatever is clicked meanwhile only queues behind it.
            unitcommand::pause(retryMs_, true);
            ++failures;
            status(frame(), "Please Wait...");
        }
    }
    if (answered)
        status(frame(), "Device is avaiable.");
    else
        DialogService::ask(QMessageBox::Information, QCoreApplication::applicationName(),
                           "Wait Device Avaiable Timeout, please check device.", QMessageBox::Ok);
    status(frame(), "");
}

void ReadModbusList::Execute()
{
    if (frame()->GetBool(framecomm::kLoggingOn))
        return;
    status(frame(), "Reading Modbus List.");
    ModbusList& list = DataBase::Instance()->GetModbusList();
    // The header and its entries, as a read counts them (the unit's header may name others).
    frame()->SetInt(framecomm::kLocalPBarMax, list.ExchangesToLoad());
    // The map stands as the unit's only from a pass with no repeat of the link in it.
    linkrepeats::ReadBegins(GetParam() == linkrepeats::kReadAgainParam);
    try {
        if (!linkrepeats::ReadUntilNoRepeat(
                [&] { list.LoadFromUnit(); },
                [&] { frame()->SetInt(framecomm::kLocalPBarMax, list.ExchangesToLoad()); })) {
            status(frame(), linkrepeats::kStillRepeating);
            return;  // left in the status line as the failure is
        }
        status(frame(), "Load Modbus Successful");
    } catch (const CommStatusError&) {
        status(frame(), "Load Modbus fail.");
        return;  // the failure stays in the status line
    }
    status(frame(), "");
}

void NewModbusListCommand::Execute()
{
    ModbusList& list = DataBase::Instance()->GetModbusList();
    list.SelectMode(mode_);
    list.Reset();
}
