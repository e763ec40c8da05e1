/*
 * The factory settings page lays out a grid: manufacturer-only action buttons on the left, the
 * sensor fields, a read-only sensor port, the stream count and the run counter in the middle, and
 * the two analog supply calibrations and the low-tape alarm on the right. Most controls bind to a
 * unit point through setDbId, and scanList names those points for scan page 8. The page starts
 * with every control hidden behind a bold notice until ShowControls(true) is called. Each action
 * button asks for confirmation and, except the password and documentation buttons, for logon
 * before handing a command to the host. The low-tape enable is written at once, and the value that
 * arrives for it locks or unlocks the action boxes.
 */
#include "factorypage.h"

#include "analogsupply.h"
#include "database.h"
#include "dbchoices.h"
#include "dbdisplays.h"
#include "dbswitches.h"
#include "dbtextentry.h"
#include "dialogservice.h"
#include "pagehost.h"
#include "pointids.h"
#include "portframe.h"
#include "streamcount.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

// Scan page 8 here is the number LowTapeClick compares with the express scan page before it writes
// anything.
const PageDecl TfraFactory::kDecl = {
    .frameName = "fraFactory",
    .sheetName = "TabSheetBT",
    .caption = "Factory ",
    .tab = 16,
    .level = 3,
    .scan = {.number = 8, .showWait = true},
    .entry = {.setsMode = true, .stopsPoll = true, .enterRoutine = true, .read = "ExpressRead"},
    .splash = "Loading Sentrel515 Desktop...Factory",
};

namespace factorypage {

const char* const kResetConfigQuestion =
    "Are you sure you want to reset the configuration on the unit?\n"
    "If YES, please Write Configuration to Flash if you want to keep these changes.";
const char* const kWipeArchiveQuestion =
    "Are you sure you want to wipe the archive on the unit?\n"
    "Every archive record kept by the unit will be lost.";
const char* const kWipeEventLogQuestion =
    "Are you sure you want to wipe the event log on the unit?\n"
    "Every event kept by the unit will be lost.";
const char* const kResetPasswordQuestion =
    "This will reset the \"Update Mode\" Password to the factory default setting.\n\nContinue?";
const char* const kResetPasswordFailed =
    "The \"Update Mode\" Password could not be reset: the password file could not be written.\n"
    "The current password stays in force.";

// Lists 24 points in all: four sensor values and the differential switch, five port points, the
// run counter, the stream count, five points per analog supply, then the low-tape enable and its
// action mask.
std::vector<int> scanList()
{
    std::vector<int> ids = {pid::SensorSampleBoxCarSize, pid::SensorADCSampleRate, pid::SensorDifferentialEnable,
                            pid::SensorTargetDiodeVoltage, pid::SensorMaxDiodeCurrent};
    // Five consecutive ids from CommPort2BaudRate, the same five that the port frame in the
    // constructor is built over.
    for (int i = 0; i < 5; ++i)
        ids.push_back(pid::CommPort2BaudRate + i);
    ids.push_back(pid::TotalRunCounter);
    ids.push_back(pid::Streams);
    // Both supplies add the same five fields in the same order, so the list's layout does not
    // depend on which supply is which.
    for (const analogsupply::SupplyPoints* s : {&analogsupply::kSupply1, &analogsupply::kSupply2})
        ids.insert(ids.end(),
                   {s->operatingVoltage, s->operatingPosition, s->bypassVoltage, s->bypassPosition, s->description});
    // The action boxes show and store the low-tape actions: they must be the unit's, so the mask
    // is read with the enable.
    ids.push_back(pid::AlarmLowTapeEnable);
    ids.push_back(pid::AlarmLowTapeActions);
    return ids;
}

}  // namespace factorypage

namespace {

constexpr const char* kHint = "This function is for manufacturer use only";

// True only for Yes. Any other way of closing the box counts as a refusal.
bool confirmed(const char* question)
{
    return DialogService::ask(QMessageBox::Warning, QStringLiteral("Warning"), QString::fromUtf8(question),
                              QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace

TfraFactory::TfraFactory(const PageServices& services, QWidget* parent) : TPageFrame(kDecl, services, parent)
{
    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(10);

    // Stays in place of the controls while they are hidden. ShowControls always gives it the
    // opposite visibility to theirs.
    Qcomment_ =
        new QLabel("Only authorized user can access this page, please contact Quenrick for more informations.", this);
    Qcomment_->setObjectName("Qcomment");
    QFont bold = Qcomment_->font();
    bold.setBold(true);
    Qcomment_->setFont(bold);
    Qcomment_->setWordWrap(true);
    grid->addWidget(Qcomment_, 0, 0, 1, 3, Qt::AlignTop);

    auto* left = new QVBoxLayout;
    left->addWidget(BuildButtons());
    left->addStretch();
    grid->addLayout(left, 1, 0);

    auto* middle = new QVBoxLayout;
    middle->addWidget(BuildSensor());
    auto* portGroup = new QGroupBox("Sensor Port (RS-485)", this);
    portGroup->setObjectName("gbSensorPort");
    auto* portColumn = new QVBoxLayout(portGroup);
    // Built over the five port points that scanList reads. RegisterPoints disables it once the
    // points are registered.
    fraPortX_ = new TfraPort(Database(),
                             {{pid::CommPort2BaudRate, pid::CommPort2BaudRate + 1, pid::CommPort2BaudRate + 2,
                               pid::CommPort2BaudRate + 3, pid::CommPort2BaudRate + 4}},
                             true, portGroup);
    fraPortX_->setObjectName("fraPortX");
    portColumn->addWidget(fraPortX_);
    middle->addWidget(portGroup);

    auto* streamsRow = new QHBoxLayout;
    auto* streamsLabel = new QLabel("Streams:", this);
    streamsLabel->setObjectName("lblStreams");
    auto* cbStreams = new TQComboBox(this);
    cbStreams->setObjectName("cbStreams");
    cbStreams->addItems({"1-Stream", "2-Streams", "3-Streams", "4-Streams"});
    cbStreams->setDbId(pid::Streams);
    streamsLabel->setBuddy(cbStreams);
    streamsRow->addWidget(streamsLabel);
    streamsRow->addWidget(cbStreams, 1);
    middle->addLayout(streamsRow);

    auto* runCounter = new TQLabeledEdit(this);
    runCounter->setObjectName("RunCounter");
    runCounter->setLabelCaption("Total Run Counter");
    runCounter->EditLabel()->setFont(bold);
    runCounter->setDataType(dbctl::dtInt);
    runCounter->setDbId(pid::TotalRunCounter);
    middle->addWidget(runCounter);
    middle->addStretch();
    grid->addLayout(middle, 1, 1);

    auto* right = new QVBoxLayout;
    auto* supplies = new QGroupBox("Analog Supply Calibration", this);
    supplies->setObjectName("gbAnalogSupply");
    auto* supplyColumn = new QVBoxLayout(supplies);
    fmAnalogSupply1_ = new TfmAnalogSupply(Host(), Database(), analogsupply::kSupply1, supplies);
    fmAnalogSupply1_->setObjectName("fmAnalogSupply1");
    fmAnalogSupply2_ = new TfmAnalogSupply(Host(), Database(), analogsupply::kSupply2, supplies);
    fmAnalogSupply2_->setObjectName("fmAnalogSupply2");
    supplyColumn->addWidget(fmAnalogSupply1_);
    supplyColumn->addWidget(fmAnalogSupply2_);
    right->addWidget(supplies);
    right->addWidget(BuildTapeAlarm());
    right->addStretch();
    grid->addLayout(right, 1, 2);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(1, 1);

    // Bound to the stream count but never shown, because ShowControls hides it whichever state it
    // sets.
    lblStream2_ = new TQLabel(this);
    lblStream2_->setObjectName("lblStream2");
    lblStream2_->setDbId(pid::Streams);
    streamcount::bindDisplay(lblStream2_, streamcount::Words::Count, Host());

    // The page opens hidden, so only the notice is visible until something calls
    // ShowControls(true).
    ShowControls(false);
}

QWidget* TfraFactory::BuildButtons()
{
    auto* panel = new QWidget(this);
    panel->setObjectName("pnlFactoryActions");
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    struct Action {
        const char* name;
        const char* caption;
        void (TfraFactory::*click)();
    };
    // Each entry gives a button's object name, its caption and the member it runs when clicked.
    // Every button also gets the same manufacturer-only tooltip.
    const Action actions[] = {
        {"butWriteConfigFlash", "Reset to default Config.", &TfraFactory::butResetDefaultConfig},
        {"btnWipe", "Wipe Archive", &TfraFactory::btnWipeClick},
        {"btnWipeLog", "Wipe Event Log", &TfraFactory::btnWipeLogClick},
        {"btnResetPw", "Reset Password", &TfraFactory::btnResetPwClick},
        {"btnQCDoc", "Analyzer Configuration and Q.C.Documentation", &TfraFactory::btnQCDocClick},
    };
    for (const Action& action : actions) {
        auto* button = new TQAdvToolButton(panel);
        button->setObjectName(action.name);
        button->setText(action.caption);
        button->setToolTip(kHint);
        button->setMinimumWidth(170);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        connect(button, &QToolButton::clicked, this, action.click);
        column->addWidget(button);
    }
    return panel;
}

QWidget* TfraFactory::BuildSensor()
{
    auto* group = new QGroupBox("Sensor", this);
    group->setObjectName("gbSensor");
    auto* column = new QVBoxLayout(group);
    struct Field {
        const char* name;
        const char* caption;
        int point;
        dbctl::DataType type;
    };
    const Field fields[] = {
        {"edtSampleBoxCarSize", "Sample Box Car Size", pid::SensorSampleBoxCarSize, dbctl::dtInt},
        {"edtADCSampelRate", "ADC Sample Rate", pid::SensorADCSampleRate, dbctl::dtFloat},
        {"edtTargetDiodVolt", "Target Diode Voltage", pid::SensorTargetDiodeVoltage, dbctl::dtFloat},
        {"edtMaxDiodeCurrent", "Max Diode Current", pid::SensorMaxDiodeCurrent, dbctl::dtFloat},
    };
    for (const Field& field : fields) {
        auto* edit = new TQLabeledEdit(group);
        edit->setObjectName(field.name);
        edit->setLabelCaption(field.caption);
        edit->setDataType(field.type);
        edit->setDbId(field.point);
        column->addWidget(edit);
        // The differential switch is placed directly under the ADC sample rate, in the middle of
        // the field list.
        if (field.point == pid::SensorADCSampleRate) {
            auto* diff = new TQCheckBox(group);
            diff->setObjectName("chkDiffEnable");
            diff->setText("Differential Enable");
            diff->setTrueValue("True");
            diff->setDbId(pid::SensorDifferentialEnable);
            column->addWidget(diff);
        }
    }
    return group;
}

QWidget* TfraFactory::BuildTapeAlarm()
{
    auto* group = new QGroupBox("Tape Alarm", this);
    group->setObjectName("gbTapeAlarm");
    auto* row = new QHBoxLayout(group);
    LowTape_ = new TQCheckBox(group);
    LowTape_->setObjectName("LowTape");
    LowTape_->setText("Low Tape");
    LowTape_->setTrueValue("True");
    LowTape_->setDbId(pid::AlarmLowTapeEnable);
    // The arriving value of the enable point only sets the lock on the action boxes. It writes
    // nothing.
    LowTape_->OnDBPointValueChanged = [this](QWidget*, const QString&, bool&) { LowTapeDBPointValueChanged(); };
    // The user's click only: an arriving value is never written back.
    connect(LowTape_, &QAbstractButton::clicked, this, [this] { LowTapeClick(); });
    row->addWidget(LowTape_, 0, Qt::AlignTop);

    auto* actions = new QGroupBox("Actions", group);
    actions->setObjectName("gbLowTapeActions");
    auto* grid = new QGridLayout(actions);
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(2);
    struct Bank {
        const char* caption;
        const char* prefix;
        int count;
        int firstBit;
    };
    // Relays use bits 0 to 5 and solenoids start at bit 8, so bits 6 and 7 have no box. For
    // example, solenoid 3 watches bit 8 + 3 - 1 = 10. lowTapeActions_ ends up holding relays 1 to
    // 6, then solenoids 1 to 8.
    const Bank banks[] = {{"Relays", "ckLowTapR", 6, 0}, {"Solenoids", "ckLowTapS", 8, 8}};
    for (int b = 0; b < 2; ++b) {
        auto* caption = new QLabel(banks[b].caption, actions);
        caption->setObjectName(QStringLiteral("lbl%1").arg(banks[b].caption));
        grid->addWidget(caption, b, 0);
        for (int n = 1; n <= banks[b].count; ++n) {
            auto* box = new TQCheckBox(actions);
            box->setObjectName(QStringLiteral("%1%2").arg(banks[b].prefix).arg(n));
            box->setText(QString::number(n));
            box->setDbId(pid::AlarmLowTapeActions);
            box->setWatchBitNumber(static_cast<dbctl::WatchBit>(banks[b].firstBit + n - 1));
            grid->addWidget(box, b, n);
            lowTapeActions_.push_back(box);
        }
    }
    // Column 9 is the first one after the eighth solenoid box (columns 1 to 8), so it takes up the
    // spare width and keeps the boxes packed to the left.
    grid->setColumnStretch(9, 1);
    row->addWidget(actions, 1);
    return group;
}

// Only direct children are toggled, because the nested controls follow their group's visibility.
// The notice is then set against them, and the hidden stream label is forced off again.
void TfraFactory::ShowControls(bool show)
{
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        child->setVisible(show);
    Qcomment_->setEnabled(!show);
    Qcomment_->setVisible(!show);
    lblStream2_->setVisible(false);
}

TPageFrame::ScanIds TfraFactory::ScanList() const
{
    // Every point goes in the main list; the second list is left empty.
    return {factorypage::scanList(), {}};
}

void TfraFactory::RegisterPoints()
{
    // The port is disabled only after the base class has registered the points.
    TPageFrame::RegisterPoints();
    // The sensor's port is shown for reference: changing it would cut the unit off its sensor.
    fraPortX_->setEnabled(false);
}

// Logon is checked before the question, so no question is asked when logon fails. The command is
// queued with an empty argument.
void TfraFactory::butResetDefaultConfig()
{
    if (Host().RequireLogon() && confirmed(factorypage::kResetConfigQuestion))
        Host().Queue("SetDefaultConfig", "");
}

void TfraFactory::btnWipeClick()
{
    if (Host().RequireLogon() && confirmed(factorypage::kWipeArchiveQuestion))
        Host().Queue("WipeAL", "");
}

void TfraFactory::btnWipeLogClick()
{
    if (Host().RequireLogon() && confirmed(factorypage::kWipeEventLogQuestion))
        Host().Queue("WipeLog", "");
}

// Unlike the other reset buttons, this one asks for no logon, only confirmation.
// Host().ResetPassword reports failure by returning false, which brings up the warning.
void TfraFactory::btnResetPwClick()
{
    if (!confirmed(factorypage::kResetPasswordQuestion))
        return;
    if (!Host().ResetPassword())
        DialogService::warn(QString::fromUtf8(factorypage::kResetPasswordFailed));
}

void TfraFactory::btnQCDocClick()
{
    // Opens the named window with no logon and no confirmation.
    Host().ShowWindow("QCForm");
}

// Runs when a value for the enable point arrives. The locked state comes from the box's checked
// state at that moment.
void TfraFactory::LowTapeDBPointValueChanged()
{
    // The actions of an enabled alarm are locked: clear the alarm, change them, enable it again.
    const bool locked = LowTape_->isChecked();
    for (TQCheckBox* box : lowTapeActions_)
        box->setEnabled(!locked);
}

void TfraFactory::LowTapeClick()
{
    // Off line the box goes back: a tick the unit never got would read as an enabled alarm.
    if (!Host().RequireLogon(LowTape_))
        return;
    // Writes only while the unit's express scan is on this page's number, 8. Otherwise the click
    // is not sent.
    if (Database().expressScan.GetPage() != kDecl.scan.number)
        return;
    // Sends "True" or "False", the same text setTrueValue expects to see coming back from the
    // unit.
    Host().WriteSinglePoint(LowTape_->DbId(), LowTape_->isChecked() ? "True" : "False");
}
