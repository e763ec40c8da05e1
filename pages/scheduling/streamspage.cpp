/*
 * Builds a page with one tab per analyzer stream, a calibration gain calculator, a hidden
 * stream-count label and a hidden test toggle. Each tab holds a TfraStream and three check boxes
 * bound to stream-wide points. On entry, RegisterPoints fills the analog-output function lists
 * (first entry only) and registers the points. When the user is logged on and the page is visible,
 * it also stops the tabs painting until a 5 ms timer sees that the host's command is over. Point
 * values arriving for the function lists select the matching choice. The hidden label's stream
 * count hides the tabs beyond that count. Request buttons ask for confirmation, then queue a
 * "Calibrate" command carrying the run-request point.
 */
#include "streamspage.h"

#include "analogoutputcollection.h"
#include "dbchoices.h"
#include "dbdisplays.h"
#include "dbswitches.h"
#include "dbtextentry.h"
#include "dialogservice.h"
#include "numbertext.h"
#include "pagehost.h"
#include "pointids.h"
#include "streamcount.h"
#include "streamframes.h"
#include "textroom.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

using streamspage::Box;

// The declaration TPageFrame is built from: frame and sheet names, tab position, scan settings and
// how entering the page behaves.
const PageDecl TfraAnalyzerStreams::kDecl = {
    .frameName = "fraAnalyzerStreams",
    .sheetName = "TabStream",
    .caption = "Streams ",
    .tab = 6,
    .level = 1,
    .scan = {.number = 3, .showWait = true},
    .entry = {.setsMode = true, .stopsPoll = true, .enterRoutine = true, .read = "ExpressRead"},
    .splash = "Loading Sentrel515 Desktop...Streams",
};

TfraAnalyzerStreams::TfraAnalyzerStreams(const PageServices& services, QWidget* parent)
        : TPageFrame(kDecl, services, parent), analogOutputs_(services.analogOutputs)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(4);

    streamTabs_ = new QTabWidget(this);
    streamTabs_->setObjectName("PageControlStreams");
    // Indexed by s - 1, so the table must hold a name for each of analyzer::kStreams streams.
    static const char* const kSheets[] = {"TabSheet9", "TabSheet10", "TabSheet3", "TabSheet4"};
    for (int s = 1; s <= analyzer::kStreams; ++s) {
        QWidget* sheet = BuildStreamTab(s);
        sheet->setObjectName(kSheets[s - 1]);
        streamTabs_->addTab(sheet, QStringLiteral("Stream %1").arg(s));
    }
    column->addWidget(streamTabs_, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(BuildCalculator(), 1);
    lblStream2_ = new TQLabel(this);
    lblStream2_->setObjectName("lblStream2");
    lblStream2_->setText("Stream 2");
    lblStream2_->setDbId(pid::Streams);
    lblStream2_->setVisible(false);
    // The label is bound to pid::Streams but never shown; its value handler is what hides the
    // surplus tabs and sets the host's stream display.
    lblStream2_->OnDBPointValueChanged = [this](QWidget*, const QString& value, bool& showValue) {
        lblStream2DBPointValueChanged(value, showValue);
    };
    btnTest_ = new TQAdvToolButton(this);
    btnTest_->setObjectName("btnTest");
    btnTest_->setText("T");
    btnTest_->setToolTip("Test");
    btnTest_->setCheckable(true);
    btnTest_->setVisible(false);
    connect(btnTest_, &QToolButton::clicked, this, [this] { btnTestClick(); });
    // Polls every 5 ms. A tick that finds the host's command still running does nothing, so
    // painting comes back only on the first tick after the command ends.
    readEnd_.setInterval(5);
    connect(&readEnd_, &QTimer::timeout, this, [this] {
        if (Host().CommandRunning())
            return;
        readEnd_.stop();
        streamTabs_->setUpdatesEnabled(true);
    });
    bottom->addWidget(lblStream2_);
    bottom->addWidget(btnTest_);
    column->addLayout(bottom);
}

QWidget* TfraAnalyzerStreams::BuildStreamTab(int stream)
{
    auto* sheet = new QWidget(streamTabs_);
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(4);

    auto* stream_ = new TfraStream(stream, sheet);
    // Stream numbers are 1-based and slots 0-based: stream 1 lands in slot 0. FillAOFunctions and
    // EnableEditing walk every slot, and the constructor's loop fills them all.
    streamFrames_[static_cast<std::size_t>(stream - 1)] = stream_;
    for (int r = 0; r < analyzer::kRunTypes; ++r) {
        TQAdvToolButton* request = stream_->SetFrames()[static_cast<std::size_t>(r)]->btnRequest();
        request->setEnabled(true);
        // Captures the 1-based stream and the 0-based run type, the pair btnRequestClick hands to
        // pointOf.
        connect(request, &QToolButton::clicked, this, [this, stream, r] { btnRequestClick(stream, r); });
        for (int n = 1; n <= 2; ++n) {
            TQComboBox* combo = stream_->SetFrames()[static_cast<std::size_t>(r)]->Function(n);
            // Each set's two function lists get their own handler, which replaces the raw point
            // text with a selection.
            combo->OnDBPointValueChanged = [this, combo](QWidget*, const QString& value, bool& showValue) {
                cbAOMgrFunctionDBPointValueChanged(combo, value, showValue);
            };
        }
    }

    auto* switches = new QHBoxLayout;
    struct Switch {
        const char* name;
        const char* caption;
        Box box;
    };
    static const Switch kSwitches[] = {
        {"chkCalCorrEnable", "Cal. Correction Enable", Box::chkCalCorrEnable},
        {"chkZeroCorrEnable", "Zero Correction Enable", Box::chkZeroCorrEnable},
        {"TimedAnalysisEnable", "Timed Analysis Enable", Box::TimedAnalysisEnable},
    };
    for (std::size_t i = 0; i < std::size(kSwitches); ++i) {
        auto* box = new TQCheckBox(sheet);
        // The stream number is appended to keep names distinct across tabs, e.g.
        // "chkCalCorrEnable2" on stream 2.
        box->setObjectName(QString::fromLatin1(kSwitches[i].name) + QString::number(stream));
        box->setText(kSwitches[i].caption);
        box->setTrueValue("True");
        // kStreamWide stands where a run type would go. When pointOf gives nothing, the box stays
        // unbound.
        if (const auto point = streamspage::pointOf(stream, streamspage::kStreamWide, kSwitches[i].box))
            box->setDbId(*point);
        // Stored by [stream - 1][switch index] in kSwitches order, so EnableEditing can reach each
        // box.
        streamSwitches_[static_cast<std::size_t>(stream - 1)][i] = box;
        switches->addWidget(box);
        switches->addSpacing(16);
    }
    switches->addStretch();
    column->addLayout(switches);
    column->addWidget(stream_, 1);
    return sheet;
}

QGroupBox* TfraAnalyzerStreams::BuildCalculator()
{
    auto* box = new QGroupBox("Calibration Gain Calculator", this);
    box->setObjectName("gbGainCalculator");
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(6, 2, 6, 4);
    // Each input is a float edit with its caption on the left and a 70 px box, followed by 10 px
    // of spacing.
    auto make = [box, row](const char* name, const char* caption, const char* text) {
        auto* edit = new TQLabeledEdit(box);
        edit->setObjectName(name);
        edit->setLabelPos(TQLabeledEdit::lpLeft);
        edit->setLabelCaption(caption);
        edit->setDataType(dbctl::dtFloat);
        edit->setText(text);
        edit->Edit()->setFixedWidth(70);
        row->addWidget(edit);
        row->addSpacing(10);
        return edit;
    };
    edtCalGas_ = make("edtCalGas", "Calibration Gas:", "0");
    edtAnaReading_ = make("edtAnaReading", "Analyzer Reading:", "0");
    edtCurrGainFactor_ = make("edtCurrGainFactor", "Current Gain Factor:", "0");
    // Starts empty and is read-only: only edtCalGasChange writes it.
    edtNewGainFactor_ = make("edtNewGainFactor", "New Gain Factor:", "");
    edtNewGainFactor_->setReadOnly(true);
    row->addStretch();
    // A change in any of the three inputs recomputes the new gain at once.
    for (TQLabeledEdit* input : {edtCalGas_, edtAnaReading_, edtCurrGainFactor_})
        connect(input->Edit(), &QLineEdit::textChanged, this, [this] { edtCalGasChange(); });
    return box;
}

void TfraAnalyzerStreams::FillAOFunctions()
{
    const AnalogOutputCollection* choices = &analogOutputs_;
    QStringList names;
    // Names are taken in collection order, so list index i is collection item i.
    for (int i = 0; i < choices->GetCount(); ++i)
        names << QString::fromStdString(choices->GetItem(i)->name);
    for (TfraStream* stream : streamFrames_)
        for (TfraAnaSetDefn* set : stream->SetFrames())
            for (int n = 1; n <= 2; ++n) {
                TQComboBox* combo = set->Function(n);
                combo->clear();
                // Item index and the choice's ordinal are the same number.
                combo->addItems(names);
                // No choice is selected until a point value arrives and picks one by ordinal.
                combo->setCurrentIndex(-1);
                textroom::fitWidthToItems(combo);
            }
}

void TfraAnalyzerStreams::RegisterPoints()
{
    // Done only on first entry and before the base class registers points, so the lists already
    // hold their choices.
    if (FirstEntry())
        FillAOFunctions();
    TPageFrame::RegisterPoints();
    // The entry's read brings some 680 values in sixty-odd answers, and the link pumps events
    // between them: the tabs are painted once, when the read is over, not after every answer.
    PageHost* host = &Host();
    // When logged off or hidden, painting is left as it is and the timer is not started.
    if (!host->LoggedOn() || !isVisible())
        return;
    // Painting is switched off here and turned back on by the readEnd_ timer.
    streamTabs_->setUpdatesEnabled(false);
    readEnd_.start();
}

TPageFrame::ScanIds TfraAnalyzerStreams::ScanList() const
{
    // The stream points, with an empty second list.
    return {streamspage::scanList(), {}};
}

void TfraAnalyzerStreams::hideEvent(QHideEvent* event)
{
    // Hiding the page mid-read stops the timer, so painting is restored here; otherwise the tabs
    // would stay frozen.
    readEnd_.stop();
    streamTabs_->setUpdatesEnabled(true);
    TPageFrame::hideEvent(event);
}

void TfraAnalyzerStreams::FollowReadOnly(bool readOnly)
{
    // The frame itself always stays enabled, so tabs can still be switched and values read;
    // read-only mode disables only the editing controls.
    setEnabled(true);
    EnableEditing(!readOnly);
}

void TfraAnalyzerStreams::EnableEditing(bool enable)
{
    for (std::size_t s = 0; s < streamFrames_.size(); ++s) {
        TfraStream* stream = streamFrames_[s];
        for (TfraAnaSetDefn* set : stream->SetFrames())
            set->setEnabled(enable);
        stream->ledGainFactor()->setEnabled(enable);
        stream->ledZeroOffset()->setEnabled(enable);
        stream->glAnalysisUnit()->setEnabled(enable);
        // The stream's switches are edits like the rest: read-only mode must not write them.
        for (TQCheckBox* box : streamSwitches_[s])
            box->setEnabled(enable);
    }
}

void TfraAnalyzerStreams::btnRequestClick(int stream, int runType)
{
    // Said before the question: a run asked for off line would otherwise be agreed to for nothing.
    if (!Host().RequireLogon())
        return;
    // No is the default button, so pressing Enter does not request a run.
    const QMessageBox::StandardButton answer =
        DialogService::ask(QMessageBox::Warning, QStringLiteral("Warning"), streamspage::requestQuestion(runType),
                           QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    // If the stream and run type have no run-request point, nothing is queued even after Yes.
    if (const auto point = streamspage::pointOf(stream, runType, Box::RunRequest))
        Host().Queue("Calibrate", std::to_string(*point));
}

void TfraAnalyzerStreams::cbAOMgrFunctionDBPointValueChanged(TQComboBox* combo, const QString& value, bool& showValue)
{
    if (value.isEmpty())
        return;
    // The unit holds the source's point id; the list is in the choices' order. An id that is no
    // choice selects nothing: the item at that position would be written back as another source.
    const std::optional<std::int64_t> id = numtext::tryStrToInt64(value);
    // The range check guards the narrowing to uint16: "70000" or "-1" gives -1, which selects
    // nothing.
    const int ordinal =
        id && *id >= 0 && *id <= 0xFFFF ? analogOutputs_.GetOrdinalById(static_cast<std::uint16_t>(*id)) : -1;
    combo->setCurrentIndex(ordinal);
    // The list shows the selected choice rather than the raw id.
    showValue = false;
}

void TfraAnalyzerStreams::lblStream2DBPointValueChanged(const QString& value, bool& showValue)
{
    // On first entry, or when the value is empty, the label's value is left to show as usual.
    if (FirstEntry() || value.isEmpty())
        return;
    showValue = false;
    const std::optional<int> count = streamcount::streams(value);
    // A value that gives no stream count changes neither the display nor the tabs.
    if (!count)
        return;
    if (const std::optional<QString> text = streamcount::displayText(value, streamcount::Words::Count))
        Host().SetStreamDisplay(*text);
    // Tab s (0-based) stays visible while s < count: a count of 2 keeps tabs 0 and 1 and hides the
    // rest.
    for (int s = 0; s < analyzer::kStreams; ++s)
        streamTabs_->setTabVisible(s, s < *count);
}

void TfraAnalyzerStreams::btnTestClick()
{
    // Every alarm and mask box of every set in every stream follows the button's checked state.
    const bool down = btnTest_->isChecked();
    for (TfraStream* stream : streamFrames_)
        for (TfraAnaSetDefn* set : stream->SetFrames())
            for (TQCheckBox* box : set->AlarmAndMaskBoxes())
                box->setChecked(down);
}

void TfraAnalyzerStreams::edtCalGasChange()
{
    // If no new gain results from the three texts, the previous result stays shown.
    if (const std::optional<QString> gain =
            streamspage::newGainFactor(edtCalGas_->Text(), edtAnaReading_->Text(), edtCurrGainFactor_->Text()))
        edtNewGainFactor_->setText(*gain);
}
