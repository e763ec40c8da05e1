#include "writesinturn.h"

#include "commstatus.h"
#include "database.h"
#include "pagehost.h"

#include <QStringList>

namespace {

constexpr int kRetryMs = 50;

// The value's name as its frame shows it: the change names the frame already.
std::string nameOf(const WritesInTurn::Write& write)
{
    return write.what.toStdString();
}

}  // namespace

WritesInTurn::WritesInTurn(PageHost& host, const DataBase& database, QObject* parent)
        : QObject(parent), host_(host), database_(database)
{
    retry_.setSingleShot(true);
    retry_.setInterval(kRetryMs);
    connect(&retry_, &QTimer::timeout, this, [this] { RunNow(); });
}

void WritesInTurn::Start(const std::string& change, std::vector<Write> writes)
{
    change_ = change;
    waiting_ = std::move(writes);
    RunNow();
}

std::string WritesInTurn::CalibrationOf(QString caption)
{
    // The frame's caption says "Calibration" already: the change is not called so twice.
    static const QLatin1String kSuffix(" Calibration");
    caption = caption.trimmed();
    if (caption.endsWith(kSuffix, Qt::CaseInsensitive))
        caption.chop(kSuffix.size());
    return "The calibration of " + caption.toStdString();
}

void WritesInTurn::RunNow()
{
    if (!waiting_)
        return;
    // Each write must run on its own: one queued behind another command would leave its outcome
    // unknown when the next is due.
    if (writing_ || host_.CommandRunning()) {
        retry_.start();
        return;
    }
    const std::vector<Write> writes = std::move(*waiting_);
    waiting_.reset();
    writing_ = true;
    const std::string change = change_;
    std::vector<std::string> names;
    for (const Write& write : writes)
        names.push_back(nameOf(write));
    // Held afresh before each write, so that a leave's question and a stop tell what the unit
    // holds once the write under way has ended; the last is let end.
    FlowHold hold;
    Outcome outcome;
    QString failure;
    for (std::size_t i = 0; i < writes.size(); ++i) {
        if (hold.Stopped())
            break;
        const bool last = i + 1 == writes.size();
        hold = host_.HoldChange(
            UnitFlow{change, last ? std::string()
                                  : unitholds::OfCalibration(names, outcome.held, unitholds::UnderWay(names[i]))});
        const std::uint64_t before = host_.SinglePointWritesAccepted();
        const std::uint64_t serial = database_.LastPointWrite().serial;
        host_.WriteSinglePoint(writes[i].pointId, writes[i].text);
        if (host_.SinglePointWritesAccepted() != before) {
            ++outcome.held;
            continue;
        }
        const DataBase::PointWrite& written = database_.LastPointWrite();
        if (written.serial == serial || written.pointId != writes[i].pointId) {
            // It did not run: nothing of it was sent.
            outcome.underWay = {names[i], unitholds::Hold::NotTaken};
            break;
        }
        outcome.underWay = database_.LastPointWriteSettled();
        outcome.underWay.name = names[i];
        // Read back as written (its confirmation lost, say), it is in the unit: the change goes on.
        if (outcome.underWay.hold != unitholds::Hold::NotTaken &&
            outcome.underWay.readBack == unitholds::ReadBack::AsWritten) {
            outcome.underWay = {};
            ++outcome.held;
            continue;
        }
        // The write's own failure (a refusal names no value: the read-back does), else the failure
        // of the read that could not tell what the unit holds.
        QStringList why;
        if (written.status != 0 && written.hold != unitholds::Hold::NotTaken)
            why << QString::fromLatin1(commstatus::text(written.status));
        if (written.status == commstatus::kRejected)
            why << QString::fromLatin1(unitholds::kRefusedAWrite);
        if (written.status == 0 && written.readFailure != 0)
            why << QString::fromLatin1(commstatus::text(written.readFailure));
        failure = why.join('\n');
        break;
    }
    outcome.stopped = hold.Stopped();
    writing_ = false;
    if (!outcome.Whole()) {
        if (outcome.stopped) {
            // A leave stopped the change once the write under way had ended: the leave tells what
            // the unit holds, as the read-backs found it.
            std::vector<int> points;
            for (const Write& write : writes)
                points.push_back(write.pointId);
            hold.Leaves(unitholds::OfCalibration(names, outcome.held, outcome.underWay), false, points);
        } else {
            host_.TellChangeFailure(Told(change, writes, names, outcome, failure));
        }
    }
    hold.Release();
    // How it ended stays on the status line, as a write's end does; a leave tells a stop.
    if (!outcome.stopped)
        host_.TellChangeWord(QString::fromStdString(unitholds::WordOfCalibration(change, outcome.underWay)));
    if (Ended)
        Ended(outcome);
    if (waiting_)
        retry_.start();
}

QString WritesInTurn::Told(const std::string& change, const std::vector<Write>& writes,
                           const std::vector<std::string>& names, const Outcome& outcome, const QString& failure)
{
    std::vector<std::string> whats;
    for (const Write& write : writes)
        whats.push_back(write.what.toStdString());
    const unitholds::Settled& underWay = outcome.underWay;
    const bool went = !underWay.name.empty() && underWay.hold != unitholds::Hold::NotTaken;
    const bool notKnown = went && underWay.readBack != unitholds::ReadBack::AsItWas;
    return QString::fromStdString(unitholds::Lines(
        {failure.toStdString(), unitholds::CalibrationNotCompleted(change, whats, outcome.held, notKnown),
         went && underWay.readBack == unitholds::ReadBack::AsItWas ? unitholds::OfValue(underWay, false) : "",
         unitholds::OfCalibration(names, outcome.held, underWay)}));
}
