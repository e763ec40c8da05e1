#pragma once

#include "unitholds.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class DataBase;
class PageHost;

// Values of one change of the unit written one after another, each a single-point write that reads
// its value back before it ends (a calibration, a capture). They are held as one change for a
// leave, asked about as a whole and stopped only between two writes; the first value the unit does
// not hold as written (its read-back found it as it was, or could not tell) ends the change, the
// rest not sent, and the technician is told by the values' names what the unit holds, as their
// read-backs found it. Each write runs on its own, so that its outcome is known before the next is
// sent: writes started while another command runs wait until it has ended.
class WritesInTurn : public QObject {
    Q_OBJECT
public:
    struct Write {
        int pointId;
        std::string text;
        QString what;  // the value's name in its frame, for the technician ("Scaled Zero")
    };

    // How the writes ended.
    struct Outcome {
        std::size_t held = 0;         // the first values, read back as written
        unitholds::Settled underWay;  // the value whose write ended the change (no name: none)
        bool stopped = false;         // a leave stopped it, and tells what the unit holds
        bool Whole() const { return !stopped && underWay.name.empty(); }
    };

    WritesInTurn(PageHost& host, const DataBase& database, QObject* parent = nullptr);

    // Writes the values as one change, named for a leave and in every word of it ("The
    // calibration of Analog Input #1"), once no command runs; writes started again before they
    // began replace them.
    void Start(const std::string& change, std::vector<Write> writes);
    // A calibration's change named by the caption of what it calibrates: "Analog Output 1
    // Calibration" gives "The calibration of Analog Output 1".
    static std::string CalibrationOf(QString caption);
    // Told once the writes of a Start have ended, however they ended.
    std::function<void(const Outcome&)> Ended;

    // What the technician is told of a change that ended part way: the failure that ended it (its
    // status text, a refusal), which values went in and which did not, and what the unit holds.
    static QString Told(const std::string& change, const std::vector<Write>& writes,
                        const std::vector<std::string>& names, const Outcome& outcome, const QString& failure);

private:
    void RunNow();

    PageHost& host_;
    const DataBase& database_;
    std::string change_;
    std::optional<std::vector<Write>> waiting_;
    bool writing_ = false;
    QTimer retry_;
};
