/*
 * Builds and runs one analog input's frame. The top grid holds the input's bound settings and live
 * value. A calibration box below holds raw, current and ratio boxes that are polled from the unit.
 * Pressing Calibrate, after a logon check, unlocks the two scaled boxes and the capture buttons. A
 * capture copies the live raw count into the raw zero or raw span box, then asks aicalmath::plan
 * to check all four boxes and derive gain and offset; a plan with no refusal goes to the
 * WritesInTurn object as one ordered run, and a refused one puts the captured box back. Enter in a
 * scaled box writes only that box's point, through the page host.
 */
#include "aicalibration.h"

#include "controlplace.h"

#include "database.h"
#include "dbdisplays.h"
#include "dbswitches.h"
#include "dbtextentry.h"
#include "dialogservice.h"
#include "numbertext.h"
#include "pagehost.h"
#include "textroom.h"
#include "toolkitcolor.h"
#include "writesinturn.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Width shared by all ten numeric boxes, so their columns line up from one input's frame to the
// next.
constexpr int kBoxWidth = 52;

// Changes only the Base role of the inner edit's palette, the fill behind its text. The grey
// clScrollBar marks boxes the user cannot type into; clWindow marks the unlocked scaled boxes.
void paintBox(TQLabeledEdit* box, std::uint32_t colour)
{
    QPalette palette = box->Edit()->palette();
    palette.setColor(QPalette::Base, toolkitcolor::toQColor(colour));
    box->Edit()->setPalette(palette);
}

// Creates a labelled edit bound to database point `point`, with its caption at `position`. The top
// grid's boxes get an empty caption because heads above the columns name them.
TQLabeledEdit* makeBox(QWidget* parent, const char* name, const char* caption, int point,
                       TQLabeledEdit::LabelPosition position)
{
    auto* box = new TQLabeledEdit(parent);
    box->setObjectName(name);
    box->setLabelPos(position);
    box->setLabelCaption(QString::fromLatin1(caption));
    box->setDbId(point);
    return box;
}

}  // namespace

TTfraAICalibration::TTfraAICalibration(PageHost& host, const DataBase& database, const AIFramePoints& points, int input,
                                       QWidget* parent)
        : QWidget(parent), host_(host), points_(points)
{
    // The input number in the name keeps the four frames' object names apart.
    setObjectName(QStringLiteral("fraAICalibration%1").arg(input));
    // The writer is parented to the frame, so Qt deletes it with the frame. It must exist before
    // Build wires the capture buttons that start writes.
    writes_ = new WritesInTurn(host, database, this);
    Build(input);
}

void TTfraAICalibration::Build(int input)
{
    // No margins, so the group box fills the frame's cell in the page's grid.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    group_ = new TQGroupBox(this);
    group_->setObjectName("QGroupBox1");
    group_->setTitle(QStringLiteral("Analog Input #%1").arg(input));
    // A message about one of the four inputs' boxes names the input as its frame shows it.
    setProperty(controlplace::kPlaceProperty, group_->title());
    outer->addWidget(group_);

    auto* column = new QVBoxLayout(group_);
    column->setContentsMargins(4, 2, 4, 2);
    column->setSpacing(0);

    // The input's settings. The two texts, as wide as the longest a unit keeps, stand one under
    // the other with their captions on their left; the numbers stand beside them under their heads.
    auto* top = new QGridLayout;
    top->setHorizontalSpacing(4);
    top->setVerticalSpacing(0);
    desc_ = makeBox(group_, "edAIDesc1", "", points_.description, TQLabeledEdit::lpLeft);
    min_ = makeBox(group_, "edAIMin1", "", points_.minimum, TQLabeledEdit::lpLeft);
    range_ = makeBox(group_, "edAIRange1", "", points_.maximum, TQLabeledEdit::lpLeft);
    value_ = makeBox(group_, "edAIValue", "", points_.value, TQLabeledEdit::lpLeft);
    // Each head names the box under it.
    const char* heads[] = {"Description", "Minimum", "Range", "Value"};
    const TQLabeledEdit* headed[] = {desc_, min_, range_, value_};
    for (int c = 0; c < 4; ++c) {
        auto* head = new QLabel(QString::fromLatin1(heads[c]), group_);
        head->setObjectName(QStringLiteral("Label%1").arg(c + 1));
        head->setBuddy(headed[c]->Edit());
        // Heads go to row 0 at columns 0, 2, 3 and 4: c == 0 maps to 0, and any other c maps to c
        // + 1. That leaves column 1 for the description box, which sits on the same row to the
        // right of its head.
        top->addWidget(head, 0, c == 0 ? 0 : c + 1, Qt::AlignBottom);
    }
    // Units spans columns 0 and 1 of row 1, under the description box, with its caption on its
    // left. The numbers fill columns 2 to 4 of that row, under their heads.
    units_ = makeBox(group_, "edAIUnits", "Engineering Units ", points_.units, TQLabeledEdit::lpLeft);
    for (TQLabeledEdit* box : {min_, range_})
        box->setDataType(dbctl::dtFloat);
    // The value is a polled reading and is only displayed.
    value_->setReadOnly(true);
    value_->setDbPolled(true);
    for (TQLabeledEdit* box : {desc_, units_})
        textroom::fixWidthToUnitText(box->Edit());
    top->addWidget(desc_, 0, 1, Qt::AlignRight);
    top->addWidget(units_, 1, 0, 1, 2, Qt::AlignRight);
    top->addWidget(min_, 1, 2);
    top->addWidget(range_, 1, 3);
    top->addWidget(value_, 1, 4);
    // The empty column 5 takes the spare width, so the boxes stay packed to the left.
    top->setColumnStretch(5, 1);
    column->addLayout(top);

    scaling_ = new TQGroupBox(group_);
    scaling_->setObjectName("gbScaling");
    scaling_->setTitle(QStringLiteral("Analog Input %1 Calibration").arg(input));
    column->addWidget(scaling_);

    auto* cal = new QGridLayout(scaling_);
    cal->setContentsMargins(4, 2, 4, 2);
    cal->setHorizontalSpacing(6);
    cal->setVerticalSpacing(1);
    rawZero_ = makeBox(scaling_, "edRawZero", "     Raw Zero", points_.rawZero, TQLabeledEdit::lpLeft);
    rawSpan_ = makeBox(scaling_, "edRawSpan", "     Raw Span", points_.rawSpan, TQLabeledEdit::lpLeft);
    scaledZero_ = makeBox(scaling_, "edScaledZero", "   Scaled Zero", points_.scaledZero, TQLabeledEdit::lpLeft);
    scaledSpan_ = makeBox(scaling_, "edScaledSpan", "   Scaled Span", points_.scaledSpan, TQLabeledEdit::lpLeft);
    raw_ = makeBox(scaling_, "edAIRaw", "      AI (Raw)", points_.raw, TQLabeledEdit::lpLeft);
    current_ = makeBox(scaling_, "edAI", "       AI (mA)", points_.current, TQLabeledEdit::lpLeft);
    ratio_ = makeBox(scaling_, "ledCalPercent", "Ratio", points_.ratio, TQLabeledEdit::lpLeft);
    ratio_->setToolTip(QStringLiteral("Test value as a percent of full scale"));
    // The raw counts change only through a capture. Their 0 to 65535 range matches the U16 fit
    // that plan applies to them.
    for (TQLabeledEdit* box : {rawZero_, rawSpan_}) {
        box->setReadOnly(true);
        box->setDataType(dbctl::dtInt);
        box->setRangeEdit(true);
        box->setRangeLow(0);
        box->setRangeHigh(65535);
    }
    // The bounds 3 to 23 match kScaledLow and kScaledHigh in aicalmath; change both together, or
    // the box and the plan will disagree about what they accept. The boxes start disabled until
    // Calibrate is down, and the filter catches Enter in them.
    for (TQLabeledEdit* box : {scaledZero_, scaledSpan_}) {
        box->setDataType(dbctl::dtFloat);
        box->setRangeEdit(true);
        box->setRangeLow(3);
        box->setRangeHigh(23);
        box->setEnabled(false);
        box->Edit()->installEventFilter(this);
    }
    // Raw, current and ratio are live readings: polled and read-only.
    for (TQLabeledEdit* box : {raw_, current_, ratio_}) {
        box->setReadOnly(true);
        box->setDbPolled(true);
    }
    for (TQLabeledEdit* box :
         {min_, range_, rawZero_, rawSpan_, scaledZero_, scaledSpan_, raw_, current_, ratio_, value_})
        box->Edit()->setFixedWidth(kBoxWidth);
    // Every box except description, units, minimum and range starts grey, since none of them can
    // be typed into at start.
    for (TQLabeledEdit* box : {rawZero_, rawSpan_, scaledZero_, scaledSpan_, raw_, current_, ratio_, value_})
        paintBox(box, toolkitcolor::clScrollBar);
    calibrate_ = new TQAdvToolButton(scaling_);
    calibrate_->setObjectName("btnCalibrateAI1");
    calibrate_->setText(QStringLiteral("Calibrate AI%1").arg(input));
    calibrate_->setCheckable(true);
    // toggled fires on each change of checked state, so this one handler both unlocks and relocks
    // the calibration controls.
    connect(calibrate_, &QAbstractButton::toggled, this, [this] { btnCalibrateAI1Click(); });
    captureZero_ = new TQAdvToolButton(scaling_);
    captureZero_->setObjectName("btnCaptureZero");
    captureZero_->setText(QStringLiteral("Capture Zero"));
    captureSpan_ = new TQAdvToolButton(scaling_);
    captureSpan_->setObjectName("btnCaptureSpan");
    captureSpan_->setText(QStringLiteral("Capture Span"));
    // The capture buttons stay off until Calibrate is down; SwitchCalibration turns them on.
    for (TQAdvToolButton* button : {captureZero_, captureSpan_})
        button->setEnabled(false);
    for (TQAdvToolButton* button : {calibrate_, captureZero_, captureSpan_})
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(captureZero_, &QAbstractButton::clicked, this, [this] { btnCaptureZeroClick(); });
    connect(captureSpan_, &QAbstractButton::clicked, this, [this] { btnCaptureSpanClick(); });

    cal->addWidget(rawZero_, 0, 0, Qt::AlignRight);
    cal->addWidget(rawSpan_, 1, 0, Qt::AlignRight);
    cal->addWidget(scaledZero_, 0, 1, Qt::AlignRight);
    cal->addWidget(scaledSpan_, 1, 1, Qt::AlignRight);
    cal->addWidget(raw_, 0, 2, Qt::AlignRight);
    cal->addWidget(current_, 1, 2, Qt::AlignRight);
    // The buttons and the ratio share the last row, so four frames fit the tab.
    auto* last = new QHBoxLayout;
    last->setSpacing(4);
    last->addWidget(calibrate_);
    last->addWidget(captureZero_);
    last->addWidget(captureSpan_);
    last->addStretch();
    last->addWidget(ratio_);
    auto* percent = new QLabel(QStringLiteral("%"), scaling_);
    percent->setObjectName("Label5");
    last->addWidget(percent);
    // The last row spans columns 0 to 2, and column 3 takes the spare width.
    cal->addLayout(last, 2, 0, 1, 3);
    cal->setColumnStretch(3, 1);

    // When the value text yields a percentage, the box shows it in place of the raw value.
    // Otherwise showValue is left untouched and the box shows the value its usual way. Example:
    // "0.456" shows "45".
    ratio_->OnDBPointValueChanged = [this](QWidget*, const QString& value, bool& showValue) {
        if (const std::optional<QString> text = aicalmath::ratioPercentText(value)) {
            ratio_->setText(*text);
            showValue = false;
        }
    };
    // The current box always shows the formatted text; a value that is no number shows "0.00".
    current_->OnDBPointValueChanged = [this](QWidget*, const QString& value, bool& showValue) {
        current_->setText(aicalmath::currentText(value));
        showValue = false;
    };
}

// Ids are pushed in the listed order, duplicates included; the page's ScanList removes repeats.
std::vector<int> TTfraAICalibration::ScanIds() const
{
    std::vector<int> ids;
    for (const TQLabeledEdit* box :
         {desc_, min_, range_, value_, rawZero_, rawSpan_, scaledZero_, scaledSpan_, ratio_, current_, raw_, units_})
        ids.push_back(box->DbId());
    return ids;
}

std::vector<int> TTfraAICalibration::PolledIds() const
{
    // Only these four are live readings; ScanList puts them in the page's polled list.
    return {value_->DbId(), ratio_->DbId(), current_->DbId(), raw_->DbId()};
}

// --- calibration -----------------------------------------------------------------------------

void TTfraAICalibration::btnCalibrateAI1Click()
{
    // Calibrating captures the unit's live counts: off line the switch does not stay down.
    if (calibrate_->isChecked() && !host_.RequireLogon(calibrate_))
        return;
    // Releasing the button skips the logon check and always relocks. Pressing it gets here only
    // once the host grants the logon.
    SwitchCalibration(calibrate_->isChecked());
}

void TTfraAICalibration::SwitchCalibration(bool on)
{
    // The capture buttons and scaled boxes are enabled together. The raw boxes stay read-only in
    // both states.
    for (QWidget* control : std::initializer_list<QWidget*>{captureZero_, captureSpan_, scaledSpan_, scaledZero_})
        control->setEnabled(on);
    for (TQLabeledEdit* box : {scaledZero_, scaledSpan_})
        paintBox(box, on ? toolkitcolor::clWindow : toolkitcolor::clScrollBar);
}

void TTfraAICalibration::btnCaptureZeroClick()
{
    Capture(rawZero_);
}

void TTfraAICalibration::btnCaptureSpanClick()
{
    Capture(rawSpan_);
}

void TTfraAICalibration::Capture(TQLabeledEdit* box)
{
    const QString rawText = raw_->Text().trimmed();
    // A raw text that is not an integer is reported, and no box changes.
    const std::optional<std::int64_t> raw = numtext::tryStrToInt64(rawText);
    if (!raw) {
        DialogService::showMessage(QStringLiteral("'%1' is not a valid integer value").arg(rawText));
        return;
    }
    const QString before = box->Text();
    // The box is filled before planning because plan reads all four boxes' texts. A count that
    // does not fit the raw point is refused there, and the old text is restored.
    box->setText(QString::number(*raw));
    // A refused calibration sent nothing, so the box goes back to what the unit holds.
    if (!WriteCalibration())
        box->setText(before);
}

bool TTfraAICalibration::WriteCalibration()
{
    // Box texts and point ids go in the same order: scaled zero, scaled span, raw zero, raw span,
    // then gain and offset. ScalingFactorId and ZeroOffsetId are set by the page right after
    // construction.
    const aicalmath::Plan plan = aicalmath::plan(
        {scaledZero_->Text(), scaledSpan_->Text(), rawZero_->Text(), rawSpan_->Text()},
        {points_.scaledZero, points_.scaledSpan, points_.rawZero, points_.rawSpan, ScalingFactorId, ZeroOffsetId});
    if (!plan.refusal.isEmpty()) {
        // Four inputs have boxes of the same names: the message says which input's.
        DialogService::warn(group_->title() + QStringLiteral(": ") + plan.refusal);
        return false;
    }
    // Each planned write is converted to the writer's form, keeping plan's order and its value
    // names for messages.
    std::vector<WritesInTurn::Write> writes;
    for (const aicalmath::Write& write : plan.writes)
        writes.push_back({write.pointId, write.text, QString::fromLatin1(write.what)});
    // The writer gets the group title, so its messages name the input.
    writes_->Start(WritesInTurn::CalibrationOf(group_->title()), std::move(writes));
    return true;
}

// --- Enter in a scaled box -------------------------------------------------------------------

bool TTfraAICalibration::eventFilter(QObject* watched, QEvent* event)
{
    // Only Return or Enter does anything here, and only on the two scaled edits, which are the
    // only ones this filter is installed on.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == scaledZero_->Edit())
                ScaledEnter(scaledZero_);
            else if (watched == scaledSpan_->Edit())
                ScaledEnter(scaledSpan_);
        }
    }
    // Every key goes on to the box.
    return QWidget::eventFilter(watched, event);
}

void TTfraAICalibration::ScaledEnter(TQLabeledEdit* box)
{
    // A text the box's own check refuses is left to the box, which says why.
    QString problem;
    // CheckedText runs the box's own type and range checks; on failure the box reports the problem
    // itself.
    const std::optional<QString> text = box->CheckedText(&problem);
    if (!text)
        return;
    // Writes only this box's point, in point text form; unlike a capture, it does not recompute
    // gain and offset.
    host_.WriteSinglePoint(box->DbId(), dbctl::toPointText(*text));
}
