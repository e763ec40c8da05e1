#pragma once

#include "activeobjectengine.h"

#include <QDate>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

class QAbstractButton;

// What the pages ask of the main window. The pages sit below the shell, so they reach the window
// through this interface, which the main window implements and hands to each page it makes.
class PageHost {
public:
    virtual ~PageHost() = default;

    // The main window's stream display ("StreamDisp").
    virtual void SetStreamDisplay(const QString& text) = 0;
    // Queues "WriteSinglePoint" for the point with the text.
    virtual void WriteSinglePoint(int pointId, const std::string& value) = 0;
    // How many single-point writes the unit has taken since start: a page that must know whether
    // its write arrived compares the count before and after a write that ran at once.
    virtual std::uint64_t SinglePointWritesAccepted() const { return 0; }
    // Holds a change of several writes as one for a leave (FlowHold): asked about as a whole, and
    // stopped only between two of its writes. A host with no engine holds nothing.
    virtual FlowHold HoldChange(UnitFlow flow)
    {
        (void)flow;
        return {};
    }
    // A held change failed part way: the text says what the unit holds. Shown at once, or told by
    // a leave that waits for the change.
    virtual void TellChangeFailure(const QString& text);
    // A window that holds the main window (shown modally) is closed while a change of the unit runs:
    // as a leave does, asked about at once when more than its exchange under way is to go (Stop
    // now, Wait, Don't close), else let end. A host with no engine has no change under way.
    enum class CloseDuringChange {
        NoChange,  // nothing changes the unit: the window closes now
        Stopped,   // the technician stopped it: nothing more of it is sent
        Waits,     // let end, or the technician chose to wait
        Stays,     // "Don't close": the window stays and the change goes on
    };
    virtual CloseDuringChange AskToCloseDuringChange(const QString& window)
    {
        (void)window;
        return CloseDuringChange::NoChange;
    }
    // Runs the work once no change of the unit is under way (at once when none is).
    virtual void WhenChangesEnd(std::function<void()> work) { work(); }
    // Tells what each change a stop ended left on the unit, once (AskToCloseDuringChange).
    virtual void TellStoppedChanges() {}
    // Whether the named command's last run did its work; a host that cannot tell answers true.
    virtual bool LastRunSucceeded(const char* command) const
    {
        (void)command;
        return true;
    }
    // Queues "ReadSinglePoint" for the point; nothing when the program has no such command.
    virtual void ReadSinglePoint(int pointId) { (void)pointId; }
    // Queues a named command with its parameter and waits until it has run; called during
    // another command's wait (CommandRunning), it only queues: the command runs after that one.
    virtual void Queue(const char* command, const std::string& parameter) = 0;
    // The Logon button's enabled state is the test for being logged off.
    virtual bool LoggedOn() const = 0;
    // The data directory (created when missing), without a trailing separator; empty when there
    // is none. The program's own files there are opened by absolute path.
    virtual QString DataDirectory() const { return {}; }
    // The unit's clock token of a toolkit date-time, through the main window's converter;
    // nothing when there is no converter or the token cannot hold the date-time.
    virtual std::optional<std::uint32_t> ClockToken(double) const { return std::nullopt; }
    // True while a command runs: a command queued now runs only after it, not before the call
    // that queued it returns.
    virtual bool CommandRunning() const { return false; }
    // The status line's special panel.
    virtual void SetStatusText(const QString&) {}
    // The status line's message panel (panel 0), where the hints show.
    virtual void SetMessageText(const QString&) {}
    // A change's last word, which stays on panel 0 until the technician's next command: what
    // became of it, then ": " and what it names (framecomm::kChangeWord).
    virtual void TellChangeWord(const QString&) {}
    // The status line's progress bar: a new maximum, the bar back at the start.
    virtual void SetProgressMaximum(int) {}
    // The Wait window: hidden, with its animation, or with its progress bar.
    enum class Wait { Hidden, Animated, Progress };
    virtual void ShowWait(Wait) {}
    // Shows the program's window of that name modally; false when the program has no such window.
    virtual bool ExecWindow(const char*) { return false; }
    // Asks for a range of dates with the program's date-range dialog; nothing when cancelled.
    virtual std::optional<std::pair<QDate, QDate>> AskDateRange() { return std::nullopt; }
    // Asks for the chart's vertical range with the program's scale dialog ("frmScaleDlg"): the
    // texts of its minimum and maximum edits as the user left them; nothing when cancelled.
    virtual std::optional<std::pair<QString, QString>> AskScale() { return std::nullopt; }
    // Shows one of the program's own windows by its name, not modally ("QCForm").
    virtual void ShowWindow(const char* name) { (void)name; }
    // Puts the update-mode password back to the factory default; false when it could not be
    // stored (the password in force stays).
    virtual bool ResetPassword() { return false; }
    // The three steps of the service page's firmware upgrade; each tells the user how it ended.
    // True when the step was carried out whole.
    enum class UpgradeStep { ReadOldConfiguration, WriteFirmware, MergeConfiguration };
    virtual bool RunUpgradeStep(UpgradeStep step)
    {
        (void)step;
        return false;
    }

    // Whether the program is on the unit; off line the user is told so ("Please logon first, then
    // do this."), before anything is asked, and the action does nothing.
    bool RequireLogon() const;
    // The same for a switch the user has just flipped: off line it goes back, without a click of
    // its own, so that nothing stays set that the unit never got.
    bool RequireLogon(QAbstractButton* flipped) const;

    // A host for windows made while there is no main window (and for pages tested alone): every
    // request does nothing and the user counts as logged off.
    static PageHost& None();
};
