/*
 * Builds the Outputs settings page. It has a group of relays and a group of solenoids, side by
 * side, and the analog outputs below them. Each relay or solenoid row has a name, a fail-safe
 * off/on pair, a latch enable, a latch state lamp and an acknowledge button. Each analog row has a
 * description, a minimum, a range and a parameter box. Every control is bound to a database point
 * from the outputpage tables. The page itself adds only the lamp's colour, the latch
 * acknowledgement write, the parameter boxes' choices and the stream count passed to the host.
 */
#include "outputpage.h"

#include "controlplace.h"

#include "analogoutputcollection.h"
#include "dbchoices.h"
#include "dbdisplays.h"
#include "dbswitches.h"
#include "dbtextentry.h"
#include "lamps.h"
#include "numbertext.h"
#include "pagehost.h"
#include "pointids.h"
#include "streamcount.h"
#include "textroom.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

// Declaration handed to TPageFrame; its "ExpressRead" is the same command name that btnLatchClick
// queues after a latch write.
const PageDecl TfraOutput::kDecl = {
    .frameName = "fraOutput",
    .sheetName = "TabSheetOutput",
    .caption = "Outputs ",
    .tab = 9,
    .level = 1,
    .scan = {.number = 5, .showWait = true},
    .entry = {.setsMode = true, .stopsPoll = true, .enterRoutine = true, .read = "ExpressRead"},
    .splash = "Loading Sentrel515 Desktop...Outputs",
};

namespace {

QLabel* head(const QString& text, QWidget* parent)
{
    // Two-word heads take two lines, so both output groups fit side by side. The lines are broken
    // in the text rather than wrapped: a wrapped label's height is not in its minimum size, and a
    // window at its minimum size would cut it.
    auto* label = new QLabel(QString(text).replace(QLatin1Char(' '), QLatin1Char('\n')), parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setAlignment(Qt::AlignCenter);
    // The spoken name keeps the one-line text, so a screen reader reads the head as written rather
    // than split at the breaks.
    label->setAccessibleName(text);
    return label;
}

// A left-labelled edit bound to the given point; the analog minimum and range pass an empty label,
// and their column heads name them instead.
TQLabeledEdit* labeledEdit(const QString& name, const QString& label, int point, QWidget* parent)
{
    auto* edit = new TQLabeledEdit(parent);
    edit->setObjectName(name);
    edit->setLabelPos(TQLabeledEdit::lpLeft);
    edit->setLabelCaption(label);
    edit->setDbId(point);
    return edit;
}

}  // namespace

TfraOutput::TfraOutput(const PageServices& services, QWidget* parent)
        : TPageFrame(kDecl, services, parent), analogOutputs_(services.analogOutputs)
{
    auto* page = new QVBoxLayout(this);

    // The stretch after the two groups keeps both at their natural width on the left of the box.
    auto* digital = new QGroupBox("Digital Outputs", this);
    digital->setObjectName("gbDigitalOutputs");
    auto* digitalRow = new QHBoxLayout(digital);
    digitalRow->addWidget(BuildDigitalGroup("gbRelays", "Relays", outputpage::kRelays.data(),
                                            static_cast<int>(outputpage::kRelays.size()), "RelayName", "RelayFSPOff",
                                            "RelayFSPOn"));
    digitalRow->addWidget(BuildDigitalGroup("gbSolenoids", "Solenoids", outputpage::kSolenoids.data(),
                                            static_cast<int>(outputpage::kSolenoids.size()), "SolenoidName",
                                            "SolenoidFSPOff", "SolenoidFSPOn"));
    digitalRow->addStretch();
    page->addWidget(digital);
    page->addWidget(BuildAnalogGroup());
    page->addStretch();

    // The stream label is never shown: it only receives the Streams point, whose value goes on to
    // the host's stream display.
    streams_ = new TQLabel(this);
    streams_->setObjectName("lblStream2");
    streams_->setText("Stream 2");
    streams_->setDbId(pid::Streams);
    streams_->hide();
    streams_->OnDBPointValueChanged = [this](QWidget*, const QString& value, bool& showValue) {
        lblStream2DBPointValueChanged(value, showValue);
    };
}

// rows points to count entries, and row i is placed in grid row i + 1 under the heads in row 0.
// Each object name is a prefix followed by the output number or latch number; for example,
// "RelayName" and output 3 give "RelayName3".
QWidget* TfraOutput::BuildDigitalGroup(const char* name, const char* caption, const outputpage::DigitalOutput* rows,
                                       int count, const char* namePrefix, const char* offPrefix, const char* onPrefix)
{
    auto* group = new QGroupBox(caption, this);
    group->setObjectName(name);
    // The relays' and the solenoids' rows are numbered alike: a message names the group.
    group->setProperty(controlplace::kPlaceProperty, QString::fromLatin1(caption));
    auto* grid = new QGridLayout(group);
    grid->setVerticalSpacing(2);
    grid->setHorizontalSpacing(4);
    grid->addWidget(head("Description", group), 0, 0);
    auto* failSafe = new QWidget(group);
    auto* failSafeHead = new QVBoxLayout(failSafe);
    failSafeHead->setContentsMargins(0, 0, 0, 0);
    failSafeHead->setSpacing(0);
    failSafeHead->addWidget(head("Fail-Safe Position", failSafe), 0, Qt::AlignHCenter);
    failSafeHead->addWidget(new QLabel("Off       On", failSafe), 0, Qt::AlignHCenter);
    // One head spans the fail-safe columns 1 and 2, with "Off" and "On" below it over the radio
    // pair.
    grid->addWidget(failSafe, 0, 1, 1, 2);
    grid->addWidget(head("Latch Enable", group), 0, 3, Qt::AlignHCenter);
    grid->addWidget(head("Latch State", group), 0, 4, Qt::AlignHCenter);
    grid->addWidget(head("Acknowledge", group), 0, 5, Qt::AlignHCenter);

    for (int i = 0; i < count; ++i) {
        const outputpage::DigitalOutput& out = rows[i];
        const int row = i + 1;
        const QString n = QString::number(out.number);
        const QString latch = QString::number(out.latchNumber);

        TQLabeledEdit* edit = labeledEdit(namePrefix + n, n, out.name, group);
        edit->setMaxLength(6);
        // Names and descriptions hold a unit text whole ("Solenoid 1", "Analog Output 1").
        textroom::fixWidthToUnitText(edit->Edit());
        grid->addWidget(edit, row, 0);

        // Each row's pair is exclusive on its own.
        auto* pair = new QButtonGroup(group);
        pair->setObjectName(QStringLiteral("%1Group%2").arg(offPrefix).arg(n));
        // The off and on buttons are bound to the same fail-safe point and differ only in their
        // true value, "False" or "True".
        auto* off = new TQRadioButton(group);
        off->setObjectName(offPrefix + n);
        off->setDbId(out.failSafe);
        off->setTrueValue("False");
        auto* on = new TQRadioButton(group);
        on->setObjectName(onPrefix + n);
        on->setDbId(out.failSafe);
        on->setTrueValue("True");
        pair->addButton(off);
        pair->addButton(on);
        grid->addWidget(off, row, 1, Qt::AlignHCenter);
        grid->addWidget(on, row, 2, Qt::AlignHCenter);

        auto* enable = new TQCheckBox(group);
        enable->setObjectName("ckLatchEnable" + latch);
        enable->setDbId(out.latchMask);
        enable->setTrueValue("True");
        grid->addWidget(enable, row, 3, Qt::AlignHCenter);

        // The lamp starts grey and is recoloured by Lat1DBPointValueChanged whenever its latch
        // state point changes.
        auto* lamp = new TQImage(group);
        lamp->setObjectName("Lat" + latch);
        lamp->setFixedSize(16, 16);
        lamp->setPixmap(lamps::alarm(lamps::AlarmGrey));
        lamp->setDbId(out.latchState);
        lamp->setTrueValue("True");
        lamp->OnDBPointValueChanged = [this](QWidget* sender, const QString&, bool&) {
            Lat1DBPointValueChanged(sender);
        };
        grid->addWidget(lamp, row, 4, Qt::AlignHCenter);

        // The button is not bound to a point; a click writes to the row's latch state point
        // through btnLatchClick.
        auto* button = new TQButton(group);
        button->setObjectName("btnLatch" + latch);
        button->setText(out.latchCaption);
        button->setUseDatabase(false);
        connect(button, &QPushButton::clicked, this, [this, point = out.latchState] { btnLatchClick(point); });
        grid->addWidget(button, row, 5);
    }
    // The stretch row after the last output keeps the rows packed under the heads when the group
    // is taller than they are.
    grid->setRowStretch(count + 1, 1);
    return group;
}

QWidget* TfraOutput::BuildAnalogGroup()
{
    auto* group = new QGroupBox("Analog Outputs", this);
    group->setObjectName("gbAnalogOutputs");
    group->setProperty(controlplace::kPlaceProperty, group->title());
    auto* grid = new QGridLayout(group);
    grid->setVerticalSpacing(2);
    grid->addWidget(head("Description", group), 0, 0);
    grid->addWidget(head("Minimum", group), 0, 1);
    grid->addWidget(head("Range", group), 0, 2);
    grid->addWidget(head("Parameter", group), 0, 3);
    for (const outputpage::AnalogOutput& out : outputpage::kAnalogOutputs) {
        // Output numbers start at 1, so they double as grid rows below the heads in row 0. Less
        // one, they also index combos_, so a number outside 1..combos_.size() would index past the
        // array.
        const int row = out.number;
        const QString n = QString::number(out.number);
        TQLabeledEdit* desc = labeledEdit("edAODesc" + n, n, out.description, group);
        desc->setMaxLength(6);
        textroom::fixWidthToUnitText(desc->Edit());
        grid->addWidget(desc, row, 0);
        TQLabeledEdit* minimum = labeledEdit("edAOMin" + n, "", out.minimum, group);
        // Named by their column and row as the grid shows them ("Minimum (2)").
        minimum->setAccessibleName(QStringLiteral("Minimum (%1)").arg(n));
        minimum->setDataType(dbctl::dtFloat);
        minimum->Edit()->setFixedWidth(90);
        grid->addWidget(minimum, row, 1);
        TQLabeledEdit* range = labeledEdit("edAORange" + n, "", out.range, group);
        range->setAccessibleName(QStringLiteral("Range (%1)").arg(n));
        range->setDataType(dbctl::dtFloat);
        range->Edit()->setFixedWidth(90);
        grid->addWidget(range, row, 2);

        auto* combo = new TQComboBox(group);
        combo->setObjectName("cbAOMgrFunction" + n);
        combo->setEditable(false);
        combo->setMinimumContentsLength(28);
        combo->setDbId(out.parameter);
        combo->OnDBPointValueChanged = [this, combo](QWidget*, const QString& value, bool& showValue) {
            cbAOMgrFunctionDBPointValueChanged(combo, value, showValue);
        };
        combos_[static_cast<std::size_t>(out.number - 1)] = combo;
        grid->addWidget(combo, row, 3);
    }
    // Column 4 is empty and takes all spare width, so the four used columns keep their own widths
    // on the left.
    grid->setColumnStretch(4, 1);
    return group;
}

TPageFrame::ScanIds TfraOutput::ScanList() const
{
    return {outputpage::scanList(), {}};
}

// Every parameter box gets the same list: each analog-output choice's name, with its point id as
// item data, in the collection's order. An ordinal from GetOrdinalById is therefore also the box's
// item index.
void TfraOutput::FillAOFunctions()
{
    const AnalogOutputCollection* choices = &analogOutputs_;
    for (TQComboBox* combo : combos_) {
        combo->clear();
        for (int i = 0; i < choices->GetCount(); ++i) {
            const ANALOGOUTPUT_INFO* item = choices->GetItem(i);
            combo->addItem(QString::fromStdString(item->name), static_cast<int>(item->pointId));
        }
        // No item is selected until the parameter point's value arrives and selects one.
        combo->setCurrentIndex(-1);
        textroom::fitWidthToItems(combo);
    }
}

void TfraOutput::RegisterPoints()
{
    // The choices are filled once, on the first entry, and before the base class registers the
    // points, so a parameter value has items to select.
    if (FirstEntry())
        FillAOFunctions();
    TPageFrame::RegisterPoints();
    CautionBox("Outputs");
}

void TfraOutput::Lat1DBPointValueChanged(QWidget* sender)
{
    // Only state 1 lights the lamp red; any other state turns it grey, and a sender that is not a
    // TQImage is ignored.
    if (auto* lamp = qobject_cast<TQImage*>(sender))
        lamp->setPixmap(lamps::alarm(lamp->State() == 1 ? lamps::AlarmRed : lamps::AlarmGrey));
}

void TfraOutput::btnLatchClick(int latchState)
{
    PageHost* host = &Host();
    // The acknowledgement is the unit's: off line there is no latch to clear.
    if (!host->RequireLogon())
        return;
    // Writing "False" to the latch state point clears the latch in the unit.
    host->WriteSinglePoint(latchState, "False");
    // The read brings the latch state the unit now has, and with it the lamp.
    host->Queue("ExpressRead", "");
}

void TfraOutput::cbAOMgrFunctionDBPointValueChanged(TQComboBox* combo, const QString& value, bool& showValue)
{
    if (value.isEmpty())
        return;
    const std::optional<std::int64_t> id = numtext::tryStrToInt64(value);
    // A parameter that is no analog-output choice selects nothing: the box must not offer the
    // choice whose position happens to equal the point id.
    const int ordinal = id ? analogOutputs_.GetOrdinalById(static_cast<std::uint16_t>(*id)) : -1;
    // Example: if the value is an id that belongs to the third choice, the ordinal is 2, so that
    // item is selected and the raw value is not shown. A non-numeric value, or an id of no choice,
    // gives -1, which clears the selection and leaves showValue as the caller set it.
    combo->setCurrentIndex(ordinal);
    if (ordinal >= 0)
        showValue = false;
}

void TfraOutput::lblStream2DBPointValueChanged(const QString& value, bool& showValue)
{
    // On the first entry, and for an empty or non-numeric value, nothing changes and showValue is
    // left as it was.
    if (FirstEntry() || value.isEmpty())
        return;
    if (!numtext::tryStrToInt64(value))
        return;
    showValue = false;
    // The raw value is never shown on the hidden label. The host's stream display changes only
    // when streamcount gives a text; otherwise it keeps what it had.
    if (const std::optional<QString> text = streamcount::displayText(value, streamcount::Words::Count))
        Host().SetStreamDisplay(*text);
}
