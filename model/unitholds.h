#pragma once

// What the unit holds after the program's changes of it. One rule decides, for every request that
// changes the unit, whether the unit holds it, may hold it or does not; one place words what the
// unit holds, from that rule and from what was read back, for every message of a change (its
// failure, the read-back after it, the leave's question, a stop, a waited failure), so that they
// say the same thing in the same words.
#include <exception>
#include <string>
#include <vector>

namespace unitholds {

// Whether the unit holds one request the program sent to change it.
enum class Hold {
    Taken,     // answered as the request asks
    NotTaken,  // refused, or never sent
    MayHold,   // it went and its answer did not tell: the unit may have taken it
};

// The rule. status: how the exchange ended (commstatus); sent: false for a request the program
// kept back or the link refused to send (a cancel asked for before it went). Taken: 0. Not taken:
// another exchange under way (1), a link not open (5), anything not sent. May hold: it went and
// it was refused (3: a refusal or a confirmation carries only its type, so it may be another
// request's), its answer was damaged (2), missing (4), not its own (20, 21), not whole (23),
// cancelled while awaited (6), or any other end. Taken names no value: a value the program sent
// is named only by what its read-back found.
Hold OfStatus(int status, bool sent = true);
// The same for what left an exchange: a stop (FlowStopped) and arguments that cannot be sent were
// not sent; a link status is judged as above; a change confirmed and then not read back
// (NotReadBack), and a block answered with something other than its acknowledgement, may be held.
Hold OfFailure(const std::exception& failure);

// Whether the failure was the unit's refusal of a request (3): of this change, not necessarily of
// the request under way.
bool Refused(const std::exception& failure);
// Whether the request under way left for the unit as the failure ended its exchange (a value sent
// is read back, whatever its exchange's status).
bool Went(const std::exception& failure);

// How a value sent was read back.
enum class ReadBack {
    NotTried,   // a leave stopped the work, or the link's cancel ended it: it was not read back
    Pending,    // read back next, once the failure has been told
    AsWritten,  // the unit holds the value sent
    AsItWas,    // the unit holds what it held before
    Failed,     // the read failed too
};

// One value whose write ended as the change ended: what the rule said and what a read found.
struct Settled {
    std::string name;  // the point's own name in the register map
    Hold hold = Hold::Taken;
    ReadBack readBack = ReadBack::NotTried;
    bool cancelled = false;  // the link's cancel ended it while its answer was awaited
    bool underWay = false;   // its exchange has not ended yet (a leave's question)
};

// The value whose exchange is under way as a leave asks: the unit may take it.
Settled UnderWay(const std::string& name);

// --- the words -----------------------------------------------------------------------------------

// "12 of 30 firmware blocks sent".
std::string Count(int done, int total, const std::string& counted);
// "A; B; C".
std::string List(const std::vector<std::string>& names);
// "A, B and C".
std::string Series(const std::vector<std::string>& names);
// The parts that are not empty, one a line.
std::string Lines(const std::vector<std::string>& parts);

// What the unit holds of one value, from its read-back alone: "Read back, the unit holds Purge Time
// as written.", "Whether the unit took Unit ID is not known: it could not be read back.", ... A
// value not sent (hold NotTaken) is said so. An edit that the unit does not hold stays to be
// written again; edit false: a value sent for the program's own flow.
std::string OfValue(const Settled& value, bool edit = true);
// What the read-back of the values a change sent found: each the unit does not hold as written by
// its name, those it holds as written counted ("Read back, the unit holds the other 2 points
// written as written."), or named when it is the only one. Empty for none.
std::string OfReadBack(const std::vector<Settled>& values, bool edit = true);
// Told as a change's failure ends, before its read-back: the values sent are read back next.
std::string ReadBackNext(const std::vector<std::string>& sent);
// A refusal ended a change: the unit refused one of its requests, the read-back says which.
extern const char* const kRefusedAWrite;
// The heading of a write whose every request was confirmed and whose read-back failed.
extern const char* const kReadBackFailedHeading;
// The edits a write of the edits did not send: "Not sent, kept to be written again: A; B.".
std::string EditsNotSent(const std::vector<std::string>& names);
// A write of the edits stopped once the points named were confirmed: a stop reads nothing back, so
// whether the unit holds them is not known.
std::string OfEdits(const std::vector<std::string>& confirmed);
// What stopping a write of the edits now leaves: the points confirmed (not known, a stop reads
// nothing back), the one under way and those not sent, named ("Not sent: A; B."): what becomes of
// them is the leave's to say (EditsOnLeave).
std::string EditsIfStopped(int written, const std::string& underWay, const std::vector<std::string>& notSent);

// The unit's Modbus map after a write of the list that ended part way.
enum class MapHolds {
    Whole,         // read back: the list's own header
    Empty,         // its header cleared and the list not all written
    Part,          // entries written under its old header (the header is cleared last)
    AsItWas,       // nothing of the list taken
    EmptyOrWhole,  // the list's own header under way, not read back
    MayBeEmpty,    // the clearing under way, not read back
};
// registers: the list's entries, as the Modbus page lists them ("3 of 8 registers written"), and
// as a leave's question counts them (the header writes are not counted).
// readBackNext: told before the header is read back ("its header is read back next").
std::string OfModbusMap(MapHolds holds, int registersWritten, int registers, bool readBackNext = false);
// What stopping a write of the list now leaves, as the write stands: its header being cleared
// (MayBeEmpty), cleared with registers under way (Empty), registers under way under its old header
// (Part), or its own header under way (EmptyOrWhole).
std::string ModbusMapIfStopped(MapHolds standing, int registersWritten, int registers);

// The six log configuration records by the names the log setup window gives them.
const std::string& LogName(int log);
// Why the records of notKnown are not known.
enum class LogsNotKnown {
    NotRead,       // the log configuration could not be read back
    ReadBackNext,  // told before the records are read back
    Stopped,       // a stop reads nothing back
};
// The log configuration after its write ended part way: the records read back as written, as they
// were, those whose hold is not known, and those not sent (as they were).
std::string OfLogConfiguration(const std::vector<int>& written, const std::vector<int>& asItWas,
                               const std::vector<int>& notKnown, const std::vector<int>& notSent,
                               LogsNotKnown why = LogsNotKnown::NotRead);

// What stopping the write of the log configuration now leaves: the records before `at` as written,
// record `at` under way, the rest as they were.
std::string LogConfigurationIfStopped(int at);

// A calibration of several values, written one after another and each read back, that ended part
// way: the first `taken` were read back as written; `underWay` is the value whose write or
// read-back ended it, as its read-back found it (no name: none); the rest were not sent. names:
// every value's point name, in the order they are sent.
std::string OfCalibration(const std::vector<std::string>& names, std::size_t taken, const Settled& underWay);

// The same calibration (change: "The calibration of Analog Input #1") by the values' names in its
// frame: "The calibration of Analog Input #1 was not completed.\nWritten: Scaled Zero.\nNot
// written: ...": written, the first values read back as written; notKnown: the value after them
// went and its read-back could not tell whether the unit holds it.
std::string CalibrationNotCompleted(const std::string& change, const std::vector<std::string>& whats,
                                    std::size_t written, bool notKnown = false);

// The parts of a configuration written into the unit, in the order they are sent (an opened file's:
// points, then the Modbus map and timers, the log configuration, the sequencer with the timers
// again; the upgrade's old configuration has no log configuration), and the store.
enum class ConfigPart { Points, ModbusMapAndTimers, LogConfiguration, Sequencer, Store };
std::vector<ConfigPart> ConfigurationParts(bool file);
// What the unit holds when a configuration's write ends in `part` (its store: every part sent).
// underWay: what the part's own work found the unit holds of it ("Read back, the unit holds the
// first 54 of the file's 975 points, ..."); empty: told as part of it. The reboot is the caller's to
// tell. begun false: the write ended before `part` began (the parts before it all sent; underWay,
// when given, says what the unit holds of them).
std::string OfConfiguration(bool file, ConfigPart part, const std::string& underWay = {}, bool begun = true);
// The same for the write as a leave or a failure tells it: an opened file's is said not rebooted.
std::string OfConfigurationWrite(bool file, ConfigPart part, const std::string& underWay = {});
// What a configuration's write that ended in `part` stored, and what then writes it whole: nothing
// before its store ("... the unit keeps its stored configuration until a permanent write ..."); an
// opened file's write, whose reboot comes after its store, was not rebooted either. Begins with a
// blank.
std::string NotStored(bool file, ConfigPart part = ConfigPart::Points);
// What a write of the edits (or of the Modbus list) that ended part way stored: nothing, until a
// permanent configuration write, and what then stores it.
extern const char* const kEditsNotStored;
// What the unit holds of a configuration's points confirmed so far, the first `confirmed` of
// `total`, of which `changing` change the unit's values (the others it was read holding already,
// and holds): those are read back next (readBackNext), or not known (a stop reads nothing back).
// A stop, a failure and a leave's question all take it from here, so that they agree.
std::string ConfigurationPointsConfirmed(bool file, int confirmed, int total, int changing, bool readBackNext);
// What a configuration's write of its points leaves when a leave stops it now: the points
// confirmed (ConfigurationPointsConfirmed, not read back), and the point under way (none: the stop
// itself; ended: its exchange ended as the stop came, not read back).
std::string ConfigurationPointsIfStopped(bool file, int confirmed, int total, int changing,
                                         const std::string& underWay = {}, bool ended = false);
// What a configuration's write of its points found as it ended part way: the first `sent` of
// `total` went, the unit holds them (read back, or read holding them before their write) but
// those of notHeld (NotHeldLines). readBackNext: told before those it changed are read back.
std::string ConfigurationPointsRead(bool file, int sent, int total, const std::string& notHeld,
                                    bool readBackNext = false);
// The values of the read-back the unit does not hold as written, one a line (OfReadBack without
// the count of those held).
std::string NotHeldLines(const std::vector<Settled>& values, bool edit = true);

// A block the unit answered with something other than its acknowledgement (BlockNotConfirmed): the
// Write and an opened file's write say it alike.
extern const char* const kSequencerNotConfirmed;
extern const char* const kTimersNotConfirmed;

// The word that stays on the status line once a single write has ended: what its read-back found,
// then the point ("Read back as written: Global: RTC Battery.", "Not taken, read back as it was:
// ...", "Not known, not read back: ...", "Not sent: ...").
std::string WordOfValue(const Settled& value);
// The same for a calibration of values written in turn (change: "The calibration of Analog Input
// #1"): "Complete, read back as written: the calibration of Analog Input #1."; one that ended part
// way names the value that ended it and what its read-back found ("Not completed, Raw Span read back
// as it was: the calibration of ...").
std::string WordOfCalibration(const std::string& change, const Settled& underWay);

// What a request the unit shows in its points or its memory was found to have done once read back:
// a clock sync (shows: the unit's clock as read), a wipe of a memory (bytes: what it still holds),
// the factory defaults (changed: the configuration points whose values the reset changed). told:
// the box's words where it did not take, or it is not known; word: the word that stays, what it
// names last.
struct RequestFound {
    std::string told;
    std::string word;
};
RequestFound OfClockSync(ReadBack found, const std::string& shows);
RequestFound OfFactoryDefaults(ReadBack found, int changed);
// The word that stays once a request the unit shows only by doing it (a wipe, the reboot) has
// ended, by its hold (change: "The wipe of the archive"): "Confirmed, not read back: the wipe of
// the archive.", "Not confirmed, maybe carried out: ...", "Not sent: ...".
std::string WordOfRequest(const std::string& change, Hold hold);

// The status line's words when the late answer to a write not confirmed came: a write of the
// program's is read back once it ends, and its read-back tells what the unit holds; a request the
// unit shows only by doing it is not.
extern const char* const kWriteReachedReadBack;
extern const char* const kRequestReached;
// The same after a leave stopped the change: a stop reads nothing back, so nothing tells what the
// unit holds until it is read again.
extern const char* const kStoppedWriteReached;

// The permanent configuration write. What the unit may be storing follows the failure's own words
// (that it did not confirm the request, say), and does not repeat them.
extern const char* const kFlashNotAsked;
extern const char* const kFlashMayBeStoring;
extern const char* const kFlashNotKnown;
// The status line's words when the late answer to a permanent write not confirmed came.
extern const char* const kFlashReached;

// A firmware upload that ended at block `block` (from 0) of `blocks`: sent, that block's write
// went and the rule left it as `underWay`; not sent, neither it nor those after it went.
std::string OfFirmware(long long block, long long blocks, bool sent, Hold underWay);
// The firmware upload ended whole, its check by reading it back not.
extern const char* const kFirmwareNotChecked;

// Where the technician is as the edits not written are told: the program stays (their boxes keep
// them for the next write), exits (they go with it), or logs off (their boxes keep them, off line,
// until the next logon shows the unit's values in their place).
enum class Leave { Stay, Exit, Logoff };

// What the technician is told of a change that ended part way, in a leave's words: stopped by the
// leave, or failed while the leave waited for it. progress: its count; holds: what the unit holds;
// notWritten: the edits on the screen the unit does not hold, by page and box, and what becomes of
// them as the leave goes on.
std::string Stopped(const std::string& change, const std::string& progress, const std::string& holds,
                    const std::vector<std::string>& notWritten, Leave leave = Leave::Stay);
std::string Failed(const std::string& change, const std::string& holds, const std::vector<std::string>& notWritten,
                   Leave leave = Leave::Stay);
// "Not written to the unit: Global: Purge Time (s)." (empty for none); leaving, what becomes of
// them: "Not written to the unit, lost as the program exits: ...".
std::string NotWritten(const std::vector<std::string>& edits, Leave leave = Leave::Stay);
// What a leave's question about a change says becomes of the edits not written should it stop
// the change: an exit asks before it loses them, a logoff keeps them in their boxes.
std::string EditsOnLeave(Leave leave);
// The question an exit asks before it loses edits not written.
extern const char* const kExitAllTheSame;

// The words the status line gives the late answer to the last write told as not confirmed: the
// link's own, unless that write cannot be read back (the permanent write). Set by the rule's users
// as a write ends not confirmed; read by the window as the link tells it.
void NoteNotConfirmed(const std::string& reachedWords);
const std::string& ReachedWords();
// Counts the notes: a word told at the count still current was told after the last change sent,
// so its read-back already says what a late answer could.
unsigned long long NotConfirmedCount();

}  // namespace unitholds
