/*
 * Builds a settings page of four discrete inputs and also declares the dry and wet input pages.
 * Each input gets a panel with an enable switch, a name, an alarm switch, a polarity pair and two
 * bit-mask groups: run selector boxes on a 32-bit point, and relay and solenoid boxes on a 16-bit
 * point. A click is written to the unit at once, but only when the page has been entered, the
 * express scan is on this kind's page and the user is logged on. Otherwise the clicked control
 * goes back to the state it had before the click. A hidden stream-count label feeds the main
 * window's stream display and hides the run selector boxes of streams the unit lacks.
 */
#include "discreteinputpage.h"

#include "controlplace.h"

#include "database.h"
#include "databasepoint.h"
#include "dbdisplays.h"
#include "dbswitches.h"
#include "dbtextentry.h"
#include "numbertext.h"
#include "pagehost.h"
#include "pointids.h"
#include "streamcount.h"
#include "textroom.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

// The dry inputs' page; it differs from the wet one below in its scan number, tab, caption and
// splash, and in setting a level of 1.
const PageDecl TfraIO::kDecl = {
    .frameName = "fraIO",
    .sheetName = "TabSheetIO",
    .caption = "Inputs-DRY ",
    .tab = 7,
    .level = 1,
    .scan = {.number = 4, .showWait = true},
    .entry = {.setsMode = true, .stopsPoll = true, .enterRoutine = true, .read = "ExpressRead"},
    .splash = "Loading Sentrel515 Desktop...Inputs-DRY",
};

const PageDecl TfrmInput2::kDecl = {
    .frameName = "frmInput2",
    .sheetName = "TabSheetIO2",
    .caption = "Inputs-WET ",
    .tab = 8,
    .scan = {.number = 13, .showWait = true},
    .entry = {.setsMode = true, .stopsPoll = true, .enterRoutine = true, .read = "ExpressRead"},
    .splash = "Loading Sentrel Desktop...Inputs-WET",
};

namespace {

// Bit widths of the two masks: run selectors live in a 32-bit point (hence TQCheckBox32), actions
// in a 16-bit one; MaskClick passes these to clickText and RevertMaskBox.
constexpr int kRunSelectorWidth = 32;
constexpr int kActionsWidth = 16;

// The unit's own value of a mask point (not an edit waiting to be written).
std::uint32_t unitMask(const DatabasePoint* point)
{
    // The 32-bit type is tried first; a point of any other type gives 0, so every bit of it reads
    // as off.
    if (auto* wide = dynamic_cast<const Bits32DatabasePoint*>(point))
        return wide->GetValue();
    if (auto* narrow = dynamic_cast<const Bits16DatabasePoint*>(point))
        return narrow->GetValue();
    return 0;
}

void setTextColour(QWidget* widget, const QColor& colour)
{
    // All three text roles are set so the colour shows whichever role the widget's style paints
    // its caption with.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::ButtonText, colour);
    palette.setColor(QPalette::Text, colour);
    widget->setPalette(palette);
}

}  // namespace

DiscreteInputPage::DiscreteInputPage(const PageDecl& decl, const inputmasks::InputPageKind& kind,
                                     const PageServices& services, QWidget* parent)
        : TPageFrame(decl, services, parent), kind_(kind)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Four inputs of 38 boxes each are taller than the tab: the page scrolls rather than squeezes.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName("sbDiscreteInputs");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    outer->addWidget(scroll);

    auto* content = new QWidget(scroll);
    content->setObjectName("pnlDiscreteInputs");
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(2, 2, 2, 2);
    group_ = new QGroupBox(kind.groupCaption, content);
    group_->setObjectName("gbDiscreteInputs");
    auto* inputsLayout = new QVBoxLayout(group_);
    inputsLayout->setSpacing(6);
    // BuildInput adds each panel through group_'s layout, so inputsLayout must already exist as a
    // QVBoxLayout before this loop.
    for (int i = 0; i < 4; ++i)
        BuildInput(i, group_);
    contentLayout->addWidget(group_);
    contentLayout->addStretch();
    scroll->setWidget(content);

    // Counts the streams: shows the count in the main window and the boxes of those streams.
    streams_ = new TQLabel(this);
    streams_->setObjectName("lblStream2");
    streams_->setText("Stream 2");
    streams_->setDbId(pid::Streams);
    // The label stays hidden: only its value-change handler matters, and that handler suppresses
    // the shown value.
    streams_->hide();
    streams_->OnDBPointValueChanged = [this](QWidget*, const QString& value, bool& showValue) {
        lblStream2DBPointValueChanged(value, showValue);
    };
}

void DiscreteInputPage::BuildInput(int index, QWidget* parent)
{
    // kind_.inputs must hold at least four entries; index runs 0 to 3.
    const inputmasks::InputPoints& points = (*kind_.inputs)[static_cast<std::size_t>(index)];
    InputControls& c = inputs_[static_cast<std::size_t>(index)];
    // n is the unit's own input number and goes into object names, while captions and the place
    // property count from index + 1.
    const QString n = QString::number(points.input);

    auto* panel = new QFrame(parent);
    panel->setObjectName("pnlInput" + n);
    panel->setFrameShape(QFrame::StyledPanel);
    // Four panels hold boxes of the same captions: a message names the input as its name's label
    // does ("Discrete Input 1: Alarm").
    panel->setProperty(controlplace::kPlaceProperty, QStringLiteral("Discrete Input %1").arg(index + 1));
    // The input's switches in a line above its two masks: four streams of boxes and the actions
    // then fit the tab's width.
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(4, 2, 4, 2);
    column->setSpacing(2);
    // Two rows: the switches line (settings) and, below it, the run selector and actions groups
    // (row).
    auto* settings = new QHBoxLayout;
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    c.enable = new TQCheckBox(panel);
    c.enable->setObjectName("chkDIEnable" + n);
    c.enable->setText("Enable");
    c.enable->setDbId(points.enable);
    c.enable->setTrueValue("True");
    connect(c.enable, &QAbstractButton::clicked, this, [this, box = c.enable] { chkDIEnableClick(box); });
    c.enable->OnDBPointValueChanged = [this, index](QWidget*, const QString&, bool&) {
        chkDIEnableDBPointValueChanged(index);
    };
    settings->addWidget(c.enable);

    c.name = new TQLabeledEdit(panel);
    c.name->setObjectName("edDI" + n + "Name");
    // Both pages number their four names from 1.
    c.name->setLabelCaption(QStringLiteral("Discrete Input %1 Name:").arg(index + 1));
    c.name->setLabelPos(TQLabeledEdit::lpLeft);
    // Holds a unit text whole ("Discrete Input 1" as the unit leaves the factory).
    textroom::fixWidthToUnitText(c.name->Edit());
    c.name->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    c.name->setMaxLength(6);
    c.name->setDbId(points.name);
    settings->addWidget(c.name);

    c.audit = new TQCheckBox(panel);
    c.audit->setObjectName("DiscreteInputAudit" + n);
    c.audit->setText("Alarm");
    c.audit->setDbId(points.audit);
    c.audit->setTrueValue("True");
    // The alarm switch shares the enable switch's handler, so it is written as "True" or "False"
    // at once in the same way.
    connect(c.audit, &QAbstractButton::clicked, this, [this, box = c.audit] { chkDIEnableClick(box); });
    settings->addWidget(c.audit);

    c.polarity = new QGroupBox("Polarity", panel);
    c.polarity->setObjectName("grpPolarity" + n);
    auto* polarityLayout = new QHBoxLayout(c.polarity);
    polarityLayout->setContentsMargins(6, 0, 6, 0);
    c.polarityOn = new TQRadioButton(c.polarity);
    c.polarityOn->setObjectName("PolarityOn" + n);
    c.polarityOn->setText("Active On");
    c.polarityOn->setDbId(points.polarity);
    c.polarityOn->setTrueValue("True");
    connect(c.polarityOn, &QAbstractButton::clicked, this, [this, b = c.polarityOn] { palPolarityClick(b, "True"); });
    c.polarityOff = new TQRadioButton(c.polarity);
    c.polarityOff->setObjectName("PolarityOff" + n);
    c.polarityOff->setText("Active Off");
    c.polarityOff->setDbId(points.polarity);
    c.polarityOff->setTrueValue("False");
    connect(c.polarityOff, &QAbstractButton::clicked, this,
            [this, b = c.polarityOff] { palPolarityClick(b, "False"); });
    // A press off line is undone: the pair's state before it is kept until the click.
    for (TQRadioButton* button : {c.polarityOn, c.polarityOff})
        connect(button, &QAbstractButton::pressed, this, [this, index] {
            InputControls& input = inputs_[static_cast<std::size_t>(index)];
            input.polarityOnBefore = input.polarityOn->isChecked();
            input.polarityOffBefore = input.polarityOff->isChecked();
        });
    polarityLayout->addWidget(c.polarityOn);
    polarityLayout->addWidget(c.polarityOff);
    settings->addWidget(c.polarity);
    settings->addStretch();
    column->addLayout(settings);
    column->addLayout(row);

    // Run selector: a column per stream, a row per run type.
    c.runSelector = new QGroupBox("Run Selector", panel);
    c.runSelector->setObjectName("grpRunSelector" + n);
    c.runSelector->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    auto* runGrid = new QGridLayout(c.runSelector);
    runGrid->setVerticalSpacing(1);
    runGrid->setHorizontalSpacing(4);
    runGrid->setContentsMargins(4, 2, 4, 2);
    // Streams run 1 to kStreams across the columns and run types down the rows; the stream index
    // in runBoxes is s - 1, which lblStream2DBPointValueChanged uses to hide whole streams.
    for (int s = 1; s <= analyzer::kStreams; ++s)
        for (int k = 0; k < analyzer::kRunTypes; ++k) {
            TQCheckBox* box = MakeMaskBox(true, inputmasks::runSelectorBoxName(s, k, points.input),
                                          inputmasks::runSelectorCaption(s, k), points.triggers,
                                          analyzer::runMaskBit(s, k), c.runSelector);
            c.runBoxes[static_cast<std::size_t>(s - 1)][static_cast<std::size_t>(k)] = box;
            runGrid->addWidget(box, k, s - 1);
        }
    row->addWidget(c.runSelector);

    // Actions: relays in the first column, solenoids in the second.
    c.actions = new QGroupBox("Actions", panel);
    c.actions->setObjectName("grpActions" + n);
    c.actions->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    auto* actionGrid = new QGridLayout(c.actions);
    actionGrid->setVerticalSpacing(1);
    actionGrid->setHorizontalSpacing(4);
    actionGrid->setContentsMargins(4, 2, 4, 2);
    for (int r = 1; r <= analyzer::kRelays; ++r) {
        // Relays fill column 0 and solenoids column 1, both on the same actions point; actionBoxes
        // holds the relays first, then the solenoids.
        TQCheckBox* box = MakeMaskBox(false, inputmasks::relayBoxName(r, points.input), "Relay " + std::to_string(r),
                                      points.actions, analyzer::relayBit(r), c.actions);
        c.actionBoxes.push_back(box);
        actionGrid->addWidget(box, r - 1, 0);
    }
    for (int s = 1; s <= analyzer::kSolenoids; ++s) {
        TQCheckBox* box =
            MakeMaskBox(false, inputmasks::solenoidBoxName(s, points.input), "Solenoid " + std::to_string(s),
                        points.actions, analyzer::solenoidBit(s), c.actions);
        c.actionBoxes.push_back(box);
        actionGrid->addWidget(box, s - 1, 1);
    }
    row->addWidget(c.actions);
    row->addStretch();

    // parent's layout is cast without a check, so parent must carry a QVBoxLayout.
    static_cast<QVBoxLayout*>(parent->layout())->addWidget(panel);
}

TQCheckBox* DiscreteInputPage::MakeMaskBox(bool wide, const std::string& name, const std::string& caption, int point,
                                           int bit, QWidget* parent)
{
    TQCheckBox* box = wide ? new TQCheckBox32(parent) : new TQCheckBox(parent);
    box->setObjectName(QString::fromStdString(name));
    box->setText(QString::fromStdString(caption));
    box->setDbId(point);
    box->setWatchBitNumber(static_cast<dbctl::WatchBit>(bit));
    box->setTrueValue("True");
    // The page stores the bit itself and writes the mask at once.
    box->OnPutToDatabase = [](QWidget*, bool& storeValue) { storeValue = false; };
    connect(box, &QAbstractButton::clicked, this, [this, box, wide] { MaskClick(box, wide); });
    return box;
}

TPageFrame::ScanIds DiscreteInputPage::ScanList() const
{
    return {inputmasks::scanList(kind_), {}};
}

void DiscreteInputPage::RegisterPoints()
{
    TPageFrame::RegisterPoints();
    // The caution box for this kind's page word is set up after the base registration.
    CautionBox(kind_.pageWord);
}

bool DiscreteInputPage::OwnScanPage() const
{
    // Writes depend on this: a click while another page's scan is running is not sent.
    return Database().expressScan.GetPage() == kind_.scanPage;
}

void DiscreteInputPage::chkDIEnableClick(TQCheckBox* box)
{
    // Written at once when logged on: off line the switch goes back.
    if (!Host().RequireLogon(box))
        return;
    // When another page's scan is current the click is not written and the box keeps its new
    // state.
    if (OwnScanPage())
        Host().WriteSinglePoint(box->DbId(), box->isChecked() ? "True" : "False");
}

void DiscreteInputPage::palPolarityClick(TQRadioButton* button, const char* value)
{
    // Before the first entry or while another page's scan is current, the click is neither written
    // nor undone.
    if (FirstEntry() || !OwnScanPage())
        return;
    if (!Host().RequireLogon()) {
        RevertPolarity(button);
        return;
    }
    Host().WriteSinglePoint(button->DbId(), value);
}

void DiscreteInputPage::RevertPolarity(TQRadioButton* button)
{
    for (InputControls& c : inputs_) {
        if (c.polarityOn != button && c.polarityOff != button)
            continue;
        // The pair as it was before the press, neither checked included.
        const bool before[] = {c.polarityOnBefore, c.polarityOffBefore};
        int i = 0;
        for (TQRadioButton* one : {c.polarityOn, c.polarityOff}) {
            // The blocker keeps toggled from firing on these programmatic changes. Dropping
            // auto-exclusivity lets a button be unchecked, which an exclusive pair refuses, so a
            // pair with neither checked can be restored.
            const QSignalBlocker quiet(one);
            one->setAutoExclusive(false);
            one->setChecked(before[i++]);
            one->setAutoExclusive(true);
        }
        return;
    }
}

void DiscreteInputPage::MaskClick(TQCheckBox* box, bool runSelector)
{
    // For example, a relay box uses 16 and a run selector box uses 32, whatever its stream.
    const int width = runSelector ? kRunSelectorWidth : kActionsWidth;
    PageHost* host = &Host();
    // A click that cannot reach the unit (the page not entered or not current, logged off) puts
    // the box back: the screen shows only bits the unit has. Off line the user is told why.
    if (FirstEntry() || !OwnScanPage() || !host->RequireLogon()) {
        RevertMaskBox(box, width);
        return;
    }
    DataBase* db = &Database();
    const int id = box->DbId();
    const int bit = static_cast<int>(box->WatchBitNumber());
    const std::string text = inputmasks::clickText(width, bit, box->isChecked());
    bool taken = false;
    try {
        // For a kind whose run selector is flagged read-only, the checked setter is used. A false
        // return or an exception from either setter means the text was not taken, and the box goes
        // back.
        taken =
            runSelector && kind_.runSelectorReadOnly ? db->SetPointTextChecked(id, text) : db->SetPointText(id, text);
    } catch (const std::exception&) {
        taken = false;
    }
    if (!taken) {
        RevertMaskBox(box, width);
        return;
    }
    // This is read before the write. If a command is running the write is queued, and checking the
    // unit's value now would see the old mask.
    const bool runsNow = !host->CommandRunning();
    host->WriteSinglePoint(id, std::string());
    if (!runsNow)
        return;  // queued behind a running command: the write's answer repaints the box
    const DatabasePoint* point = db->GetPointById(id);
    // Worked example: bit 3 with a unit mask of 0x0008 gives (8 >> 3) & 1 = 1, so unitBit is true;
    // a checked box then matches, and nothing is undone.
    const bool unitBit = point && ((unitMask(point) >> bit) & 1u) != 0;
    if (unitBit != box->isChecked()) {
        // The write did not reach the unit: the pending bit goes back to the unit's, so no later
        // write sends a bit the screen no longer shows.
        try {
            // A failure here is ignored: the box is still set back to the unit's bit below.
            db->SetPointTextChecked(id, inputmasks::clickText(width, bit, unitBit));
        } catch (const std::exception&) {
        }
        RevertMaskBox(box, width);
    }
}

// Sets the box from the unit's value of the mask, not from any pending text; when the point is not
// found, the box is left as it is.
void DiscreteInputPage::RevertMaskBox(TQCheckBox* box, int)
{
    const DatabasePoint* point = Database().GetPointById(box->DbId());
    if (!point)
        return;
    box->setChecked(((unitMask(point) >> static_cast<int>(box->WatchBitNumber())) & 1u) != 0);
}

void DiscreteInputPage::chkDIEnableDBPointValueChanged(int index)
{
    InputControls& c = inputs_[static_cast<std::size_t>(index)];
    // An enabled input is locked: its settings are changed only while it is off.
    const bool locked = c.enable->isChecked();
    const QColor colour = locked ? QColor(0x80, 0x80, 0x80) : QColor(Qt::black);
    c.polarity->setEnabled(!locked);
    c.runSelector->setEnabled(!locked);
    c.actions->setEnabled(!locked);
    c.audit->setEnabled(!locked);
    setTextColour(c.audit, colour);
    setTextColour(c.polarityOn, colour);
    setTextColour(c.polarityOff, colour);
    // Every run box is recoloured, including the boxes of hidden streams, so they are right once
    // shown.
    for (const auto& stream : c.runBoxes)
        for (TQCheckBox* box : stream)
            setTextColour(box, colour);
    for (TQCheckBox* box : c.actionBoxes)
        setTextColour(box, colour);
}

void DiscreteInputPage::lblStream2DBPointValueChanged(const QString& value, bool& showValue)
{
    // An empty or non-integer value returns before showValue is touched, so the label's usual
    // showing applies.
    if (value.isEmpty())
        return;
    if (!numtext::tryStrToInt64(value))
        return;
    // From here on the label never shows the raw count, even when the helpers below refuse the
    // value.
    showValue = false;
    const std::optional<QString> text = streamcount::displayText(value, streamcount::Words::Count);
    const std::optional<int> count = streamcount::streams(value);
    // If either helper refuses the value, the main window's display and the boxes' visibility stay
    // as they were.
    if (!text || !count)
        return;
    Host().SetStreamDisplay(*text);
    for (InputControls& c : inputs_)
        for (int s = 0; s < analyzer::kStreams; ++s)
            for (TQCheckBox* box : c.runBoxes[static_cast<std::size_t>(s)])
                box->setVisible(s < *count);
}
