/*
 * Routes every message box, file dialog, prompt and modal dialog through one process-wide service,
 * stored as a named shared object so that every module finds the same one. The static helpers
 * (ask, askAt, askWithTexts, chooseSaveFile) handle silencing, placement, button words and the
 * replace question, then call the service's virtual methods. Each virtual method holds a BoxUp
 * while its box is up. The box count and the step-back marks are dynamic properties of the
 * application and its windows, so every module's copy of this code sees them. The Qt service shows
 * real dialogs over boxParent; the scripted one records each call, with the windows on top at that
 * moment, and answers from queued replies.
 */
#include "dialogservice.h"

#include "appcontext.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QWidget>
#include <algorithm>

namespace {
// The key under which the service is stored as the shared object; instance and install both use
// it.
constexpr char kServiceName[] = "kvt.dialogService";
constexpr char kSilencedProperty[] = "kvt.dialogsSilenced";
// Kept on the application object, not in a static, so that boxes from every module add to one
// count.
constexpr char kBoxesUpProperty[] = "kvt.boxesUp";
// Set by a window that steps back while a box is up; kSteppedBack marks one that stepped back and
// is to come back once the last box has closed.
constexpr char kStepsBackProperty[] = "kvt.stepsBackForBoxes";
constexpr char kSteppedBackProperty[] = "kvt.steppedBack";

// Without an application object the count is not stored, and boxesUp then reads 0.
void setBoxesUp(int count)
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->setProperty(kBoxesUpProperty, count);
}

// Only a widget application has top-level widgets to scan; under a plain core application the list
// is empty, so no window steps back.
QWidgetList stepsBack()
{
    QWidgetList windows;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->property(kStepsBackProperty).toBool())
                windows << window;
    return windows;
}

// A window that stays on top of the others, as a message box's own place sees it.
bool onTop(const QWidget* window)
{
    return window->isWindow() && window->isVisible() && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}
}  // namespace

void DialogService::stepsBackForBoxes(QWidget* window)
{
    if (window)
        window->setProperty(kStepsBackProperty, true);
}

int DialogService::boxesUp()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app ? app->property(kBoxesUpProperty).toInt() : 0;
}

// Only the first box of a nesting hides windows. Example: the count going from 0 to 1 hides the
// visible marked windows; a second box takes it to 2 and returns here.
DialogService::BoxUp::BoxUp()
{
    const int up = boxesUp();
    setBoxesUp(up + 1);
    if (up > 0)
        return;
    for (QWidget* window : stepsBack()) {
        // A marked window that is already hidden gets no stepped-back mark, so closing the boxes
        // does not show it.
        if (!window->isVisible())
            continue;
        window->hide();
        window->setProperty(kSteppedBackProperty, true);
    }
}

DialogService::BoxUp::~BoxUp()
{
    // Clamped at 0, so a count that went out of step never goes negative.
    const int up = std::max(boxesUp() - 1, 0);
    setBoxesUp(up);
    // Windows come back only when the last box closes: going from 2 to 1 returns here, going from
    // 1 to 0 goes on.
    if (up > 0)
        return;
    for (QWidget* window : stepsBack()) {
        if (!window->property(kSteppedBackProperty).toBool())
            continue;
        // The mark is removed before show(), so it only ever names windows still waiting to come
        // back.
        window->setProperty(kSteppedBackProperty, QVariant());
        window->show();
    }
    // sendEvent is synchronous: the main form handles kBoxesClosed after the windows are back and
    // before this destructor returns.
    if (QWidget* form = appcontext::mainForm()) {
        QEvent closed(kBoxesClosed);
        QCoreApplication::sendEvent(form, &closed);
    }
}

// Unmarked windows, hides and shows made while no box is up all return false, so the window's own
// show or hide goes ahead.
bool DialogService::keptBack(QWidget* window, bool visible)
{
    if (!window || !window->property(kStepsBackProperty).toBool())
        return false;
    if (!visible) {
        // Its work ended: it does not come back after the box.
        window->setProperty(kSteppedBackProperty, QVariant());
        return false;
    }
    if (boxesUp() == 0)
        return false;
    // A show made while a box is up becomes this mark, and the last BoxUp's destructor shows the
    // window then.
    window->setProperty(kSteppedBackProperty, true);
    return true;
}

// Tries, in order: the active window unless it stepped back, then the visible main form, then the
// visible active window, else null so the box has no parent.
QWidget* DialogService::boxParent()
{
    QWidget* active = QApplication::activeWindow();
    if (active && active->isVisible() && !active->property(kSteppedBackProperty).toBool())
        return active;
    QWidget* form = appcontext::mainForm();
    return form && form->isVisible() ? form : active && active->isVisible() ? active : nullptr;
}

QStringList DialogService::windowsOnTop()
{
    QStringList names;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return names;
    // A box stands on the window it is shown over, whichever way that stays.
    const QWidget* over = boxParent();
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != over && onTop(window))
            names << window->objectName();
    return names;
}

void DialogService::setSilenced(bool silenced)
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->setProperty(kSilencedProperty, silenced);
}

bool DialogService::silenced()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && app->property(kSilencedProperty).toBool();
}

DialogService* DialogService::instance()
{
    // The object may come from another module's copy of this class: same layout, and every
    // call goes through its own vtable.
    if (auto* service = appcontext::sharedObject(kServiceName))
        return static_cast<DialogService*>(service);
    // Parented to the application when one exists, so that it is deleted along with the
    // application.
    auto* fallback = new QtDialogService;
    if (QCoreApplication::instance())
        fallback->setParent(QCoreApplication::instance());
    appcontext::setSharedObject(kServiceName, fallback);
    return fallback;
}

void DialogService::install(DialogService* service)
{
    appcontext::setSharedObject(kServiceName, service);
}

// Loops until the name replaces nothing, the user agrees to replace, or the user cancels; Again
// reopens the dialog at the name as typed.
QString DialogService::chooseSaveFile(const SaveChoice& choice)
{
    // A silenced save returns empty, the same as a cancelled dialog, and no dialog appears.
    if (silenced())
        return QString();
    QString dir = choice.dir;
    for (;;) {
        const QString typed = instance()->saveFileName(choice.caption, dir, choice.filter);
        if (typed.isEmpty())
            return typed;
        // Example: with extension "pdf", typing "report" gives "report.pdf", while "report.txt"
        // already has a suffix and is kept as typed.
        const QString name = choice.extension.isEmpty() || !QFileInfo(typed).suffix().isEmpty()
                                 ? typed
                                 : typed + QLatin1Char('.') + choice.extension;
        QStringList existing;
        if (choice.replaced)
            existing = choice.replaced(name);
        else if (QFileInfo::exists(name))
            existing << name;
        if (existing.isEmpty())
            return name;
        // Again is the starting value, so a No to the built-in question reopens the dialog.
        Replace answer = Replace::Again;
        if (choice.replace) {
            answer = choice.replace(existing);
        } else {
            // The toolkit's dialog is titled "Save As" when it is given no caption.
            const QString caption = choice.caption.isEmpty() ? QStringLiteral("Save As") : choice.caption;
            const QString first = QFileInfo(existing.first()).fileName();
            // Example: with three existing files, the first being a.pdf, the text reads "a.pdf and
            // 2 more already exist."
            const QString text = existing.size() == 1
                                     ? QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(first)
                                     : QStringLiteral("%1 and %2 more already exist.\nDo you want to replace them?")
                                           .arg(first)
                                           .arg(existing.size() - 1);
            if (ask(QMessageBox::Warning, caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
                QMessageBox::Yes)
                answer = Replace::Yes;
        }
        if (answer == Replace::Yes)
            return name;
        if (answer == Replace::Cancel)
            return {};
        dir = typed;  // back where the user was, the name as typed
    }
}

QString DialogService::saveFileNameWithExtension(const QString& caption, const QString& dir, const QString& filter,
                                                 const QString& extension)
{
    // With neither callback set, the existence check and the built-in question apply.
    return chooseSaveFile({caption, dir, filter, extension, {}, {}});
}

void DialogService::showMessage(const QString& text)
{
    ask(QMessageBox::NoIcon, QCoreApplication::applicationName(), text, QMessageBox::Ok, QMessageBox::Ok);
}

void DialogService::warn(const QString& text)
{
    ask(QMessageBox::Warning, QStringLiteral("Warning"), text, QMessageBox::Ok);
}

QMessageBox::StandardButton DialogService::ask(QMessageBox::Icon icon, const QString& caption, const QString& text,
                                               QMessageBox::StandardButtons buttons,
                                               QMessageBox::StandardButton defaultButton)
{
    // A silenced box takes the first of Cancel, No and Abort it offers, ahead of any default:
    // Yes|No with default Yes gives No, and a box with OK alone and no default gives Ok.
    if (silenced()) {
        for (QMessageBox::StandardButton answer : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Abort})
            if (buttons.testFlag(answer))
                return answer;
        return defaultButton != QMessageBox::NoButton ? defaultButton : QMessageBox::Ok;
    }
    return instance()->message(icon, caption, text, buttons, defaultButton);
}

QMessageBox::StandardButton DialogService::askAt(const QPoint& topLeft, QMessageBox::Icon icon, const QString& caption,
                                                 const QString& text, QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton defaultButton)
{
    // message reads the place through takePlacement; the reset afterwards clears it when no box
    // used it.
    DialogService* service = instance();
    service->placement_ = topLeft;
    const QMessageBox::StandardButton answer = ask(icon, caption, text, buttons, defaultButton);
    // A silenced box is never shown and leaves the place unused.
    service->placement_.reset();
    return answer;
}

QMessageBox::StandardButton DialogService::askWithTexts(QMessageBox::Icon icon, const QString& caption,
                                                        const QString& text, QMessageBox::StandardButtons buttons,
                                                        const ButtonTexts& texts,
                                                        QMessageBox::StandardButton defaultButton)
{
    // Cleared afterwards as well, so words that a silenced ask never used do not carry over to the
    // next box.
    DialogService* service = instance();
    service->buttonTexts_ = texts;
    const QMessageBox::StandardButton answer = ask(icon, caption, text, buttons, defaultButton);
    service->buttonTexts_.clear();
    return answer;
}

QMessageBox::StandardButton QtDialogService::message(QMessageBox::Icon icon, const QString& caption,
                                                     const QString& text, QMessageBox::StandardButtons buttons,
                                                     QMessageBox::StandardButton defaultButton)
{
    // BoxUp is made before boxParent is called, so the on-top windows have already stepped back
    // when the parent is chosen.
    const BoxUp up;
    QMessageBox box(icon, caption, text, buttons, boxParent());
    box.setObjectName("MessageBox");
    // Taken once here, so that a box shown from inside this one gets the standard words.
    for (const auto& [button, words] : takeButtonTexts())
        if (QAbstractButton* shown = box.button(button))
            shown->setText(words);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    // A box moved before it is shown stays where it was put.
    if (const std::optional<QPoint> at = takePlacement())
        box.move(*at);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QString QtDialogService::openFileName(const QString& caption, const QString& dir, const QString& filter)
{
    const BoxUp up;
    return QFileDialog::getOpenFileName(boxParent(), caption, dir, filter);
}

QString QtDialogService::saveFileName(const QString& caption, const QString& dir, const QString& filter)
{
    const BoxUp up;
    // DontConfirmOverwrite leaves the replace question to chooseSaveFile, which asks about the
    // file that will really be written.
    return QFileDialog::getSaveFileName(boxParent(), caption, dir, filter, nullptr, QFileDialog::DontConfirmOverwrite);
}

bool QtDialogService::inputText(const QString& caption, const QString& prompt, QString& value, bool password)
{
    const BoxUp up;
    bool ok = false;
    // value is replaced only on OK, so a cancelled prompt leaves the caller's text unchanged.
    const QString text = QInputDialog::getText(boxParent(), caption, prompt,
                                               password ? QLineEdit::Password : QLineEdit::Normal, value, &ok);
    if (ok)
        value = text;
    return ok;
}

int QtDialogService::execDialog(QDialog& dialog)
{
    const BoxUp up;
    return dialog.exec();
}

QMessageBox::StandardButton ScriptedDialogService::message(QMessageBox::Icon, const QString& caption,
                                                           const QString& text, QMessageBox::StandardButtons buttons,
                                                           QMessageBox::StandardButton defaultButton)
{
    const BoxUp up;
    // The placement and button words are taken even though nothing is drawn, so they never carry
    // over to the next box.
    record(Kind::Message, caption, text, buttons, takePlacement());
    takeButtonTexts();
    if (whileShowing_) {
        // The hook may show boxes of its own; it sees this one as it was given.
        const Shown now = shown_.back();
        whileShowing_(now);
    }
    // Queued answers are used in order, one per box; when the queue is empty the box takes its
    // default, then Ok, then the lowest flagged button.
    if (!buttons_.empty()) {
        const auto answer = buttons_.front();
        buttons_.pop_front();
        return answer;
    }
    if (defaultButton != QMessageBox::NoButton)
        return defaultButton;
    if (buttons.testFlag(QMessageBox::Ok))
        return QMessageBox::Ok;
    // Checks the standard-button flags from the lowest bit up: Yes|No with no default returns Yes,
    // whose bit is lower.
    for (unsigned bit = QMessageBox::FirstButton; bit <= QMessageBox::LastButton; bit <<= 1)
        if (buttons & bit)
            return static_cast<QMessageBox::StandardButton>(bit);
    return QMessageBox::NoButton;
}

QString ScriptedDialogService::nextText()
{
    if (texts_.empty())
        return {};
    QString text = texts_.front();
    texts_.pop_front();
    return text;
}

namespace {
// One count for every scripted service in the process, never reset here, so a test compares its
// value before and after.
int coveredBoxes = 0;
}

int ScriptedDialogService::covered()
{
    return coveredBoxes;
}

void ScriptedDialogService::record(Kind kind, const QString& caption, const QString& text,
                                   QMessageBox::StandardButtons buttons, std::optional<QPoint> at)
{
    // windowsOnTop is read while the caller's BoxUp is held, so a window that did not step back is
    // recorded here.
    shown_.push_back({kind, caption, text, buttons, at, windowsOnTop()});
    if (!shown_.back().onTop.isEmpty())
        ++coveredBoxes;
}

QString ScriptedDialogService::openFileName(const QString& caption, const QString&, const QString& filter)
{
    const BoxUp up;
    record(Kind::OpenFile, caption, filter, {}, std::nullopt);
    return nextText();
}

QString ScriptedDialogService::saveFileName(const QString& caption, const QString&, const QString& filter)
{
    const BoxUp up;
    record(Kind::SaveFile, caption, filter, {}, std::nullopt);
    return nextText();
}

bool ScriptedDialogService::inputText(const QString& caption, const QString& prompt, QString& value, bool)
{
    const BoxUp up;
    record(Kind::Input, caption, prompt, {}, std::nullopt);
    // With no queued text the prompt is cancelled; a queued empty text also cancels it, and that
    // text is used up.
    if (texts_.empty())
        return false;
    const QString text = nextText();
    if (text.isEmpty())
        return false;
    value = text;
    return true;
}

int ScriptedDialogService::execDialog(QDialog& dialog)
{
    const BoxUp up;
    record(Kind::Dialog, dialog.windowTitle(), dialog.objectName(), {}, std::nullopt);
    // A dialog with no scripted answer is rejected without being run.
    if (dialogs_.empty())
        return QDialog::Rejected;
    // The answer is moved out before pop_front destroys it and runs once it is off the queue, so a
    // dialog it opens takes the next queued answer.
    DialogAnswer answer = std::move(dialogs_.front());
    dialogs_.pop_front();
    return answer(dialog);
}

QStringList ScriptedDialogService::texts() const
{
    QStringList out;
    for (const auto& s : shown_)
        out << s.text;
    return out;
}

QStringList ScriptedDialogService::messageTexts() const
{
    QStringList out;
    for (const auto& s : shown_)
        if (s.kind == Kind::Message)
            out << s.text;
    return out;
}
