#include "focuskeeper.h"

#include "advpagecontrol.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <utility>

namespace {

bool isButton(const QObject* w)
{
    return qobject_cast<const QAbstractButton*>(w) != nullptr;
}

// A button pressed for what it does, not a switch that shows a state (a check box, a radio).
bool isCommandButton(const QObject* w)
{
    return qobject_cast<const QPushButton*>(w) || qobject_cast<const QToolButton*>(w);
}

// Tab and Shift+Tab, arrow keys among grouped buttons, a click, a shortcut. When the widget that
// has the focus is disabled or hidden, Qt asks the window for the next one with the same reasons;
// the window's Step never hands it to a neighbour then.
bool chosenByTechnician(Qt::FocusReason reason)
{
    switch (reason) {
    case Qt::MouseFocusReason:
    case Qt::ShortcutFocusReason:
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
        return true;
    default:
        return false;
    }
}

}  // namespace

FocusKeeper::FocusKeeper(QMainWindow* window, TAdvPageControl* pages, std::function<bool()> closing)
        : QObject(window), window_(window), pages_(pages), closing_(std::move(closing))
{
    setObjectName("FocusKeeper");
    // The window's buttons are made by its pages and their frames at any time: one filter on the
    // application sees them all.
    qApp->installEventFilter(this);
    // A widget disabled inside a disabled parent loses the focus to nothing, not to a neighbour,
    // and a leave that ends the edit in progress takes it from its box: the focus goes back all
    // the same, at once or once that widget can take it again.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        if (now || !old || !InWindow(old))
            return;
        QMetaObject::invokeMethod(
            this,
            [this, left = QPointer<QWidget>(old)] {
                if (window_->focusWidget())
                    return;
                if (left && (!left->isEnabled() || !left->isVisible()))
                    MoveOff(left);
                else if (window_->isActiveWindow())
                    GoBack();
            },
            Qt::QueuedConnection);
    });
}

bool FocusKeeper::InWindow(const QWidget* w) const
{
    // The window's own widgets, a floating tool bar's included; a dialog's are its own.
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        if (p == window_)
            return true;
        if (p->isWindow() && !qobject_cast<const QToolBar*>(p))
            return false;
    }
    return false;
}

QList<QWidget*> FocusKeeper::KeyboardOrder() const
{
    auto reached = [](QWidget* w) {
        return w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy();
    };
    QList<QWidget*> order;
    // The bars as they stand, top to bottom and left to right.
    QList<QToolBar*> bars = window_->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly);
    std::sort(bars.begin(), bars.end(), [](const QToolBar* a, const QToolBar* b) {
        return std::pair(a->y(), a->x()) < std::pair(b->y(), b->x());
    });
    for (const QToolBar* bar : bars) {
        if (!bar->isVisible())
            continue;
        for (QAction* action : bar->actions())
            if (QWidget* w = bar->widgetForAction(action); w && reached(w))
                order << w;
    }
    if (QWidget* rows = pages_ ? pages_->TabRows() : nullptr; rows && reached(rows))
        order << rows;
    if (QWidget* page = pages_ ? pages_->currentWidget() : nullptr) {
        // The page's boxes in its own focus chain (the order its layout gave them).
        int guard = 0;
        for (QWidget* w = page->nextInFocusChain(); w && w != page && guard < 100000;
             w = w->nextInFocusChain(), ++guard)
            if (page->isAncestorOf(w) && reached(w) && !order.contains(w))
                order << w;
    }
    return order;
}

bool FocusKeeper::Step(bool next)
{
    // The window's own focus widget: while the Wait window or a message is up the program's focus
    // is there, yet this window's focus moves all the same.
    QWidget* focused = window_->focusWidget();
    // The focused widget is being disabled or hidden (a button busy with its own operation, a page
    // left or locked): Qt would hand the focus to its neighbour, where the next Space or Return
    // would press it.
    if (focused && InWindow(focused) && (!focused->isEnabled() || !focused->isVisible())) {
        MoveOff(focused);
        return true;
    }
    const Qt::FocusReason reason = next ? Qt::TabFocusReason : Qt::BacktabFocusReason;
    const QList<QWidget*> order = KeyboardOrder();
    QWidget* rest = window_->centralWidget();
    if (!focused || focused == rest) {
        // From the resting place Tab goes into the page, Shift+Tab to its last box.
        QWidget* page = pages_ ? pages_->currentWidget() : nullptr;
        QList<QWidget*> inPage;
        for (QWidget* w : order)
            if (page && page->isAncestorOf(w))
                inPage << w;
        QWidget* rows = pages_ ? pages_->TabRows() : nullptr;
        QWidget* target = !inPage.isEmpty()      ? (next ? inPage.first() : inPage.last())
                          : order.contains(rows) ? rows
                                                 : nullptr;
        if (target) {
            target->setFocus(reason);
            return true;
        }
    }
    const qsizetype at = order.indexOf(focused);
    if (at < 0)
        return false;
    const qsizetype n = order.size();
    order[(at + (next ? 1 : n - 1)) % n]->setFocus(reason);
    return true;
}

bool FocusKeeper::CanTakeFocusBack(const QWidget* w) const
{
    if (!w || !pages_ || !InWindow(w) || !w->isVisibleTo(window_))
        return false;
    // The tab rows are greyed with the pages and come back with them; a box greyed with the pages
    // (a command runs) comes back with them too, one greyed on its own does not.
    return w == pages_->TabRows() || (pages_->isAncestorOf(w) && w->isEnabledTo(pages_));
}

QWidget* FocusKeeper::ReturnPlace() const
{
    for (QWidget* w : {lastPlace_.data(), pages_ ? static_cast<QWidget*>(pages_->TabRows()) : nullptr})
        if (CanTakeFocusBack(w))
            return w;
    return nullptr;
}

void FocusKeeper::MoveOff(QWidget* leaving)
{
    if (closing_())
        return;
    // A box greyed while a command runs gets the focus back once the pages are enabled again; a
    // button, or a box hidden or greyed on its own, hands it on to where the technician was.
    if (leaving && !isButton(leaving) && CanTakeFocusBack(leaving)) {
        Rest(leaving);
        return;
    }
    GoBack();
}

void FocusKeeper::GoBack()
{
    if (closing_())
        return;
    QWidget* back = ReturnPlace();
    if (back && back->isEnabled() && back->isVisible())
        back->setFocus(Qt::OtherFocusReason);
    else
        Rest(back);
}

void FocusKeeper::Rest(QWidget* waitFor)
{
    if (closing_())
        return;
    waitFor_ = waitFor;
    if (QWidget* rest = window_->centralWidget())
        rest->setFocus(Qt::OtherFocusReason);
}

void FocusKeeper::EndRest()
{
    QWidget* back = waitFor_.data();
    if (!back || !back->isEnabled() || !back->isVisible() || !InWindow(back) || closing_())
        return;
    // Only while the focus still rests: a choice the technician made since stands.
    QWidget* focused = window_->focusWidget();
    if (focused && focused != window_->centralWidget())
        return;
    waitFor_.clear();
    back->setFocus(Qt::OtherFocusReason);
}

void FocusKeeper::PageChanged()
{
    if (closing_() || !window_->isVisible())
        return;
    // The page Qt gave the focus to keeps it in one of its boxes; otherwise (it rests, or a button
    // has it) it goes back, which is to the tab rows: the last box was on the page left.
    QWidget* focused = window_->focusWidget();
    if (focused && focused != window_->centralWidget() && !isButton(focused) && focused->isVisible())
        return;
    GoBack();
}

void FocusKeeper::AfterPress(QWidget* button)
{
    // A button made to be pressed again and again (a count's arrows, which repeat while held)
    // keeps the focus: the next Space steps the count once more.
    if (const auto* b = qobject_cast<const QAbstractButton*>(button); b && b->autoRepeat())
        return;
    // Queued: the press's own work (a command, a question) runs first, or has begun to.
    QMetaObject::invokeMethod(
        this,
        [this, pressed = QPointer<QWidget>(button)] {
            // Still on the button, or on nothing (its work took the focus from it).
            QWidget* focused = window_->focusWidget();
            if (pressed && (!focused || focused == pressed.data()))
                GoBack();
        },
        Qt::QueuedConnection);
}

bool FocusKeeper::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusIn: {
        if (!watched->isWidgetType())
            break;
        auto* w = static_cast<QWidget*>(watched);
        if (!InWindow(w))
            break;
        if (isButton(w)) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (chosenByTechnician(reason))
                chosenButton_ = w;
            // The window active again (or a menu closed) gives the focus back where it was: to a
            // button the technician put it on, that button.
            const bool givenBack = reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
            if (chosenByTechnician(reason) || closing_() || (givenBack && w == chosenButton_.data()))
                break;
            // Not the technician's choice: the button never sees this focus.
            GoBack();
            return true;
        }
        chosenButton_.clear();
        QWidget* rest = window_->centralWidget();
        if (rest && w != rest && rest->isAncestorOf(w))
            lastPlace_ = w;
        break;
    }
    case QEvent::EnabledChange:
    case QEvent::Show:
        if (waitFor_ && watched == waitFor_.data())
            QMetaObject::invokeMethod(this, &FocusKeeper::EndRest, Qt::QueuedConnection);
        break;
    case QEvent::KeyPress: {
        // The tool bar keeps Tab among its own buttons; the window takes it on to the pages.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
            break;
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            break;
        auto* button = qobject_cast<QToolButton*>(watched);
        if (!button || !qobject_cast<QToolBar*>(button->parentWidget()) || !InWindow(button))
            break;
        return Step(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
    }
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space && !key->isAutoRepeat() && isCommandButton(watched) &&
            InWindow(static_cast<QWidget*>(watched)))
            AfterPress(static_cast<QWidget*>(watched));
        break;
    }
    case QEvent::MouseButtonRelease:
    case QEvent::Shortcut:
        if (isCommandButton(watched) && InWindow(static_cast<QWidget*>(watched)))
            AfterPress(static_cast<QWidget*>(watched));
        break;
    default:
        break;
    }
    return false;
}
