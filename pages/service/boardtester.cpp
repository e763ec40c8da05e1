/*
 * Builds the Maintenance tab and runs its handlers: a direct-control box, six relay and eight
 * solenoid boxes each paired with a lamp on the same point, the encoder count, six analog output
 * calibration frames and a hidden firmware group. Ticking direct control enables the boxes and
 * calibrate switches and writes the enable point, and unticking writes it "False" and turns every
 * calibrate switch off. A box click writes its point only under direct control. The lamp handler
 * then re-ticks every box from lampOn_, the state that boxes and lamps share. HandControl and
 * HandControlReleased let the owner end or mirror hand control.
 */
#include "boardtester.h"

#include "aocalibration.h"
#include "dbdisplays.h"
#include "dbswitches.h"
#include "dbtextentry.h"
#include "dialogservice.h"
#include "lamps.h"
#include "pagehost.h"
#include "pointids.h"
#include "streamcount.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

// Declaration handed to TPageFrame through the constructor; its entry read is the same
// "ExpressRead" command this page queues after each direct-control write.
const PageDecl TfraBoardTester::kDecl = {
    .frameName = "fraBoardTester",
    .sheetName = "TabSheetFC",
    .caption = "Maintenance ",
    .tab = 15,
    .level = 2,
    .scan = {.number = 9, .showWait = true},
    .entry = {.setsMode = true,
              .stopsPoll = true,
              .enterRoutine = true,
              .read = "ExpressRead",
              .closing = EntryClose::MaintenanceCaution},
    .splash = "Loading Sentrel515 Desktop...Service",
};

namespace {

// Asked before direct control is granted, except on the page's first entry; any answer but Yes
// unticks the box.
const QString kDirectControlWarning =
    QStringLiteral("You have selected Direct Board Control Mode. In this mode WARNING light will blink.\n") +
    "This mode gives control of the Relays, Solenoids and Analog Outputs to the user.\n" +
    "It is the user's responsibility to ensure that this mode is used carefully and with understanding of its "
    "application.\n" +
    "The user may temporarily force changes to any of the outputs mentioned above.\n" +
    "(This option is provided for testing of the wiring, and is mostly used during installation of new tape "
    "analyzers.)\n" +
    "Please make sure that Direct Board Control Mode is disabled before you exit the application.\n" +
    "Do you wish to continue?\n";

// Copies the widget's font so that only its weight changes and size and family stay.
void setBold(QWidget* widget)
{
    QFont font = widget->font();
    font.setBold(true);
    widget->setFont(font);
}

}  // namespace

TfraBoardTester::TfraBoardTester(const PageServices& services, QWidget* parent) : TPageFrame(kDecl, services, parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName("sbBoardTester");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    content->setObjectName("pnlBoardTester");
    auto* page = new QVBoxLayout(content);
    page->setContentsMargins(6, 6, 6, 6);
    page->setSpacing(6);

    page->addWidget(BuildOutputs());

    auto* frames = new QGridLayout;
    frames->setHorizontalSpacing(8);
    frames->setVerticalSpacing(6);
    // Frame i is output i + 1, laid out two per row: i = 4 lands in row 2, column 0. Its point ids
    // are set here, before any handler can run.
    for (int i = 0; i < 6; ++i) {
        const servicepage::AOFrame& points = servicepage::kAOFrames[static_cast<std::size_t>(i)];
        auto* frame = new TfraAOCalibration(Host(), Database(), i + 1, points.bound, content);
        frame->RawBypassId = static_cast<std::uint16_t>(points.ids.rawBypass);
        frame->AnalogOutputId = static_cast<std::uint16_t>(points.ids.analogOutput);
        frame->ScalingFactorId = static_cast<std::uint16_t>(points.ids.scalingFactor);
        frame->ZeroOffsetId = static_cast<std::uint16_t>(points.ids.zeroOffset);
        frame->FactoryBypassId = static_cast<std::uint16_t>(points.ids.factoryBypass);
        frame->ScaledOutputId = static_cast<std::uint16_t>(points.ids.scaledOutput);
        setBold(frame->findChild<QWidget*>("btnCaptureCalibration"));
        // Stays off until EnableOutputs turns it on under direct control.
        frame->CalibrateButton()->setEnabled(false);
        // Any press of a calibrate switch goes through CalibrateToggled, which pushes it back up
        // without direct control.
        connect(frame->CalibrateButton(), &QAbstractButton::toggled, this,
                [this, frame](bool down) { CalibrateToggled(frame, down); });
        frames_[static_cast<std::size_t>(i)] = frame;
        frames->addWidget(frame, i / 2, i % 2, Qt::AlignTop | Qt::AlignLeft);
    }
    // The empty third column takes the spare width, so the two frame columns stay at the left.
    frames->setColumnStretch(2, 1);
    page->addLayout(frames);

    // The firmware upgrade's three steps live here, hidden and disabled for the life of the page.
    page->addWidget(BuildFirmwareGroup());
    page->addStretch();
    // Six calibration frames are taller than the tab: the page scrolls rather than squeezes.
    scroll->setWidget(content);

    // Never shown: only its point's value changes are used, and they pass the stream count to the
    // host.
    lblStream2_ = new TQLabel(this);
    lblStream2_->setObjectName("lblStream2");
    lblStream2_->setDbId(pid::Streams);
    lblStream2_->hide();
    lblStream2_->OnDBPointValueChanged = [this](QWidget*, const QString& value, bool& showValue) {
        lblStream2DBPointValueChanged(value, showValue);
    };
}

QWidget* TfraBoardTester::BuildOutputs()
{
    auto* row = new QWidget(this);
    row->setObjectName("pnlOutputs");
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    auto* left = new QVBoxLayout;
    directControl_ = new TQCheckBox(row);
    directControl_->setObjectName("DirectControlEnable");
    directControl_->setText("Direct Board Control Enable");
    setBold(directControl_);
    directControl_->setDbId(pid::DirectBoardControlEnable);
    directControl_->setTrueValue("True");
    // Bound to toggled, not clicked, so an unticking done in code runs this handler as well; the
    // refusal at the warning relies on that.
    connect(directControl_, &QCheckBox::toggled, this, [this] { DirectControlEnableClick(); });
    directControl_->OnDBPointValueChanged = [this](QWidget*, const QString&, bool&) {
        DirectControlEnableDBPointValueChanged();
    };
    left->addWidget(directControl_);

    pulseCount_ = new TQLabeledEdit(row);
    pulseCount_->setObjectName("PulseCount");
    pulseCount_->setLabelPos(TQLabeledEdit::lpAbove);
    pulseCount_->setLabelCaption("Tape Encoder Test");
    pulseCount_->setReadOnly(true);
    pulseCount_->setDataType(dbctl::dtInt);
    pulseCount_->setDbId(pid::TotalPulseCount);
    pulseCount_->Edit()->setFixedWidth(100);
    left->addWidget(pulseCount_, 0, Qt::AlignLeft);
    left->addStretch();
    layout->addLayout(left);

    // The first and count arguments give relays the shared indices 0 to 5 and solenoids 6 to 13.
    layout->addWidget(BuildOutputGroup("gbRelays", "Relays", "ckRelay", "imRelay", 0, 6));
    layout->addWidget(BuildOutputGroup("gbSolenoids", "Solenoids", "ckSolenoid", "imSolenoid", 6, 8));
    layout->addStretch();
    // Every output box starts disabled until direct control is on.
    EnableOutputs(false);
    return row;
}

// Each box and lamp is stored at the shared index first + i, while its name counts from 1 within
// the group: solenoid i = 0 gets index 6 and the name "ckSolenoid1".
QWidget* TfraBoardTester::BuildOutputGroup(const char* name, const char* caption, const char* boxPrefix,
                                           const char* lampPrefix, int first, int count)
{
    auto* group = new QGroupBox(caption, this);
    group->setObjectName(name);
    auto* grid = new QGridLayout(group);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(4);
    for (int i = 0; i < count; ++i) {
        const int index = first + i;
        const int point = servicepage::kOutputPoints[static_cast<std::size_t>(index)];
        const QString n = QString::number(i + 1);

        // The box names its point for the page only; what it shows comes from the lamp.
        auto* box = new TQCheckBox(group);
        box->setObjectName(boxPrefix + n);
        box->setText(n);
        box->setUseDatabase(false);
        box->setDbId(point);
        // A change made in code by the lamp handler also runs OutputBoxClick, through toggled.
        connect(box, &QCheckBox::toggled, this, [this, index] { OutputBoxClick(index); });
        grid->addWidget(box, 0, i, Qt::AlignHCenter);

        auto* lamp = new TQImage(group);
        lamp->setObjectName(lampPrefix + n);
        lamp->setFixedSize(16, 16);
        // Lamps start grey until the unit reports a value.
        lamp->setPixmap(lamps::alarm(lamps::AlarmGrey));
        lamp->setDbId(point);
        lamp->setTrueValue("True");
        lamp->OnDBPointValueChanged = [this](QWidget* sender, const QString&, bool&) {
            imRelayDBPointValueChanged(sender);
        };
        grid->addWidget(lamp, 1, i, Qt::AlignHCenter);

        boxes_[static_cast<std::size_t>(index)] = box;
        lamps_[static_cast<std::size_t>(index)] = lamp;
    }
    return group;
}

QWidget* TfraBoardTester::BuildFirmwareGroup()
{
    gbFirmware_ = new TQGroupBox(this);
    gbFirmware_->setObjectName("gbFirmwareUpgrade");
    gbFirmware_->setUseDatabase(false);
    gbFirmware_->setTitle("Firmware Upgrade (Push Buttons Below to Initiate)");
    setBold(gbFirmware_);
    auto* row = new QHBoxLayout(gbFirmware_);
    auto make = [this, row](const char* name, const char* caption, const char* hint) {
        auto* b = new TQAdvToolButton(gbFirmware_);
        b->setObjectName(name);
        b->setUseDatabase(false);
        b->setText(caption);
        b->setToolTip(hint);
        row->addWidget(b);
        return b;
    };
    btnReadOldConfig_ = make("btnReadOldConfig", "Read Configuration", "Upgrade Step 1: Read Old Configuration");
    btnWriteFirmware_ = make("btnWriteFirmware", "Write Firmware", "Upgrade Step 2: Write New Firmware");
    btnMergeFirmware_ = make("btnMergeFirmware", "Merge Firmware", "Upgrade Step 3: Merge Firmware");
    row->addStretch();
    connect(btnReadOldConfig_, &QAbstractButton::clicked, this, &TfraBoardTester::btnReadOldConfigClick);
    connect(btnWriteFirmware_, &QAbstractButton::clicked, this, &TfraBoardTester::btnWriteFirmwareClick);
    connect(btnMergeFirmware_, &QAbstractButton::clicked, this, &TfraBoardTester::btnMergeFirmwareClick);
    // The group is disabled and hidden; RegisterPoints only enables its buttons.
    gbFirmware_->setEnabled(false);
    gbFirmware_->hide();
    return gbFirmware_;
}

// Gives nullptr for any step outside 1 to 3; RunUpgradeStep is only called with 1 to 3.
TQAdvToolButton* TfraBoardTester::FirmwareButton(int step) const
{
    switch (step) {
    case 1:
        return btnReadOldConfig_;
    case 2:
        return btnWriteFirmware_;
    case 3:
        return btnMergeFirmware_;
    default:
        return nullptr;
    }
}

void TfraBoardTester::btnReadOldConfigClick()
{
    RunUpgradeStep(1);
}

void TfraBoardTester::btnWriteFirmwareClick()
{
    RunUpgradeStep(2);
}

void TfraBoardTester::btnMergeFirmwareClick()
{
    RunUpgradeStep(3);
}

// While a step runs only its own button stays enabled; the main window does the step itself.
void TfraBoardTester::RunUpgradeStep(int step)
{
    PageHost* host = &Host();
    for (int other = 1; other <= 3; ++other)
        if (other != step)
            FirmwareButton(other)->setEnabled(false);
    // Step 1 to 3 becomes the host's step 0 to 2; the loop below re-enables all three buttons only
    // after this call returns.
    host->RunUpgradeStep(static_cast<PageHost::UpgradeStep>(step - 1));
    for (int other = 1; other <= 3; ++other)
        FirmwareButton(other)->setEnabled(true);
}

TPageFrame::ScanIds TfraBoardTester::ScanList() const
{
    return {servicepage::scanList(), {}};
}

// The firmware buttons are enabled only on the page's first entry, before the base registers the
// points.
void TfraBoardTester::RegisterPoints()
{
    if (FirstEntry())
        for (TQAdvToolButton* b : {btnReadOldConfig_, btnWriteFirmware_, btnMergeFirmware_})
            b->setEnabled(true);
    TPageFrame::RegisterPoints();
}

// Normalises any text to "True" or "False" before the single-point write.
void TfraBoardTester::WriteBoolPoint(std::uint16_t pointId, const QString& value)
{
    Host().WriteSinglePoint(pointId, value == QLatin1String("True") ? "True" : "False");
}

// Releases only the analog output bypasses; direct control is left as it is.
void TfraBoardTester::ReleaseOutputs()
{
    for (TfraAOCalibration* frame : frames_)
        frame->ReleaseBypasses();
}

// A frame with both bypasses on gives two entries under the same name, raw first; direct control
// comes last, after all frames.
std::vector<std::pair<std::uint16_t, QString>> TfraBoardTester::HandControl() const
{
    std::vector<std::pair<std::uint16_t, QString>> points;
    for (std::size_t i = 0; i < frames_.size(); ++i) {
        const TfraAOCalibration* frame = frames_[i];
        const QString name = QStringLiteral("the bypass of analog output %1").arg(i + 1);
        if (frame && frame->RawBypassOn())
            points.emplace_back(frame->RawBypassId, name);
        if (frame && frame->FactoryBypassOn())
            points.emplace_back(frame->FactoryBypassId, name);
    }
    if (directControl_->isChecked())
        points.emplace_back(static_cast<std::uint16_t>(pid::DirectBoardControlEnable),
                            QStringLiteral("direct board control"));
    return points;
}

// Mirrors a release done elsewhere: each frame's flags are cleared, its switch is put up and
// disabled, and its calibrate handler is run.
void TfraBoardTester::HandControlReleased()
{
    for (TfraAOCalibration* frame : frames_) {
        frame->BypassesReleased();
        TQAdvToolButton* calibrate = frame->CalibrateButton();
        calibrate->setEnabled(false);
        calibrate->setChecked(false);
        frame->btnCalibrateAO1Click();
    }
    {
        // Blocks the toggled signal so DirectControlEnableClick does not run and write "False" a
        // second time.
        const QSignalBlocker quiet(directControl_);
        directControl_->setChecked(false);
    }
    EnableOutputs(false);
}

void TfraBoardTester::EnableOutputs(bool enable)
{
    for (TQCheckBox* box : boxes_)
        box->setEnabled(enable);
    for (TfraAOCalibration* frame : frames_)
        if (frame)
            frame->CalibrateButton()->setEnabled(enable);
}

void TfraBoardTester::DirectControlEnableClick()
{
    PageHost* host = &Host();
    // Off line there are no outputs to take over: the box does not stay ticked, and nothing is
    // left to be written at the next logon.
    if (directControl_->isChecked() && !host->RequireLogon(directControl_))
        return;
    if (directControl_->isChecked()) {
        // On first entry the warning is skipped and direct control is taken at once.
        if (!FirstEntry() && DialogService::ask(QMessageBox::Warning, "Warning", kDirectControlWarning,
                                                QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
            // Unchecking runs this handler again, which ends direct control.
            directControl_->setChecked(false);
            return;
        }
        // The outputs are enabled before the write; the read that follows refreshes the unit's
        // values.
        EnableOutputs(true);
        host->WriteSinglePoint(pid::DirectBoardControlEnable, "True");
        host->Queue("ExpressRead", "");
        return;
    }
    // Turning off writes "False" and reads back before disabling the outputs.
    host->WriteSinglePoint(pid::DirectBoardControlEnable, "False");
    host->Queue("ExpressRead", "");
    EnableOutputs(false);
    // Each calibrate switch is forced up and its handler called directly, so every frame leaves
    // calibration.
    for (TfraAOCalibration* frame : frames_) {
        TQAdvToolButton* calibrate = frame->CalibrateButton();
        calibrate->setEnabled(false);
        calibrate->setChecked(false);
        frame->btnCalibrateAO1Click();
    }
}

// When the unit's value changes the box, the outputs follow its new state without writing
// anything.
void TfraBoardTester::DirectControlEnableDBPointValueChanged()
{
    EnableOutputs(directControl_->isChecked());
}

// A calibrate switch goes down only under direct control.
void TfraBoardTester::CalibrateToggled(TfraAOCalibration* frame, bool down)
{
    // Putting it back up raises toggled again with down false, which does nothing.
    if (down && !directControl_->isChecked())
        frame->CalibrateButton()->setChecked(false);
}

void TfraBoardTester::OutputBoxClick(int index)
{
    // During first entry the clicks that come from setting up the boxes are ignored, and lampOn_
    // is left unchanged.
    if (FirstEntry())
        return;
    const std::size_t i = static_cast<std::size_t>(index);
    // lampOn_ follows the box even without direct control; only the write below needs it.
    lampOn_[i] = boxes_[i]->isChecked();
    const QString value = lampOn_[i] ? QStringLiteral("True") : QStringLiteral("False");
    if (!directControl_->isChecked())
        return;
    const int point = servicepage::kOutputPoints[i];
    WriteBoolPoint(static_cast<std::uint16_t>(point), value);
    PageHost* host = &Host();
    // The unit confirms the change, then the point is read back for its lamp.
    host->Queue("DirectControlConfirm", "");
    host->ReadSinglePoint(lamps_[i]->DbId());
}

void TfraBoardTester::imRelayDBPointValueChanged(QWidget* sender)
{
    auto* lamp = qobject_cast<TQImage*>(sender);
    if (!lamp)
        return;
    // Finds the lamp's shared index so that its box follows the reported state.
    for (std::size_t i = 0; i < lamps_.size(); ++i)
        if (lamps_[i] == lamp)
            lampOn_[i] = lamp->IsOn();
    // Red for on, grey for off, until the check below.
    lamp->setPixmap(lamps::alarm(lamp->IsOn() ? lamps::AlarmRed : lamps::AlarmGrey));
    // A box that changes here runs its click handler: under direct control the unit's state is
    // written back with its confirmation and read-back.
    for (std::size_t i = 0; i < boxes_.size(); ++i)
        boxes_[i]->setChecked(lampOn_[i]);
    // Without direct control every reported lamp ends grey, even when the point is on, while its
    // box still follows the state.
    if (!directControl_->isChecked())
        lamp->setPixmap(lamps::alarm(lamps::AlarmGrey));
}

void TfraBoardTester::lblStream2DBPointValueChanged(const QString& value, bool& showValue)
{
    // An empty value leaves showValue untouched, so the hidden label handles it as usual.
    if (value.isEmpty())
        return;
    showValue = false;
    // The label's own text is always suppressed, and the host's stream display changes only when
    // the value gives a display text.
    if (const std::optional<QString> text = streamcount::displayText(value, streamcount::Words::Count))
        Host().SetStreamDisplay(*text);
}
