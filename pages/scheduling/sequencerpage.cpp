/*
 * Shows and edits the sequencer configuration: the enable switches, eight manual sequences
 * (enable, loop enable, digital input) and the sequence lists, which are filled by dragging run
 * types from the catalogue tree into the lists. Every edit goes into model_, which seqpage decodes
 * from the database's sequencer block, either when the observer reports a change or when
 * QSequencerObserverSEChanged asks for one. Decoding replaces model_ and redraws the controls
 * through Show. Logged on, edits only set unsent_, and a WM_SEND_TO_DATABASE message stores them.
 * Off line, a drop stores at once. Hiding the page with unsent edits warns once.
 */
#include "sequencerpage.h"

#include "database.h"
#include "dbcontrol.h"
#include "dbdisplays.h"
#include "dbswitches.h"
#include "dbtextentry.h"
#include "dialogservice.h"
#include "numbertext.h"
#include "observercomponents.h"
#include "pagehost.h"
#include "pointids.h"
#include "sequencertrees.h"
#include "streamcount.h"
#include "ui_sequencer.h"
#include "winmsg.h"

#include <QHideEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>
#include <cstring>

namespace {

// The points the page shows, in the order the express-scan list takes them.
constexpr int kScanPoints[] = {pid::SequencerState,
                               pid::SequencerPointer,
                               pid::SequencerRequestManualEnable,
                               pid::SequencerRequestSequence1,
                               pid::SequencerRequestSequence2,
                               pid::SequencerRequestSequence3,
                               pid::SequencerRequestSequence4,
                               pid::SequencerRequestSequence5,
                               pid::SequencerRequestSequence6,
                               pid::SequencerRequestSequence7,
                               pid::SequencerRequestSequence8,
                               pid::Streams};

// Checks the button of the index in a group of radio buttons; -1 checks none. An auto-exclusive
// button cannot be cleared while it is the checked one, so exclusivity is lifted meanwhile.
template <std::size_t N>
void checkRadio(const std::array<QRadioButton*, N>& group, int index)
{
    // With auto-exclusivity on, unchecking the checked button is refused, so all are made
    // non-exclusive first; e.g. index 2 leaves only button 2 checked, and -1 leaves all eight
    // clear.
    for (QRadioButton* b : group)
        b->setAutoExclusive(false);
    for (std::size_t i = 0; i < N; ++i)
        group[i]->setChecked(static_cast<int>(i) == index);
    for (QRadioButton* b : group)
        b->setAutoExclusive(true);
}

}  // namespace

// Handed to TPageFrame by the constructor; the base page reads its frame, tab, scan and entry
// settings from it.
const PageDecl TfrSequencer::kDecl = {
    .frameName = "frSequencer",
    .sheetName = "TabSequencer",
    .caption = "Sequencer ",
    .tab = 10,
    .scan = {.number = 12, .showWait = true},
    .entry = {.setsMode = true, .stopsPoll = true, .enterRoutine = true, .read = "ExpressRead"},
    .splash = "Loading Sentrel515 Desktop...Sequencer",
};

TfrSequencer::TfrSequencer(const PageServices& services, QWidget* parent)
        : TPageFrame(kDecl, services, parent), ui_(std::make_unique<Ui::TfrSequencer>())
{
    ui_->setupUi(this);
    setObjectName("frSequencer");
    // Kept as a callable so that every test can be written "LoggedOn && LoggedOn()", which reads
    // as off line while it is unset.
    LoggedOn = [this] { return Host().LoggedOn(); };
    ui_->tlSequencer->setWhatsThis(QString());
    ui_->tlSequencer->setProperty("HelpContext", 600);

    // Buttons are found by object name. The manual input of sequence i is "sel<i+1>", and input n
    // of sequence i is "sel<n+1><i+1>"; e.g. sequence 0, input 2 is "sel31".
    for (int i = 0; i < 8; ++i) {
        manualInputs_[i] = findChild<QRadioButton*>(QStringLiteral("sel%1").arg(i + 1));
        msEnable_[i] = findChild<QCheckBox*>(QStringLiteral("MSEnable%1").arg(i + 1));
        loopEnableBoxes_[i] = findChild<QCheckBox*>(QStringLiteral("MSLoopEnable%1").arg(i + 1));
        for (int input = 0; input < 8; ++input)
            sequenceInputs_[i][input] = findChild<QRadioButton*>(QStringLiteral("sel%1%2").arg(input + 1).arg(i + 1));
    }

    // The user's edits of the switches go into the model.
    connect(ui_->chkEnableSequencer, &QCheckBox::clicked, this, [this](bool on) {
        // Each switch handler changes only model_; nothing reaches the database until
        // StoreSequencerConfiguration.
        model_.enableSequencer = on;
        Edited();
    });
    connect(ui_->chkManualModeEnable, &QCheckBox::clicked, this, [this](bool on) {
        model_.manualModeEnable = on;
        Edited();
    });
    for (int i = 0; i < 8; ++i) {
        connect(manualInputs_[i], &QRadioButton::clicked, this, [this, i] {
            model_.manualDigitalInput = i;
            Edited();
        });
        connect(msEnable_[i], &QCheckBox::clicked, this, [this, i](bool on) {
            model_.manual[i].enable = on;
            Edited();
        });
        // Loop enable goes through MSLoopEnableClick, because the model decides every box's state,
        // not only the one clicked.
        connect(loopEnableBoxes_[i], &QCheckBox::clicked, this, [this, i] { MSLoopEnableClick(i); });
        for (int input = 0; input < 8; ++input)
            connect(sequenceInputs_[i][input], &QRadioButton::clicked, this, [this, i, input] {
                model_.manual[i].digitalInput = input;
                Edited();
            });
    }

    // The catalogue starts a drag only while the page is not Locked.
    ui_->treeRunType->CanStartDrag = [this] { return !Locked(); };
    // The list tree asks the page both whether a drop is allowed and what the drop does, so the
    // drop rules stay in seqpage.
    ui_->tlSequencer->AcceptDrop = [this](const QMimeData* d, QTreeWidgetItem* t, QWidget* s) {
        return AcceptDrop(d, t, s);
    };
    ui_->tlSequencer->DropOnto = [this](const QMimeData* d, QTreeWidgetItem* t) { DropOnto(d, t); };
    ui_->tlSequencer->KeyDown = [this](QKeyEvent* e) { return tlSequencerKeyDown(e); };

    // The raw state code is replaced by its text; see SequencerStateDBPointValueChanged.
    ui_->SequencerState->OnDBPointValueChanged = [this](QWidget*, const QString& v, bool& show) {
        SequencerStateDBPointValueChanged(v, show);
    };
    streamcount::bindDisplay(ui_->streams, streamcount::Words::Count, Host());
    ui_->MSOn->OnDBPointValueChanged = [this](QWidget*, const QString&, bool&) { MSOnDBPointValueChanged(); };
    // The hidden state and pointer edits only record where the sequencer is; the lists show it at
    // the next decode.
    connect(ui_->labSequencerState->Edit(), &QLineEdit::textChanged, this, [this](const QString& text) {
        // Text that is no integer leaves the last recorded state unchanged.
        if (const auto v = numtext::tryStrToInt64(text))
            runState_.seState = static_cast<int>(*v);
    });
    connect(ui_->lblSePointer->Edit(), &QLineEdit::textChanged, this, [this](const QString& text) {
        if (const auto v = numtext::tryStrToInt64(text))
            runState_.sePointer = static_cast<int>(*v);
    });

    observer_ = new TQStructOberver(this);
    observer_->setObjectName("QStructOberver1");
    // The observer passes an untyped pointer: sizeof(SequencerConfiguration) bytes are copied from
    // it into a local block, so it must point to a whole block.
    observer_->OnSChanged = [this](int, const void* st) {
        SequencerConfiguration block;
        std::memcpy(&block, st, sizeof block);
        DecodeSequencerConfiguration(block);
    };
    // Draws the default model_ until the first decode arrives.
    Show();
}

TfrSequencer::~TfrSequencer() = default;

TPageFrame::ScanIds TfrSequencer::ScanList() const
{
    return {std::vector<int>(std::begin(kScanPoints), std::end(kScanPoints)), {}};
}

// Disables the whole page as well as passing the flag to SetReadOnly.
void TfrSequencer::FollowReadOnly(bool readOnly)
{
    setEnabled(!readOnly);
    SetReadOnly(readOnly);
}

// The catalogue is built only after the base has registered the points; WM_UNREGISTER_DATABASE
// frees it.
void TfrSequencer::RegisterPoints()
{
    TPageFrame::RegisterPoints();
    ui_->treeRunType->BuildRunTypeTree();
}

void TfrSequencer::DecodeSequencerConfiguration(SequencerConfiguration block)
{
    // runState_ holds the state and pointer last seen in the hidden edits, which decide which step
    // the decode marks.
    model_ = seqpage::decode(block, runState_);
    // The model now matches the database's block, so any edit not yet sent has been replaced and
    // no longer counts as unsent.
    unsent_ = false;
    Show();
}

void TfrSequencer::QSequencerObserverSEChanged()
{
    DecodeSequencerConfiguration(Database().GetSequencer().GetImage());
}

void TfrSequencer::StoreSequencerConfiguration()
{
    seqpage::store(model_, Database().GetSequencer());
}

bool TfrSequencer::Locked() const
{
    // A read-only page is locked only while logged on; off line it can still be edited.
    return readOnly_ && LoggedOn && LoggedOn();
}

void TfrSequencer::Show()
{
    ShowSwitches();
    ShowLists();
}

void TfrSequencer::ShowSwitches()
{
    ui_->chkEnableSequencer->setChecked(model_.enableSequencer);
    ui_->chkManualModeEnable->setChecked(model_.manualModeEnable);
    checkRadio(manualInputs_, model_.manualDigitalInput);
    for (int i = 0; i < 8; ++i) {
        msEnable_[i]->setChecked(model_.manual[i].enable);
        loopEnableBoxes_[i]->setChecked(model_.manual[i].loopEnable);
        checkRadio(sequenceInputs_[i], model_.manual[i].digitalInput);
    }
}

// Kept restores each list's expanded state from the tree before it is cleared; otherwise every
// list opens. expandList also forces one list open; e.g. after a drop into list 3 that list opens
// even if it was collapsed.
void TfrSequencer::ShowLists(Expansion expansion, int expandList)
{
    TSequenceTree* tree = ui_->tlSequencer;
    std::array<bool, seqpage::kLists> expanded{};
    expanded.fill(true);
    if (expansion == Expansion::Kept)
        for (int list = 0; list < seqpage::kLists && list < tree->topLevelItemCount(); ++list)
            expanded[static_cast<std::size_t>(list)] = tree->topLevelItem(list)->isExpanded();
    if (expandList >= 0 && expandList < seqpage::kLists)
        expanded[static_cast<std::size_t>(expandList)] = true;
    // The tree is rebuilt from nothing, so painting waits until the rebuild ends.
    tree->setUpdatesEnabled(false);
    tree->clear();
    // Without lists the tree stays empty, and no expansion is restored.
    if (model_.hasLists) {
        const QIcon rootIcon = style()->standardIcon(QStyle::SP_DirIcon);
        const QIcon stepIcon = style()->standardIcon(QStyle::SP_FileIcon);
        const QIcon markIcon = style()->standardIcon(QStyle::SP_MediaPlay);
        for (int list = 0; list < seqpage::kLists; ++list) {
            auto* root = new QTreeWidgetItem(tree, {seqpage::listCaption(list)});
            root->setIcon(0, rootIcon);
            root->setData(0, TSequenceTree::kListRole, list);
            // A step role of -1 marks a list's root; steps carry their index within the list.
            root->setData(0, TSequenceTree::kStepRole, -1);
            const auto& steps = model_.lists[list];
            for (int i = 0; i < static_cast<int>(steps.size()); ++i) {
                auto* item = new QTreeWidgetItem(root, {seqpage::stepText(steps[i].stream, steps[i].run)});
                item->setIcon(0, steps[i].marked ? markIcon : stepIcon);
                // The marked step is drawn in bold with its own icon.
                if (steps[i].marked) {
                    QFont bold = item->font(0);
                    bold.setBold(true);
                    item->setFont(0, bold);
                }
                item->setData(0, TSequenceTree::kListRole, list);
                item->setData(0, TSequenceTree::kStepRole, i);
            }
        }
        // Expansion is set only after every root exists.
        for (int list = 0; list < seqpage::kLists; ++list)
            tree->topLevelItem(list)->setExpanded(expanded[static_cast<std::size_t>(list)]);
    }
    tree->setUpdatesEnabled(true);
}

// Indexes outside the list, including -1, select nothing.
void TfrSequencer::SelectStep(int list, int index)
{
    QTreeWidgetItem* root = ui_->tlSequencer->topLevelItem(list);
    if (root && index >= 0 && index < root->childCount())
        ui_->tlSequencer->setCurrentItem(root->child(index));
}

void TfrSequencer::Edited()
{
    // Offline there is no write to the unit: the database's block follows the page at once for
    // drops (as a save would take it); logged on, the change waits for a write from this page.
    if (LoggedOn && LoggedOn())
        unsent_ = true;
}

// Packs the page state and the target into a DropQuery and leaves the decision to
// seqpage::judgeDrop. A streams value that is no number, or a null target, leaves those fields at
// their defaults.
bool TfrSequencer::AcceptDrop(const QMimeData* data, QTreeWidgetItem* target, QWidget* source) const
{
    seqpage::DropQuery q;
    q.loggedOn = LoggedOn && LoggedOn();
    q.readOnlyMode = readOnly_;
    if (data && data->hasFormat(QString::fromLatin1(seqpage::kRunTypeMime)))
        q.dragged = seqpage::decodePayload(data->data(QString::fromLatin1(seqpage::kRunTypeMime)));
    if (const auto v = numtext::tryStrToInt64(QString::fromStdString(Database().GetPointText(pid::Streams))))
        q.streamsValue = static_cast<int>(*v);
    // Tells a drag from the catalogue apart from a drag that starts inside the lists.
    q.fromCatalogue = source == ui_->treeRunType;
    if (target) {
        q.targetList = target->data(0, TSequenceTree::kListRole).toInt();
        q.targetIsRoot = target->parent() == nullptr;
        q.stepsInTarget = target->childCount();
    }
    return seqpage::judgeDrop(q) == seqpage::DropVerdict::Accept;
}

void TfrSequencer::DropOnto(const QMimeData* data, QTreeWidgetItem* target)
{
    if (!target || !data)
        return;
    const auto ref = seqpage::decodePayload(data->data(QString::fromLatin1(seqpage::kRunTypeMime)));
    if (!ref)
        return;
    const int list = target->data(0, TSequenceTree::kListRole).toInt();
    // A step that appendStep refuses changes nothing: no redraw and no unsent mark.
    if (!seqpage::appendStep(model_, list, ref->stream, ref->run))
        return;
    // The list that received the drop is opened so the new step is visible.
    ShowLists(Expansion::Kept, list);
    if (LoggedOn && LoggedOn())
        unsent_ = true;
    else
        StoreSequencerConfiguration();
}

// Returns true to consume the key. The list roots and a Locked page get no handling.
bool TfrSequencer::tlSequencerKeyDown(QKeyEvent* event)
{
    QTreeWidgetItem* item = ui_->tlSequencer->currentItem();
    if (Locked() || !item || !item->parent())
        return false;
    const int list = item->data(0, TSequenceTree::kListRole).toInt();
    const int index = item->data(0, TSequenceTree::kStepRole).toInt();
    if (event->key() == Qt::Key_Delete) {
        if (seqpage::deleteStep(model_, list, index)) {
            ShowLists(Expansion::Kept);
            // Selects the step that now sits at the same place, or the new last step. E.g.
            // deleting index 2 of three selects index 1; deleting the only step gives -1, which
            // selects nothing.
            SelectStep(list, std::min(index, static_cast<int>(model_.lists[list].size()) - 1));
            Edited();
        }
        return false;  // the key goes on to the list
    }
    // Moves need Alt with Up or Down; plain arrows keep their normal use in the list.
    if (!(event->modifiers() & Qt::AltModifier))
        return false;
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        const bool up = event->key() == Qt::Key_Up;
        if (up ? seqpage::moveStepUp(model_, list, index) : seqpage::moveStepDown(model_, list, index)) {
            ShowLists(Expansion::Kept);
            SelectStep(list, up ? index - 1 : index + 1);
            Edited();
        }
        return true;  // also at either end: nothing moves, and the selection stays
    }
    return false;
}

// The clicked box's state goes through setLoopEnable. All eight boxes are then read back from the
// model, so they show whatever it left for each sequence.
void TfrSequencer::MSLoopEnableClick(int manualIndex)
{
    seqpage::setLoopEnable(model_, manualIndex, loopEnableBoxes_[manualIndex]->isChecked());
    for (int i = 0; i < 8; ++i)
        loopEnableBoxes_[i]->setChecked(model_.manual[i].loopEnable);
    Edited();
}

void TfrSequencer::SequencerStateDBPointValueChanged(const QString& value, bool& showValue)
{
    if (const auto code = numtext::tryStrToInt64(value))
        if (const auto text = seqpage::stateText(static_cast<int>(*code)))
            ui_->SequencerState->setText(*text);
    // The raw value is never shown; a code with no text leaves the last text in place.
    showValue = false;
}

// Shows a yes or no icon at 16 by 16, chosen by IsOn.
void TfrSequencer::MSOnDBPointValueChanged()
{
    const QIcon icon =
        style()->standardIcon(ui_->MSOn->IsOn() ? QStyle::SP_DialogYesButton : QStyle::SP_DialogNoButton);
    ui_->MSOn->setPixmap(icon.pixmap(16, 16));
}

QString TfrSequencer::UnsentChangeText()
{
    return QStringLiteral(
        "The changes made on the Sequencer page have not been sent to the unit.\n"
        "They are sent only by a Write made while the Sequencer page is shown.");
}

// WM_SEND_TO_DATABASE is handled here alone and is not passed to the base page. The two register
// messages also go on to the base.
bool TfrSequencer::event(QEvent* e)
{
    switch (static_cast<int>(e->type())) {
    case winmsg::WM_SEND_TO_DATABASE:
        // On the page's first entry the model has not been shown yet, so nothing is stored.
        if (!FirstEntry()) {
            StoreSequencerConfiguration();
            // The main write sends the block while this page is the one shown.
            if (Database().expressScan.GetPage() == Page().number)
                unsent_ = false;
        }
        return true;
    // From here on, changes to the database's sequencer block reach the page through the
    // observer's OnSChanged.
    case winmsg::WM_REGISTER_DATABASE:
        observer_->AttachTo(Database().GetSequencer());
        return TPageFrame::event(e);
    case winmsg::WM_UNREGISTER_DATABASE:
        ui_->treeRunType->FreeRunTypeTree();
        return TPageFrame::event(e);
    default:
        return TPageFrame::event(e);
    }
}

// The warning is shown only when the page is hidden by the program inside a window that stays
// visible.
void TfrSequencer::hideEvent(QHideEvent* e)
{
    TPageFrame::hideEvent(e);
    // Leaving the tab hides the page inside a window that stays shown; a minimised or closing
    // window is not leaving the page.
    if (e->spontaneous() || !unsent_ || window() == this || !window()->isVisible())
        return;
    // Cleared first so the warning comes once; the edits stay in model_ and are still not sent.
    unsent_ = false;
    DialogService::warn(UnsentChangeText());
}
