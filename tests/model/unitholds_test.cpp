// The one rule of what the unit holds after a request that changes it, and the words that say it.
#include "unitholds.h"
#include "communications.h"

#include <gtest/gtest.h>

#include <stdexcept>

using unitholds::Hold;

// Every way an exchange can end: taken only when answered as asked; not taken when never sent;
// otherwise the unit may hold it, whatever went wrong with its answer, a refusal included (it may be
// another request's). Only a read-back names a value as held.
TEST(UnitHolds, TheRuleForEveryEndOfAnExchange)
{
    struct Case {
        int status;
        bool sent;
        Hold hold;
    };
    const Case cases[] = {
        {commstatus::kSuccess, true, Hold::Taken},           {commstatus::kRejected, true, Hold::MayHold},
        {commstatus::kWaiting, true, Hold::NotTaken},        {commstatus::kPortNotOpen, true, Hold::NotTaken},
        {commstatus::kCancelled, false, Hold::NotTaken},  // cancelled before it went
        {commstatus::kCancelled, true, Hold::MayHold},    // cancelled while its answer was awaited
        {commstatus::kInvalidResponse, true, Hold::MayHold}, {commstatus::kNoResponse, true, Hold::MayHold},
        {commstatus::kIndexMismatch, true, Hold::MayHold},   {commstatus::kUnexpectedResponse, true, Hold::MayHold},
        {commstatus::kAnswerCut, true, Hold::MayHold},       {commstatus::kAnswerCut, false, Hold::NotTaken},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + (c.sent ? " sent" : " not sent"));
        EXPECT_EQ(unitholds::OfStatus(c.status, c.sent), c.hold);
        EXPECT_EQ(unitholds::OfFailure(CommStatusError(c.status, c.sent)), c.hold);
    }
    EXPECT_EQ(unitholds::OfFailure(FlowStopped()), Hold::NotTaken) << "a stop keeps the request back";
    EXPECT_EQ(unitholds::OfFailure(PartWayError(commstatus::kAnswerCut, "")), Hold::MayHold);
    EXPECT_EQ(unitholds::OfFailure(NotReadBack("", 4)), Hold::MayHold);
    EXPECT_TRUE(unitholds::Refused(CommStatusError(commstatus::kRejected)));
    EXPECT_FALSE(unitholds::Refused(CommStatusError(commstatus::kNoResponse)));
    EXPECT_TRUE(unitholds::Went(CommStatusError(commstatus::kRejected)));
    EXPECT_FALSE(unitholds::Went(FlowStopped()));
    EXPECT_EQ(unitholds::OfFailure(BlockNotConfirmed("")), Hold::MayHold);
    EXPECT_EQ(unitholds::OfFailure(std::invalid_argument("too long")), Hold::NotTaken);
}

TEST(UnitHolds, OneValueIsNeverToldAsNotWrittenWhileTheUnitMayHoldIt)
{
    using unitholds::ReadBack;
    const auto told = [](Hold hold, ReadBack readBack, bool cancelled = false, bool edit = true) {
        return unitholds::OfValue({"Purge Time", hold, readBack, cancelled}, edit);
    };
    EXPECT_EQ(told(Hold::NotTaken, ReadBack::NotTried), "Purge Time was not sent: the edit stays to be written again.");
    EXPECT_EQ(told(Hold::NotTaken, ReadBack::NotTried, false, false), "Purge Time was not sent.");
    // A confirmation names nothing: not read back, the value is not known.
    EXPECT_EQ(told(Hold::Taken, ReadBack::NotTried),
              "Whether the unit took Purge Time is not known: it was not read back.");
    EXPECT_EQ(told(Hold::MayHold, ReadBack::Pending),
              "Whether the unit took Purge Time is not known yet: it is read back next.");
    EXPECT_EQ(told(Hold::MayHold, ReadBack::AsWritten), "Read back, the unit holds Purge Time as written.");
    EXPECT_EQ(told(Hold::MayHold, ReadBack::AsItWas),
              "Read back, the unit holds Purge Time as it was: the edit stays to be written again.");
    EXPECT_EQ(told(Hold::MayHold, ReadBack::Failed),
              "Whether the unit took Purge Time is not known: it could not be read back.");
    EXPECT_EQ(told(Hold::MayHold, ReadBack::NotTried, true),
              "Whether the unit took Purge Time is not known: its write was cancelled.");
}

// What a read-back found of a change's values names each the unit does not hold as written, and
// counts those it holds (names the one, when it is alone); before it, what is read back next.
TEST(UnitHolds, AReadBackNamesWhatTheUnitDoesNotHoldAndCountsTheRest)
{
    using unitholds::ReadBack;
    const auto value = [](const char* name, ReadBack found) { return unitholds::Settled{name, Hold::MayHold, found}; };
    struct Case {
        const char* what;
        std::vector<unitholds::Settled> values;
        std::string told;
    };
    const Case cases[] = {
        {"none", {}, ""},
        {"one, held", {value("Purge Time", ReadBack::AsWritten)}, "Read back, the unit holds Purge Time as written."},
        {"all held",
         {value("Purge Time", ReadBack::AsWritten), value("Unit Site", ReadBack::AsWritten)},
         "Read back, the unit holds the 2 points written as written."},
        {"the second of three as it was",
         {value("Purge Time", ReadBack::AsWritten), value("Unit Site", ReadBack::AsItWas),
          value("Unit ID", ReadBack::AsWritten)},
         "Read back, the unit holds Unit Site as it was: the edit stays to be written again.\nRead back, the unit "
         "holds the other 2 points written as written."},
        {"one not read back",
         {value("Purge Time", ReadBack::Failed), value("Unit Site", ReadBack::AsWritten)},
         "Whether the unit took Purge Time is not known: it could not be read back.\nRead back, the unit holds the "
         "other 1 point written as written."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(unitholds::OfReadBack(c.values), c.told) << c.what;
    EXPECT_EQ(unitholds::ReadBackNext({}), "");
    EXPECT_EQ(unitholds::ReadBackNext({"Purge Time"}),
              "Whether the unit took Purge Time is not known yet: it is read back next.");
    EXPECT_EQ(unitholds::ReadBackNext({"Purge Time", "Unit Site", "Unit ID"}),
              "What the unit holds of the 3 points sent is not known yet: they are read back next.");
}

// A calibration's values: a value read back as written is new, one not known is said so, and the
// old are named; nothing not known is counted as either.
TEST(UnitHolds, ACalibrationNamesWhatIsNewWhatIsNotKnownAndWhatIsOld)
{
    using unitholds::ReadBack;
    const std::vector<std::string> names = {"Zero Value Scaled", "Span Value Scaled", "Zero Offset"};
    const std::string both = "Until it is calibrated again, the unit works by a calibration made of both.";
    EXPECT_EQ(unitholds::OfCalibration(names, 0, {"Zero Value Scaled", Hold::NotTaken}),
              "The unit holds its old calibration.");
    EXPECT_EQ(unitholds::OfCalibration(names, 0, {"Zero Value Scaled", Hold::MayHold, ReadBack::AsItWas}),
              "The unit holds its old calibration.");
    EXPECT_EQ(unitholds::OfCalibration(names, 0, {"Zero Value Scaled", Hold::MayHold, ReadBack::AsWritten}),
              "New in the unit: Zero Value Scaled.\nStill the old: Span Value Scaled; Zero Offset.\n" + both);
    EXPECT_EQ(unitholds::OfCalibration(names, 0, {"Zero Value Scaled", Hold::MayHold, ReadBack::Failed}),
              "Whether the unit took Zero Value Scaled is not known: it could not be read back.\nStill the old: Span "
              "Value Scaled; Zero Offset.");
    EXPECT_EQ(unitholds::OfCalibration(names, 0, {"Zero Value Scaled", Hold::MayHold, ReadBack::NotTried}),
              "Whether the unit took Zero Value Scaled is not known: it was not read back.\nStill the old: Span "
              "Value Scaled; Zero Offset.");
    EXPECT_EQ(unitholds::OfCalibration(names, 1, {}),
              "New in the unit: Zero Value Scaled.\nStill the old: Span Value Scaled; Zero Offset.\n" + both);
    EXPECT_EQ(unitholds::CalibrationNotCompleted("The calibration of Analog Input #1",
                                                 {"Scaled Zero", "Scaled Span", "Gain"}, 1, true),
              "The calibration of Analog Input #1 was not completed.\nWritten: Scaled Zero.\nNot "
              "known: Scaled Span.\nNot written: Gain.");
    EXPECT_EQ(
        unitholds::CalibrationNotCompleted("The calibration of Analog Input #1", {"Scaled Zero", "Scaled Span"}, 0),
        "The calibration of Analog Input #1 was not completed.\nWritten: nothing.\nNot written: "
        "Scaled Zero, Scaled Span.");
}

// An opened file's write in the order it is sent: its points, then the Modbus map and timers,
// the log configuration and the sequencer; the question, a stop and a failure name the same
// parts as held and as not sent.
TEST(UnitHolds, AConfigurationIsToldInTheOrderItIsSent)
{
    using unitholds::ConfigPart;
    EXPECT_EQ(unitholds::OfConfigurationWrite(true, ConfigPart::Points),
              "The unit holds part of the file's points, not stored. Not sent: its Modbus map, timers, log "
              "configuration and sequencer. Nothing of the file is stored, and the unit was not rebooted: it keeps "
              "its stored configuration until a permanent write. Opening the file again and answering Yes writes it "
              "whole.");
    EXPECT_EQ(unitholds::OfConfiguration(true, ConfigPart::LogConfiguration),
              "The unit holds the file's points, Modbus map, timers and part of its log configuration, not stored. "
              "Not sent: its sequencer.");
    EXPECT_EQ(unitholds::OfConfiguration(true, ConfigPart::LogConfiguration, {}, false),
              "The unit holds the file's points, Modbus map and timers, not stored. Not sent: its log configuration "
              "and sequencer.");
    EXPECT_EQ(unitholds::OfConfiguration(false, ConfigPart::Sequencer),
              "The unit holds the old configuration's points, Modbus map, timers and part of its sequencer, not "
              "stored.");
    // The points as their read-back found them: held, or named where not.
    EXPECT_EQ(unitholds::OfConfiguration(true, ConfigPart::Points,
                                         unitholds::ConfigurationPointsRead(true, 3, 975, {}, true)),
              "What the unit holds of the first 3 of the file's 975 points is not known yet: they are read back "
              "next. Not sent: its other points, Modbus map, timers, log configuration and sequencer.");
    EXPECT_EQ(unitholds::ConfigurationPointsRead(true, 3, 975, {}),
              "The unit holds the first 3 of the file's 975 points, not stored.");
    EXPECT_EQ(unitholds::ConfigurationPointsRead(
                  false, 3, 975,
                  unitholds::NotHeldLines({{"Unit ID", Hold::MayHold, unitholds::ReadBack::AsWritten},
                                           {"Unit Site", Hold::MayHold, unitholds::ReadBack::Failed}},
                                          false)),
              "The unit holds the first 3 of the old configuration's 975 points, not stored, but for these:\nWhether "
              "the unit took Unit Site is not known: it could not be read back.");
}

// The log configuration: "mixed" only where some records are as written and some as they were;
// the records by the names the log setup window gives them.
TEST(UnitHolds, ALogConfigurationIsMixedOnlyWhenItIs)
{
    EXPECT_EQ(unitholds::LogName(5), "Log Periodic 3");
    EXPECT_EQ(unitholds::OfLogConfiguration({}, {1, 2, 3, 4, 5}, {0}, {}),
              "The unit holds Log Hourly, Log Daily, Log Periodic 1, Log Periodic 2 and Log Periodic 3 as they were. "
              "Whether it took Log On Run is not known: the log configuration could not be read back.");
    EXPECT_EQ(unitholds::OfLogConfiguration({0}, {5}, {}, {5}),
              "The unit holds a mixed log configuration: Log On Run as written, Log Periodic 3 as it was.\nNot sent: "
              "Log Periodic 3. Writing the log configuration again sends them.");
    EXPECT_EQ(unitholds::OfLogConfiguration({}, {0, 1, 2, 3, 4, 5}, {}, {}),
              "The unit holds its log configuration as it was: none of it was taken.");
    EXPECT_EQ(unitholds::OfLogConfiguration({0, 1, 2, 3, 4, 5}, {}, {}, {}),
              "The unit holds the whole log configuration as written.");
}

// What a stop would leave, as a leave's question says it before the choice: the request under way
// by name and never as taken, nothing written claimed where the count says none, and the state a
// stop leaves worse than either end (an empty Modbus map, a mixed log configuration) said so, in
// the Modbus page's registers.
TEST(UnitHolds, WhatAStopWouldLeaveNamesTheRequestUnderWayAndAgreesWithItsCount)
{
    const std::string underWay = "is under way: what the unit holds of it is told once its exchange has ended.";
    struct Case {
        const char* what;
        std::string told;
        std::string expected;
    };
    const Case cases[] = {
        {"edits, none answered", unitholds::EditsIfStopped(0, "Purge Time", {"Unit Site"}),
         "The unit holds none of the edits yet. Purge Time " + underWay + " Not sent: Unit Site."},
        {"edits, two answered", unitholds::EditsIfStopped(2, "Purge Time", {}),
         "The unit confirmed 2 points written; a stop reads nothing back, so whether it holds them is not known. "
         "Purge Time " +
             underWay},
        {"edits at the stop", unitholds::OfEdits({"Unit Site"}),
         "The unit confirmed Unit Site; a stop reads nothing back, so whether it holds it is not known."},
        {"edits at the stop, none", unitholds::OfEdits({}), "The unit confirmed none of the points."},
        {"map, clearing", unitholds::ModbusMapIfStopped(unitholds::MapHolds::MayBeEmpty, 0, 8),
         "Stopped now, the unit's Modbus map is left empty: its header is being cleared, and the list's 8 registers "
         "are written after it. Writing the list again restores it."},
        {"map, cleared", unitholds::ModbusMapIfStopped(unitholds::MapHolds::Empty, 3, 8),
         "Stopped now, the unit's Modbus map may be left empty: the unit confirmed the clearing of its header, and 3 "
         "of 8 registers written; a stop reads nothing back. Writing the list again restores it."},
        {"map, under its old header", unitholds::ModbusMapIfStopped(unitholds::MapHolds::Part, 3, 8),
         "Stopped now, the unit's Modbus map may hold part of the list under its old header: 3 of 8 registers "
         "written, and the register under way if the unit takes it; a stop reads nothing back. Writing the list "
         "again restores it."},
        {"log configuration, first record", unitholds::LogConfigurationIfStopped(0),
         "The unit holds its log configuration as it was. Log On Run " + underWay +
             " Taken, it makes the log configuration mixed: Log On Run as written, Log Hourly, Log Daily, Log "
             "Periodic 1, Log Periodic 2 and Log Periodic 3 as they were."},
        {"log configuration, third record", unitholds::LogConfigurationIfStopped(2),
         "The unit confirmed Log On Run and Log Hourly; a stop reads nothing back, so whether it holds them is not "
         "known. The log configuration may be mixed: Log Periodic 1, Log Periodic 2 and Log Periodic 3 as they "
         "were. Log Daily " +
             underWay},
        {"calibration, first value",
         unitholds::OfCalibration({"Zero Value Scaled", "Zero Offset"}, 0, unitholds::UnderWay("Zero Value Scaled")),
         "Zero Value Scaled " + underWay + "\nStill the old: Zero Offset."},
        {"file's points", unitholds::ConfigurationPointsIfStopped(true, 0, 975, 0, "Unit ID"),
         "The unit confirmed none of the file's 975 points. Unit ID " + underWay},
        {"file's points at the stop", unitholds::ConfigurationPointsIfStopped(true, 6, 975, 2),
         "The unit confirmed the first 6 of the file's 975 points; a stop reads nothing back, so whether it holds "
         "them is not known."},
        // Values the unit was read holding already are the unit's: a stop, a failure and the
        // question say so alike; the point under way is not known, confirmed or not.
        {"file's points the unit held already, at the stop",
         unitholds::ConfigurationPointsIfStopped(true, 3, 975, 0, "Global: Backlight Lock On", true),
         "The unit holds the first 3 of the file's 975 points, not stored. Whether the unit took Global: Backlight "
         "Lock On is not known: it was not read back."},
        {"the same, failed before its read-back",
         unitholds::ConfigurationPointsConfirmed(true, 3, 975, 0, true) + " " +
             unitholds::OfValue({"Global: Backlight Lock On", Hold::MayHold, unitholds::ReadBack::Pending}, false),
         "The unit holds the first 3 of the file's 975 points, not stored. Whether the unit took Global: Backlight "
         "Lock On is not known yet: it is read back next."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.told, c.expected) << c.what;
}

// The edits not written are told with what becomes of them as the technician stays, exits or logs
// off, in every message of a stop and a failure.
TEST(UnitHolds, TheEditsNotWrittenAreToldWithWhatBecomesOfThem)
{
    using unitholds::Leave;
    const std::vector<std::string> edits = {"Global: Tag", "Global: Location"};
    EXPECT_EQ(unitholds::NotWritten(edits, Leave::Stay), "Not written to the unit: Global: Tag; Global: Location.");
    EXPECT_EQ(unitholds::NotWritten(edits, Leave::Exit),
              "Not written to the unit, lost as the program exits: Global: Tag; Global: Location.");
    EXPECT_EQ(unitholds::NotWritten(edits, Leave::Logoff),
              "Not written to the unit, kept in their boxes until the next logon: Global: Tag; Global: Location.");
    EXPECT_EQ(unitholds::NotWritten({}, Leave::Exit), "");
    EXPECT_EQ(unitholds::Stopped("The write of the edits", "1 of 3 points written", "", edits, Leave::Exit),
              "The write of the edits was stopped: 1 of 3 points written.\nNot written to the unit, lost as the "
              "program exits: Global: Tag; Global: Location.");
    EXPECT_EQ(unitholds::Failed("The write of the edits", "", {"Global: Tag"}, Leave::Logoff),
              "The write of the edits failed.\nNot written to the unit, kept in their boxes until the next logon: "
              "Global: Tag.");
}
