/*
 * Turns how each request to the unit ended into one of three holds (taken, not taken, may hold)
 * and builds every sentence that tells the technician what the unit holds afterwards. OfStatus and
 * OfFailure are the rule, and Refused and Went read it for callers. The small joiners Count, List,
 * Series and Lines feed OfValue, which the read-back, calibration, log, Modbus map, configuration
 * and leave messages reuse, so one value is worded alike wherever it is told. Two function-local
 * statics, the reached words and a note counter, are shared by NoteNotConfirmed and its two
 * readers for the program's lifetime.
 */
#include "unitholds.h"

#include "commstatus.h"
#include "communications.h"
#include "logrecord.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace unitholds {

Hold OfStatus(int status, bool sent)
{
    // Success is Taken; a waiting exchange or a port not open means nothing left. Every other
    // status hangs on sent: a request that left may have been taken (kRejected with sent true
    // gives MayHold), and one kept back was not.
    switch (status) {
    case commstatus::kSuccess:
        return Hold::Taken;
    case commstatus::kWaiting:
    case commstatus::kPortNotOpen:
        return Hold::NotTaken;
    default:
        return sent ? Hold::MayHold : Hold::NotTaken;
    }
}

Hold OfFailure(const std::exception& failure)
{
    // The casts are tried in order and the first match decides. Any exception type not named here
    // falls through to NotTaken.
    if (dynamic_cast<const NotReadBack*>(&failure))
        return Hold::MayHold;
    if (const auto* link = dynamic_cast<const CommStatusError*>(&failure))
        return OfStatus(link->status, link->sent);
    if (dynamic_cast<const BlockNotConfirmed*>(&failure))
        return Hold::MayHold;
    // Arguments that cannot be sent, a text that is not a number: nothing went.
    return Hold::NotTaken;
}

bool Refused(const std::exception& failure)
{
    // Only a rejection of a request that actually left counts; a rejected status with sent false,
    // or any failure that is not a link status, gives false.
    const auto* link = dynamic_cast<const CommStatusError*>(&failure);
    return link && link->status == commstatus::kRejected && link->sent;
}

bool Went(const std::exception& failure)
{
    // True for Taken as well as MayHold, so a failure carrying a success status still counts as
    // gone and gets read back.
    return OfFailure(failure) != Hold::NotTaken;
}

// --- the words -----------------------------------------------------------------------------------

std::string Count(int done, int total, const std::string& counted)
{
    // Only done is clamped, so the count never passes the total: Count(12, 10, "blocks") gives "10
    // of 10 blocks". A negative done is printed as it is.
    return std::to_string(std::min(done, total)) + " of " + std::to_string(total) + " " + counted;
}

std::string List(const std::vector<std::string>& names)
{
    std::string text;
    // The separator is added only once text is non-empty, so an empty first name makes the next
    // one start the text with no separator.
    for (const std::string& name : names)
        text += (text.empty() ? "" : "; ") + name;
    return text;
}

std::string Series(const std::vector<std::string>& names)
{
    std::string text;
    for (std::size_t k = 0; k < names.size(); ++k)
        text += (k == 0 ? "" : k + 1 == names.size() ? " and " : ", ") + names[k];
    return text;
}

std::string Lines(const std::vector<std::string>& parts)
{
    std::string text;
    for (const std::string& part : parts)
        if (!part.empty())
            text += (text.empty() ? "" : "\n") + part;
    return text;
}

Settled UnderWay(const std::string& name)
{
    // MayHold plus underWay makes OfValue return its under-way sentence before it looks at the
    // read-back.
    Settled value{name, Hold::MayHold};
    value.underWay = true;
    return value;
}

// The checks run in a fixed order: under way, then not sent, then the read-back, and only then the
// cancel. A cancelled value whose read-back is AsWritten, AsItWas or Pending is worded by that
// read-back instead.
std::string OfValue(const Settled& value, bool edit)
{
    const std::string& name = value.name;
    // The edit suffix changes only the not-sent and as-it-was sentences; the others end the same
    // whatever edit is.
    const std::string again = edit ? ": the edit stays to be written again." : ".";
    if (value.underWay)
        return name + " is under way: what the unit holds of it is told once its exchange has ended.";
    // Only the read-back names a value as held; a value kept back is the program's own knowledge.
    if (value.hold == Hold::NotTaken)
        return name + " was not sent" + again;
    // NotTried and Failed leave the switch so the cancel and the failed read can be told apart
    // below.
    switch (value.readBack) {
    case ReadBack::AsWritten:
        return "Read back, the unit holds " + name + " as written.";
    case ReadBack::AsItWas:
        return "Read back, the unit holds " + name + " as it was" + again;
    case ReadBack::Pending:
        return "Whether the unit took " + name + " is not known yet: it is read back next.";
    case ReadBack::NotTried:
    case ReadBack::Failed:
        break;
    }
    // A cancel outranks the distinction between not tried and failed.
    if (value.cancelled)
        return "Whether the unit took " + name + " is not known: its write was cancelled.";
    if (value.readBack == ReadBack::NotTried)
        return "Whether the unit took " + name + " is not known: it was not read back.";
    return "Whether the unit took " + name + " is not known: it could not be read back.";
}

std::string NotHeldLines(const std::vector<Settled>& values, bool edit)
{
    std::vector<std::string> lines;
    for (const Settled& value : values)
        if (value.readBack != ReadBack::AsWritten || value.hold == Hold::NotTaken)
            lines.push_back(OfValue(value, edit));
    return Lines(lines);
}

// Example: three values, two AsWritten and one AsItWas: held is 2, notHeld is the single as-it-was
// line, and the result is that line, a newline, then "Read back, the unit holds the other 2 points
// written as written."
std::string OfReadBack(const std::vector<Settled>& values, bool edit)
{
    std::size_t held = 0;
    for (const Settled& value : values)
        held += value.readBack == ReadBack::AsWritten && value.hold != Hold::NotTaken ? 1 : 0;
    const std::string notHeld = NotHeldLines(values, edit);
    // Nothing held: only the lines of those not held, which is an empty string for an empty
    // vector.
    if (held == 0)
        return notHeld;
    // Reached only when held is 1, so this names the one value instead of counting "1 point".
    if (values.size() == 1)
        return OfValue(values.front(), edit);
    const std::string count = std::to_string(held) + (held == 1 ? " point" : " points");
    return Lines({notHeld, notHeld.empty() ? "Read back, the unit holds the " + count + " written as written."
                                           : "Read back, the unit holds the other " + count + " written as written."});
}

std::string ReadBackNext(const std::vector<std::string>& sent)
{
    if (sent.empty())
        return {};
    // The Pending branch of OfValue ignores edit, so the default makes no difference here.
    if (sent.size() == 1)
        return OfValue({sent.front(), Hold::MayHold, ReadBack::Pending});
    return "What the unit holds of the " + std::to_string(sent.size()) +
           " points sent is not known yet: they are read back next.";
}

const char* const kRefusedAWrite = "The unit refused a write of this change.";
const char* const kReadBackFailedHeading = "The unit confirmed every write; reading the values back failed.";

std::string EditsNotSent(const std::vector<std::string>& names)
{
    // An empty list yields an empty string, which Lines then drops.
    return names.empty() ? std::string() : "Not sent, kept to be written again: " + List(names) + ".";
}

namespace {
std::string confirmedNotKnown(const std::string& what, bool one)
{
    // one picks "it" or "them" to agree with what was confirmed.
    return "The unit confirmed " + what + "; a stop reads nothing back, so whether it holds " + (one ? "it" : "them") +
           " is not known.";
}
}  // namespace

std::string OfEdits(const std::vector<std::string>& confirmed)
{
    if (confirmed.empty())
        return "The unit confirmed none of the points.";
    return confirmedNotKnown(Series(confirmed), confirmed.size() == 1);
}

std::string EditsIfStopped(int written, const std::string& underWay, const std::vector<std::string>& notSent)
{
    // Example: written 3, underWay "Unit ID", notSent {A, B} gives "The unit confirmed 3 points
    // written; a stop reads nothing back, so whether it holds them is not known. Unit ID is under
    // way: ... Not sent: A; B."
    std::string text =
        written <= 0 ? std::string("The unit holds none of the edits yet.")
                     : confirmedNotKnown(std::to_string(written) + (written == 1 ? " point" : " points") + " written",
                                         written == 1);
    if (!underWay.empty())
        text += " " + OfValue(UnderWay(underWay));
    if (!notSent.empty())
        text += " Not sent: " + List(notSent) + ".";
    return text;
}

namespace {
// Starts with a blank so each map sentence can append it directly.
const std::string kMapAgain = " Writing the list again restores it.";

std::string registersWritten(int written, int registers)
{
    // Singular or plural follows the list's total, not the count written: 0 of 1 gives "0 of 1
    // register written".
    return Count(written, registers, registers == 1 ? "register written" : "registers written");
}
}  // namespace

std::string ModbusMapIfStopped(MapHolds standing, int written, int registers)
{
    const std::string count = registersWritten(written, registers);
    // MayBeEmpty quotes the whole list size, because no register has been written yet while the
    // header is being cleared.
    switch (standing) {
    case MapHolds::MayBeEmpty:
        return "Stopped now, the unit's Modbus map is left empty: its header is being cleared, and the list's " +
               std::to_string(registers) + (registers == 1 ? " register is" : " registers are") + " written after it." +
               kMapAgain;
    case MapHolds::Empty:
        return "Stopped now, the unit's Modbus map may be left empty: the unit confirmed the clearing of its header, "
               "and " +
               count + "; a stop reads nothing back." + kMapAgain;
    case MapHolds::Part:
        return "Stopped now, the unit's Modbus map may hold part of the list under its old header: " + count +
               ", and the register under way if the unit takes it; a stop reads nothing back." + kMapAgain;
    case MapHolds::EmptyOrWhole:
        return "Stopped now, the unit's Modbus map is empty, or holds the whole list if it takes its header, under "
               "way; a stop reads nothing back." +
               kMapAgain;
    // Whole and AsItWas both fall through to the as-it-was sentence below.
    case MapHolds::Whole:
    case MapHolds::AsItWas:
        break;
    }
    return "Stopped now, the unit's Modbus map is as it was." + kMapAgain;
}

std::string OfModbusMap(MapHolds holds, int recordsWritten, int records, bool readBackNext)
{
    // readBackNext changes only the EmptyOrWhole and MayBeEmpty sentences, the two where the
    // header's state is still unread.
    const std::string notRead = readBackNext ? "is read back next" : "could not be read back";
    const std::string& again = kMapAgain;
    const std::string count = registersWritten(recordsWritten, records);
    switch (holds) {
    case MapHolds::Whole:
        return "The unit's Modbus map holds the whole list: it took the last request.";
    case MapHolds::Empty:
        return "The unit's Modbus map is now empty: its header was cleared and the list was not all written (" + count +
               ")." + again;
    case MapHolds::Part:
        return "The unit's Modbus map now holds part of the list: " + count + " under its old header." + again;
    case MapHolds::AsItWas:
        return "The unit's Modbus map is as it was: nothing of the list was taken." + again;
    case MapHolds::EmptyOrWhole:
        return "The unit's Modbus map is empty, or holds the whole list if it took the last request: its header " +
               notRead + "." + again;
    case MapHolds::MayBeEmpty:
        break;
    }
    return "The unit's Modbus map may be empty (its header may have been cleared): it " + notRead + "." + again;
}

const std::string& LogName(int log)
{
    static const std::array<std::string, logrecord::kLogs> names = {
        "Log On Run", "Log Hourly", "Log Daily", "Log Periodic 1", "Log Periodic 2", "Log Periodic 3"};
    static const std::string none = "a log";
    // An index outside 0 to kLogs-1 gives "a log" instead of indexing out of range; both statics
    // live for the program, so the returned reference stays valid.
    return log >= 0 && log < logrecord::kLogs ? names[static_cast<std::size_t>(log)] : none;
}

namespace {

std::string logSeries(const std::vector<int>& logs)
{
    std::vector<std::string> names;
    for (const int log : logs)
        names.push_back(LogName(log));
    return Series(names);
}

std::string asTheyWere(const std::vector<int>& logs)
{
    // Agrees in number with the logs named: one gives "as it was", more give "as they were".
    return logSeries(logs) + (logs.size() == 1 ? " as it was" : " as they were");
}

}  // namespace

std::string OfLogConfiguration(const std::vector<int>& written, const std::vector<int>& asItWas,
                               const std::vector<int>& notKnown, const std::vector<int>& notSent, LogsNotKnown why)
{
    std::string text;
    // The branches are tried in order. Example: written {0}, asItWas {2}, notKnown {1} gives "The
    // unit holds a mixed log configuration: Log On Run as written, Log Daily as it was. Whether it
    // took Log Hourly is not known: the log configuration could not be read back."
    if (!written.empty() && !asItWas.empty())
        text = "The unit holds a mixed log configuration: " + logSeries(written) + " as written, " +
               asTheyWere(asItWas) + ".";
    else if (notKnown.empty())
        text = written.empty() ? "The unit holds its log configuration as it was: none of it was taken."
                               : "The unit holds the whole log configuration as written.";
    else if (!written.empty())
        text = "The unit holds " + logSeries(written) + " as written.";
    else if (!asItWas.empty())
        text = "The unit holds " + asTheyWere(asItWas) + ".";
    // When no earlier branch set text (only notKnown given), the sentence opens with "Whether the
    // unit took" rather than joining one already there.
    if (!notKnown.empty())
        text += (text.empty() ? "Whether the unit took " : " Whether it took ") + logSeries(notKnown) +
                (why == LogsNotKnown::ReadBackNext ? " is not known yet: the log configuration is read back next."
                 : why == LogsNotKnown::Stopped    ? " is not known: a stop reads nothing back."
                                                   : " is not known: the log configuration could not be read back.");
    // Not-sent records go on their own line after whatever the first sentence said.
    if (!notSent.empty())
        text += "\nNot sent: " + logSeries(notSent) + ". Writing the log configuration again sends them.";
    return text;
}

std::string LogConfigurationIfStopped(int at)
{
    std::vector<int> written;
    std::vector<int> asItWas;
    // at splits the records: at 2 gives written {0, 1} and asItWas {3, 4, 5}, with record 2 itself
    // told as under way.
    for (int i = 0; i < logrecord::kLogs; ++i)
        if (i < at)
            written.push_back(i);
        else if (i > at)
            asItWas.push_back(i);
    const std::string underWay = OfValue(UnderWay(LogName(at)), false);
    // Stopped at the first record, nothing is held yet, so the message says what taking the record
    // under way would make mixed.
    if (written.empty())
        return "The unit holds its log configuration as it was. " + underWay +
               " Taken, it makes the log configuration mixed: " + LogName(at) + " as written, " + asTheyWere(asItWas) +
               ".";
    // What was confirmed is not read back after a stop: not known.
    const std::string confirmed = confirmedNotKnown(logSeries(written), written.size() == 1);
    // Stopped at the last record, no record is left as it was.
    if (asItWas.empty())
        return confirmed + " " + underWay;
    return confirmed + " The log configuration may be mixed: " + asTheyWere(asItWas) + ". " + underWay;
}

std::string OfCalibration(const std::vector<std::string>& names, std::size_t taken, const Settled& underWay)
{
    // The first taken names are new, with taken clamped so a count past the end cannot overrun
    // names.
    std::vector<std::string> fresh(names.begin(),
                                   names.begin() + static_cast<std::ptrdiff_t>(std::min(taken, names.size())));
    std::vector<std::string> old;
    std::string unknown;
    for (std::size_t i = taken; i < names.size(); ++i) {
        // Only the position just after those taken can be the value under way; its name is not
        // compared with names[i], and a value not sent counts as old.
        const bool atUnderWay = i == taken && !underWay.name.empty() && underWay.hold != Hold::NotTaken;
        // Example: names {A, B, C}, taken 1, underWay {B, MayHold, AsItWas}: fresh {A}, old {B,
        // C}, giving "New in the unit: A.", "Still the old: B; C." and the mixed-calibration line.
        if (atUnderWay && !underWay.underWay && underWay.readBack == ReadBack::AsWritten)
            fresh.push_back(names[i]);
        else if (atUnderWay && (underWay.underWay || underWay.readBack != ReadBack::AsItWas))
            unknown = OfValue(underWay, false);
        else
            old.push_back(names[i]);
    }
    // With nothing new or unknown the unit keeps the old calibration, which covers taken 0 with a
    // value not sent.
    if (fresh.empty() && unknown.empty())
        return "The unit holds its old calibration.";
    if (old.empty() && unknown.empty())
        return "The unit holds the whole new calibration.";
    return Lines({fresh.empty() ? std::string() : "New in the unit: " + List(fresh) + ".", unknown,
                  old.empty() ? std::string() : "Still the old: " + List(old) + ".",
                  fresh.empty() ? std::string()
                                : "Until it is calibrated again, the unit works by a calibration made of both."});
}

std::string CalibrationNotCompleted(const std::string& change, const std::vector<std::string>& whats,
                                    std::size_t written, bool notKnown)
{
    // Joins the names from index from up to index to with ", ", stopping at the end of whats; an
    // empty range reads "nothing".
    const auto names = [&](std::size_t from, std::size_t to) {
        std::string list;
        for (std::size_t i = from; i < to && i < whats.size(); ++i)
            list += (list.empty() ? "" : ", ") + whats[i];
        return list.empty() ? std::string("nothing") : list;
    };
    const std::size_t notWritten = std::min(whats.size(), written + (notKnown ? 1 : 0));
    return Lines({change + " was not completed.", "Written: " + names(0, written) + ".",
                  notKnown ? "Not known: " + names(written, notWritten) + "." : std::string(),
                  "Not written: " + names(notWritten, whats.size()) + "."});
}

std::vector<ConfigPart> ConfigurationParts(bool file)
{
    // The order is the sending order, which OfConfiguration walks to split the parts before the
    // one that ended the write from those after it.
    if (file)
        return {ConfigPart::Points, ConfigPart::ModbusMapAndTimers, ConfigPart::LogConfiguration, ConfigPart::Sequencer,
                ConfigPart::Store};
    return {ConfigPart::Points, ConfigPart::ModbusMapAndTimers, ConfigPart::Sequencer, ConfigPart::Store};
}

namespace {

std::string whoseOf(bool file)
{
    return file ? "the file's" : "the old configuration's";
}

std::string partName(ConfigPart part)
{
    switch (part) {
    case ConfigPart::Points:
        return "points";
    case ConfigPart::ModbusMapAndTimers:
        return "Modbus map and timers";
    case ConfigPart::LogConfiguration:
        return "log configuration";
    case ConfigPart::Sequencer:
        return "sequencer";
    case ConfigPart::Store:
        // Store leaves the switch and is worded as "store" below.
        break;
    }
    return "store";
}

}  // namespace

std::string OfConfiguration(bool file, ConfigPart part, const std::string& underWay, bool begun)
{
    const std::string whose = whoseOf(file);
    // In the store every part was sent, so the given underWay replaces the whole text.
    if (part == ConfigPart::Store && begun)
        return underWay.empty() ? "The unit holds all of " + whose + " values; whether it stored them is not known."
                                : underWay;
    std::vector<std::string> done;
    std::vector<std::string> rest;
    bool reached = false;
    // Parts before `part` go to done, `part` and those after it to rest; a begun `part` is told
    // apart. Example: file true, LogConfiguration, begun, underWay empty gives "The unit holds the
    // file's points, Modbus map, timers and part of its log configuration, not stored. Not sent:
    // its sequencer."
    for (const ConfigPart each : ConfigurationParts(file)) {
        if (each == ConfigPart::Store)
            continue;
        if (each == part)
            reached = true;
        if (each == part && begun)
            continue;
        // The Modbus map and the timers are one step, but two things the unit holds.
        auto& list = reached ? rest : done;
        if (each == ConfigPart::ModbusMapAndTimers) {
            list.push_back("Modbus map");
            list.push_back("timers");
        } else {
            list.push_back(partName(each));
        }
    }
    std::string text;
    if (!begun) {
        text = underWay.empty() ? "The unit holds " + whose + " " + Series(done) + ", not stored." : underWay;
    } else if (underWay.empty()) {
        std::vector<std::string> held = done;
        held.push_back((done.empty() ? "part of " + whose + " " : "part of its ") + partName(part));
        text = "The unit holds " + (done.empty() ? std::string() : whose + " ") + Series(held) + ", not stored.";
    } else {
        text = (done.empty() ? std::string() : "The unit holds " + whose + " " + Series(done) + ", not stored. ") +
               underWay;
        // underWay already told the points sent, so the rest of the points head the not-sent list.
        if (part == ConfigPart::Points)
            rest.insert(rest.begin(), "other points");
    }
    if (!rest.empty())
        text += " Not sent: its " + Series(rest) + ".";
    return text;
}

std::string OfConfigurationWrite(bool file, ConfigPart part, const std::string& underWay)
{
    // NotStored begins with a blank, so the two join into one paragraph.
    return OfConfiguration(file, part, underWay) + NotStored(file, part);
}

std::string NotStored(bool file, ConfigPart part)
{
    if (part == ConfigPart::Store)
        return file ? " The unit was not rebooted. Opening the file again and answering Yes writes and stores it whole."
                    : " Merging again writes and stores it whole.";
    return file ? " Nothing of the file is stored, and the unit was not rebooted: it keeps its stored configuration "
                  "until a permanent write. Opening the file again and answering Yes writes it whole."
                : " Nothing of it is stored: the unit keeps its stored configuration until a permanent write. Merging "
                  "again writes it whole.";
}

const char* const kEditsNotStored =
    "Nothing of the write is stored: the unit keeps its stored configuration until a permanent configuration write. "
    "Writing again sends what the unit does not hold; the permanent write then stores it.";

std::string ConfigurationPointsConfirmed(bool file, int confirmed, int total, int changing, bool readBackNext)
{
    const std::string of = whoseOf(file) + " " + std::to_string(total) + " points";
    // Clamped so a count past the total cannot claim more points than there are.
    confirmed = std::min(confirmed, total);
    if (confirmed <= 0)
        return "The unit confirmed none of " + of + ".";
    // A value the unit was read holding already is the unit's, whatever became of its write.
    if (changing <= 0)
        return ConfigurationPointsRead(file, confirmed, total, {});
    if (readBackNext)
        return ConfigurationPointsRead(file, confirmed, total, {}, true);
    // Example: file true, 54 of 975, 10 changing, no read-back next gives "The unit confirmed the
    // first 54 of the file's 975 points; a stop reads nothing back, so whether it holds them is
    // not known."
    return confirmedNotKnown("the first " + std::to_string(confirmed) + " of " + of, false);
}

std::string ConfigurationPointsIfStopped(bool file, int confirmed, int total, int changing, const std::string& underWay,
                                         bool ended)
{
    // readBackNext is false because a stop reads nothing back.
    std::string text = ConfigurationPointsConfirmed(file, confirmed, total, changing, false);
    if (!underWay.empty())
        text += " " + OfValue(ended ? Settled{underWay, Hold::MayHold} : UnderWay(underWay), false);
    return text;
}

std::string ConfigurationPointsRead(bool file, int sent, int total, const std::string& notHeld, bool readBackNext)
{
    const std::string first =
        (sent >= total ? whoseOf(file) : "the first " + std::to_string(sent) + " of " + whoseOf(file)) + " " +
        std::to_string(total) + " points";
    if (readBackNext)
        return "What the unit holds of " + first + " is not known yet: they are read back next.";
    if (notHeld.empty())
        return "The unit holds " + first + ", not stored.";
    return "The unit holds " + first + ", not stored, but for these:\n" + notHeld;
}

const char* const kSequencerNotConfirmed =
    "The unit did not confirm the sequencer configuration: it may have taken it.";
const char* const kTimersNotConfirmed = "The unit did not confirm the timer configuration: it may have taken it.";

namespace {
std::string lowerFirst(std::string text)
{
    // Only an ASCII capital letter is lowered; any other first character is left as it is.
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

// What a value's read-back found, in a few words.
std::string foundBriefly(const Settled& value)
{
    // Not sent is checked before the read-back, as in OfValue.
    if (value.hold == Hold::NotTaken)
        return "not sent";
    switch (value.readBack) {
    case ReadBack::AsWritten:
        return "read back as written";
    case ReadBack::AsItWas:
        return "read back as it was";
    case ReadBack::Pending:
        return "read back next";
    case ReadBack::NotTried:
    case ReadBack::Failed:
        break;
    }
    return value.cancelled ? "not known, its write cancelled" : "not known, not read back";
}
}  // namespace

std::string WordOfValue(const Settled& value)
{
    std::string found = foundBriefly(value);
    // A value that went but was read back as it was is marked as not taken.
    if (value.hold != Hold::NotTaken && value.readBack == ReadBack::AsItWas)
        found = "not taken, " + found;
    // Every phrase from foundBriefly, and the "not taken" prefix, starts with a lowercase ASCII
    // letter, so this shift capitalises it: {Unit ID, MayHold, AsItWas} gives "Not taken, read
    // back as it was: Unit ID."
    found[0] = static_cast<char>(found[0] - 'a' + 'A');
    return found + ": " + value.name + ".";
}

std::string WordOfCalibration(const std::string& change, const Settled& underWay)
{
    // An empty name means no value ended the calibration early, so it is told as complete.
    if (underWay.name.empty())
        return "Complete, read back as written: " + lowerFirst(change) + ".";
    return "Not completed, " + underWay.name + " " + foundBriefly(underWay) + ": " + lowerFirst(change) + ".";
}

RequestFound OfClockSync(ReadBack found, const std::string& shows)
{
    switch (found) {
    case ReadBack::AsWritten:
        // A sync read back as set leaves told empty; only the word is given.
        return {{}, "Read back as set: the unit's clock, " + shows + "."};
    case ReadBack::AsItWas:
        return {"Read back, the unit's clock shows " + shows + ", not the time set: the sync did not take.",
                "Not taken, read back as it was: the unit's clock."};
    // Pending, NotTried and Failed are all told as not known.
    default:
        break;
    }
    return {"Whether the unit's clock was set is not known: it could not be read back.",
            "Not known, not read back: the unit's clock."};
}

std::string WordOfRequest(const std::string& change, Hold hold)
{
    switch (hold) {
    case Hold::Taken:
        return "Confirmed, not read back: " + lowerFirst(change) + ".";
    case Hold::MayHold:
        return "Not confirmed, maybe carried out: " + lowerFirst(change) + ".";
    case Hold::NotTaken:
        break;
    }
    return "Not sent: " + lowerFirst(change) + ".";
}

RequestFound OfFactoryDefaults(ReadBack found, int changed)
{
    // A read-back as it was with changed points still shows the reset acted: changed 3 gives "Read
    // back, 3 points changed: the unit's factory defaults."
    if (found == ReadBack::AsWritten || (found == ReadBack::AsItWas && changed > 0))
        return {{},
                "Read back, " + std::to_string(changed) + (changed == 1 ? " point" : " points") +
                    " changed: the unit's factory defaults."};
    // No point changed, so the read-back cannot tell defaults held already from a request not
    // taken.
    if (found == ReadBack::AsItWas)
        return {
            "Read back, none of the unit's configuration points changed: it held its factory defaults already, "
            "or did not take the request.",
            "Read back, no point changed: the unit's factory defaults."};
    return {"Whether the unit took its factory defaults is not known: its points could not be read back.",
            "Not known, not read back: the unit's factory defaults."};
}

const char* const kWriteReachedReadBack =
    "A write not confirmed reached the unit after all: its read-back tells what the unit holds.";
const char* const kRequestReached = "A request not confirmed reached the unit after all: it may have been carried out.";
const char* const kStoppedWriteReached =
    "A stopped write reached the unit after all: the unit may hold it, and nothing was read back.";

const char* const kFlashNotAsked =
    "The unit holds the values written in its working configuration, not stored: the "
    "permanent configuration write again stores them.";
const char* const kFlashMayBeStoring =
    "The unit may be storing its configuration. The values written are in its "
    "working configuration; the permanent configuration write again makes sure they are stored.";
const char* const kFlashNotKnown =
    "The unit took the permanent write; whether its configuration was stored is not "
    "known. The permanent configuration write again makes sure it is.";
// Short enough to be read whole on the main window's status line, where it stays.
const char* const kFlashReached = "The permanent write reached the unit: it may still be storing it.";

std::string OfFirmware(long long block, long long blocks, bool sent, Hold underWay)
{
    // Blocks after the one that ended the upload. Example: block 12 of 30, sent, MayHold gives "12
    // of 30 firmware blocks stored, block 13 not confirmed stored and the 17 after it not sent."
    const long long after = blocks - block - 1;
    std::string text = "The unit holds an incomplete firmware image: " + std::to_string(block) + " of " +
                       std::to_string(blocks) + " firmware blocks stored";
    if (!sent)
        text += ", the " + std::to_string(after + 1) + " after them not sent";
    else
        text += ", block " + std::to_string(block + 1) +
                (underWay == Hold::MayHold ? " not confirmed stored" : " not stored") +
                (after > 0 ? " and the " + std::to_string(after) + " after it not sent" : std::string());
    return text + ". Writing the image again sends it whole.";
}

const char* const kFirmwareNotChecked = "The unit holds the new firmware image, not checked, and it was not rebooted.";

std::string NotWritten(const std::vector<std::string>& edits, Leave leave)
{
    if (edits.empty())
        return {};
    // Stay adds no phrase, so the edits are only named.
    const char* becomes = leave == Leave::Exit     ? ", lost as the program exits"
                          : leave == Leave::Logoff ? ", kept in their boxes until the next logon"
                                                   : "";
    return "Not written to the unit" + std::string(becomes) + ": " + List(edits) + ".";
}

std::string EditsOnLeave(Leave leave)
{
    switch (leave) {
    case Leave::Exit:
        return "Edits not written to the unit are lost as the program exits: once stopped, it asks first.";
    case Leave::Logoff:
        return "Edits not written to the unit stay in their boxes, logged off, until the next logon.";
    case Leave::Stay:
        break;
    }
    // Staying, nothing becomes of the edits, so the text is empty.
    return {};
}

const char* const kExitAllTheSame = "Exit all the same?";

std::string Stopped(const std::string& change, const std::string& progress, const std::string& holds,
                    const std::vector<std::string>& notWritten, Leave leave)
{
    // An empty progress drops the colon: "The write was stopped."
    std::string text = change + " was stopped" + (progress.empty() ? std::string() : ": " + progress) + ".";
    if (!holds.empty())
        text += " " + holds;
    // The edits not written go on their own line, or nowhere when there are none.
    return Lines({text, NotWritten(notWritten, leave)});
}

std::string Failed(const std::string& change, const std::string& holds, const std::vector<std::string>& notWritten,
                   Leave leave)
{
    return Lines({change + " failed." + (holds.empty() ? std::string() : " " + holds), NotWritten(notWritten, leave)});
}

namespace {
std::string& reached()
{
    // Initialised with the link's own words on first use; NoteNotConfirmed replaces them and
    // nothing resets them.
    static std::string words = commstatus::linktext::kWriteReached;
    return words;
}

unsigned long long& notes()
{
    // Counts every call of NoteNotConfirmed; it only grows.
    static unsigned long long count = 0;
    return count;
}
}  // namespace

void NoteNotConfirmed(const std::string& reachedWords)
{
    // The words and the count change together, so a reader that kept an earlier count can tell
    // whether a note came since.
    reached() = reachedWords;
    ++notes();
}

unsigned long long NotConfirmedCount()
{
    return notes();
}

const std::string& ReachedWords()
{
    return reached();
}

}  // namespace unitholds
