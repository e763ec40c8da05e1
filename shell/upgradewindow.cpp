/*
 * Runs the firmware upgrade status window, its checklist and the dimmed background behind it.
 * CommandLine is one checklist shared by every window made. It holds three Steps whose labels are
 * this window's own, and SetStepState paints them. FormCreate rebuilds the steps, reads the stage
 * flags from the status file and marks the stages reached. While the window is shown, a timer
 * blinks every in-progress label with a phase kept at file level. TfmUpgrade and TBack find each
 * other by the object names "fmUpgrade" and "Back", and either one's activation raises the status
 * window above the background.
 */
#include "upgradewindow.h"

#include "dialogservice.h"
#include "formmain.h"
#include "imagecommands.h"
#include "numbertext.h"
#include "securitychk.h"
#include "shellwindows.h"
#include "toolkitcolor.h"

#include <QAction>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <stdexcept>

namespace {

// The blink phase sits at file level rather than in the window, so a window destroyed and made
// again carries on the same phase until ResetBlinkPhase clears it.
bool blinkPhase = false;

constexpr std::uint32_t kSilver = 0xC0C0C0;
constexpr char kHideQuestion[] = "Delete historical record and do not display this message automaticlly again?";

// Null when there is no main form or no item of that name; callers check before touching the check
// mark.
QAction* upgradeWindowItem()
{
    return FormMain ? FormMain->MenuItem("UpgradeWindow") : nullptr;
}

// The object name lets Label(name) find the label. Painting it idle here means PaintedColour
// already reports kIdleColour before any state is set.
QLabel* makeLabel(QWidget* parent, const char* name, const char* text)
{
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setObjectName(name);
    CommandLine::Paint(label, CommandLine::kIdleColour);
    return label;
}

}  // namespace

// --- checklist --------------------------------------------------------------------------------

CommandLine* CommandLine::Instance()
{
    // A function-local static, made on first call, outlives every window, so the window's
    // destructor must empty it.
    static CommandLine list;
    return &list;
}

// The colour is also stored as the "ToolkitColor" property, so PaintedColour returns the exact
// toolkit value without converting a QColor back.
void CommandLine::Paint(QLabel* label, std::uint32_t colour)
{
    if (!label)
        return;
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, toolkitcolor::toQColor(colour));
    label->setPalette(palette);
    label->setProperty("ToolkitColor", static_cast<uint>(colour));
}

std::uint32_t CommandLine::PaintedColour(const QLabel* label)
{
    // A label never painted has no such property and also reads 0, the same as kIdleColour.
    return label ? label->property("ToolkitColor").toUInt() : 0;
}

void CommandLine::SetStepState(int s, int k, std::uint8_t state)
{
    // Both indices are checked before GetStep and GetSubStep, whose at() would otherwise throw; k
    // may be -1 for the whole step.
    if (s < 0 || s >= GetStepCount())
        return;
    Step* step = GetStep(s);
    if (k < -1 || k >= step->GetSubStepCount())
        return;
    // The step's own state takes the new state even when a single sub-step is named, but its label
    // is painted only when k is -1.
    step->SetState(state);
    if (state == Step::Done) {
        if (k == -1) {
            Paint(step->GetLabel(), kDoneColour);
            for (int i = 0; i < step->GetSubStepCount(); ++i) {
                step->GetSubStep(i)->SetState(Step::Done);
                Paint(step->GetSubStep(i)->GetLabel(), kDoneColour);
            }
        } else {
            Paint(step->GetSubStep(k)->GetLabel(), kDoneColour);
        }
    } else if (state == Step::Idle) {
        // Going idle resets the step and every sub-step, whatever k is.
        Paint(step->GetLabel(), kIdleColour);
        for (int i = 0; i < step->GetSubStepCount(); ++i) {
            step->GetSubStep(i)->SetState(Step::Idle);
            Paint(step->GetSubStep(i)->GetLabel(), kIdleColour);
        }
    }
    // The named sub-step takes the state last. For example, SetStepState(1, 2, InProgress) paints
    // nothing, marks step 1 and its sub-step 2 in progress, and the next timer ticks then blink
    // the title and reboot_.
    if (k != -1)
        step->GetSubStep(k)->SetState(state);
}

UpgradeConfigFiles& UpgradeConfigFiles::Instance()
{
    static UpgradeConfigFiles files;
    return files;
}

// --- the upgrade window -----------------------------------------------------------------------

TfmUpgrade::TfmUpgrade(QWidget* parent)
        : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    // TBack and the shell look this window up by this object name.
    setObjectName("fmUpgrade");
    setWindowTitle("Upgrade");
    // The background is 615 by 161, larger than this window, so centring both on the main window
    // leaves a frame of it all round.
    setFixedSize(602, 122);
    // Centred on the main window, it would cover the middle of the upgrade's boxes.
    DialogService::stepsBackForBoxes(this);

    // The title is the label of all three top-level steps, so painting any step paints the title.
    title_ = makeLabel(this, "belStep2", "Upgrade Firmware Status");
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    write_ = makeLabel(this, "step2", "  Writing New Firmware into Device");
    verify_ = makeLabel(this, "Step2_1", "Reading Back and Verify Firmware");
    reboot_ = makeLabel(this, "Step2_2", "Reboot Analyzer and Restart GUI");
    auto* gradient = new QLabel(this);
    gradient->setObjectName("GradientLabel1");
    gradient->setFixedHeight(4);
    gradient->setStyleSheet("background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 navy, stop:1 silver);");

    // The bar runs from 0 to 100 and is moved from outside through Progress().
    progress_ = new QProgressBar(this);
    progress_->setObjectName("Progress");
    progress_->setTextVisible(false);
    progress_->setRange(0, 100);
    progress_->setValue(0);

    hideButton_ = new QPushButton("Hide", this);
    hideButton_->setObjectName("HideB");
    // The button may delete the record before hiding, while the context menu's Hide only hides.
    connect(hideButton_, &QPushButton::clicked, this, &TfmUpgrade::HideBClick);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(2);
    layout->addWidget(title_);
    layout->addWidget(gradient);
    auto* row = new QHBoxLayout;
    auto* items = new QVBoxLayout;
    items->addWidget(write_);
    items->addWidget(verify_);
    items->addWidget(reboot_);
    row->addLayout(items, 1);
    row->addWidget(hideButton_, 0, Qt::AlignBottom);
    layout->addLayout(row);
    layout->addWidget(progress_);

    timer_ = new QTimer(this);
    timer_->setObjectName("Timer1");
    // The timer fires once every kBlinkMs (1000 ms); showEvent and hideEvent start and stop it.
    timer_->setInterval(kBlinkMs);
    connect(timer_, &QTimer::timeout, this, &TfmUpgrade::Timer1Timer);

    popup_ = new QMenu(this);
    popup_->setObjectName("PopupMenu1");
    QAction* hide = popup_->addAction("Hide");
    hide->setObjectName("Hide1");
    connect(hide, &QAction::triggered, this, &TfmUpgrade::Hide1Click);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { popup_->popup(mapToGlobal(at)); });

    // FormCreate must come last, because BuildSteps hands the labels made above to the checklist.
    FormCreate();
}

TfmUpgrade::~TfmUpgrade()
{
    // The checklist paints this window's labels; it goes with them.
    if (checklist_)
        checklist_->DeleteSteps();
}

QLabel* TfmUpgrade::Label(const char* name) const
{
    // findChild searches all descendants; the result is null for a name no label carries.
    return findChild<QLabel*>(name);
}

void TfmUpgrade::FormCreate()
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, toolkitcolor::toQColor(kSilver));
    setPalette(palette);
    // Without auto-fill the palette's Window colour set above would not be drawn as the window's
    // background.
    setAutoFillBackground(true);

    checklist_ = CommandLine::Instance();
    BuildSteps();
    const QString path = UpgradeDataFile(kStatusFile);
    // An empty path leaves every stage flag 0. A path whose file cannot be opened is written from
    // those zero flags, giving "0\n0\n0\n".
    if (!path.isEmpty())
        ReadStatusFile(path);
    // A record of "1\n1\n0\n" marks steps 0 and 1 done and paints them blue, leaving step 2 idle.
    if (StageFlag(1))
        checklist_->SetStepState(0, -1, Step::Done);
    if (StageFlag(2)) {
        checklist_->SetStepState(0, -1, Step::Done);
        checklist_->SetStepState(1, -1, Step::Done);
    }
    if (StageFlag(3)) {
        for (int s = 0; s < 3; ++s)
            checklist_->SetStepState(s, -1, Step::Idle);
        // Stage 3 means the upgrade finished, so the checklist goes idle and the flags clear in
        // memory only; the file is not rewritten here.
        stageFlags_.fill(0);
    }
    // From here on the Hide button asks before hiding, unless SetAskOnHide(false) turns that off.
    askOnHide_ = 1;
}

void TfmUpgrade::BuildSteps()
{
    // A window made again (after the previous one was destroyed) starts a fresh checklist.
    checklist_->DeleteSteps();
    // Sub-step indices name different labels per step: index 0 is write_ in steps 0 and 1 but
    // verify_ in step 2, whose fourth sub-step repeats reboot_.
    const std::vector<std::vector<QLabel*>> subSteps = {
        {write_, verify_, reboot_},
        {write_, verify_, reboot_},
        {verify_, write_, reboot_, reboot_},
    };
    for (const auto& labels : subSteps) {
        // Each step and sub-step is owned by the checklist; the labels stay owned by this window.
        auto step = std::make_unique<Step>(title_);
        for (QLabel* label : labels)
            step->AddSubStep(std::make_unique<Step>(label));
        checklist_->AddStep(std::move(step));
    }
}

bool TfmUpgrade::IsStagePending() const
{
    return StageFlag(1) || StageFlag(2) || StageFlag(3);
}

int TfmUpgrade::WriteStatusFile(const QString& path)
{
    // Replaced whole: a failed write leaves the previous record as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return 1;
    // One line per stage, in order: flags {1, 0, 0} give "1\n0\n0\n".
    for (std::uint8_t flag : stageFlags_)
        file.write(flag ? "1\n" : "0\n");
    // The results of single writes go unchecked; a write error surfaces here as a failed commit.
    if (!file.commit())
        return 2;
    return 0;
}

int TfmUpgrade::ReadStatusFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // A missing record is made from the current flags; WriteStatusFile's result is ignored and
        // 1 is returned regardless.
        WriteStatusFile(path);
        return 1;
    }
    for (auto& flag : stageFlags_) {
        // A file shorter than three lines leaves the remaining stages at 0.
        if (file.atEnd()) {
            flag = 0;
            continue;
        }
        const QByteArray line = file.readLine(40);
        // An error returns at once: stages already read keep their new values and the rest keep
        // their old ones.
        if (line.isEmpty() && file.error() != QFileDevice::NoError)
            return 3;
        // Only a line that cStrtol reads as 1 sets the flag; any other value clears it.
        flag = numtext::cStrtol(std::string_view(line.constData(), static_cast<std::size_t>(line.size()))) == 1 ? 1 : 0;
    }
    return 0;
}

bool TfmUpgrade::BlinkPhase()
{
    return blinkPhase;
}
void TfmUpgrade::ResetBlinkPhase()
{
    // With the phase false, the next tick paints in-progress labels with the idle colour first.
    blinkPhase = false;
}

void TfmUpgrade::Timer1Timer()
{
    // Starting from false, the first tick paints black and the second yellow; done and idle labels
    // are left as SetStepState painted them.
    const std::uint32_t colour = blinkPhase ? CommandLine::kBlinkColour : CommandLine::kIdleColour;
    for (int s = 0; s < checklist_->GetStepCount(); ++s) {
        try {
            Step* step = checklist_->GetStep(s);
            if (step->GetState() == Step::InProgress)
                CommandLine::Paint(step->GetLabel(), colour);
            for (int k = 0; k < step->GetSubStepCount(); ++k)
                if (step->GetSubStep(k)->GetState() == Step::InProgress)
                    CommandLine::Paint(step->GetSubStep(k)->GetLabel(), colour);
        } catch (const std::exception&) {
            // A step that cannot be painted does not stop the others from blinking.
        }
    }
    // The phase flips once per tick, not once per label, so every blinking label shows the same
    // colour.
    blinkPhase = !blinkPhase;
}

void TfmUpgrade::ShowWithBackground()
{
    // The background is shown first, so this window, shown and raised after it, lies on top.
    if (QWidget* back = shellwindows::Window("Back")) {
        shellwindows::CentreOnMainWindow(back);
        back->show();
    }
    shellwindows::CentreOnMainWindow(this);
    show();
    raise();
}

void TfmUpgrade::HideWithBackground()
{
    // The menu item's check mark follows the window, so it is cleared here rather than left for
    // the caller.
    if (QAction* item = upgradeWindowItem())
        item->setChecked(false);
    hide();
    // The background is looked up with Existing and hidden only if it is there.
    if (QWidget* back = shellwindows::Existing("Back"))
        back->hide();
}

void TfmUpgrade::Hide1Click()
{
    HideWithBackground();
}

void TfmUpgrade::HideBClick()
{
    SecurityChk::Instance()->ChangeToDataDirectory();
    // Answering No, or having the question turned off, only hides the window: the record and the
    // checklist stay as they were.
    if (askOnHide_ && DialogService::ask(QMessageBox::Warning, "Warning", kHideQuestion,
                                         QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
        // The record goes with the configuration saved for it: an "OldConfig.cfg" left behind
        // would let the next upgrade skip its question about saving the configuration first,
        // and its merge would write back the configuration of this one.
        for (const char* name : {kStatusFile, kOldConfigFile})
            if (const QString path = UpgradeDataFile(name); !path.isEmpty())
                QFile::remove(path);
        for (int s = 0; s < 3; ++s)
            checklist_->SetStepState(s, -1, Step::Idle);
        // With the flags cleared and the record removed, IsStagePending is false until a stage is
        // set again.
        stageFlags_.fill(0);
    }
    HideWithBackground();
}

void TfmUpgrade::setVisible(bool visible)
{
    if (!DialogService::keptBack(this, visible))
        QWidget::setVisible(visible);
}

void TfmUpgrade::showEvent(QShowEvent* event)
{
    // The timer blinks only while the window is shown; the phase is not reset on show, so it
    // carries on from where it stopped.
    timer_->start();
    QWidget::showEvent(event);
}

void TfmUpgrade::hideEvent(QHideEvent* event)
{
    timer_->stop();
    QWidget::hideEvent(event);
}

bool TfmUpgrade::event(QEvent* event)
{
    // Whichever of the two windows is activated, the status window stays above the background.
    // An activation delivered after a window was hidden brings nothing back.
    if (event->type() == QEvent::WindowActivate && isVisible())
        raise();
    return QWidget::event(event);
}

// --- the background ---------------------------------------------------------------------------

TBack::TBack(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    // The status window and the shell look the background up by this name.
    setObjectName("Back");
    setWindowTitle("Display Background");
    setFixedSize(kWidth, kHeight);
    // The background is drawn at 200/255 opacity, about 78 %.
    setWindowOpacity(kOpacity);
    DialogService::stepsBackForBoxes(this);
    auto* image = new QLabel(this);
    image->setObjectName("Image1");
    image->setGeometry(0, 0, kWidth, kHeight);
    QPixmap picture(kWidth, kHeight);
    picture.fill(QColor(0, 0, 64));
    image->setPixmap(picture);
    // With no context menu of its own, the image passes right clicks to the background. The
    // background then pops up the status window's menu, so Hide works from either window.
    image->setContextMenuPolicy(Qt::NoContextMenu);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (auto* upgrade = qobject_cast<TfmUpgrade*>(shellwindows::Existing("fmUpgrade")))
            upgrade->PopupMenu1()->popup(mapToGlobal(at));
    });
}

void TBack::setVisible(bool visible)
{
    if (!DialogService::keptBack(this, visible))
        QWidget::setVisible(visible);
}

bool TBack::event(QEvent* event)
{
    // Activating the background raises a visible status window, so the background never covers it.
    if (event->type() == QEvent::WindowActivate && isVisible()) {
        QWidget* upgrade = shellwindows::Existing("fmUpgrade");
        if (upgrade && upgrade->isVisible())
            upgrade->raise();
    }
    return QWidget::event(event);
}
