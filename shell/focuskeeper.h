#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class QMainWindow;
class QWidget;
class TAdvPageControl;

// The main window's keyboard focus, kept where the next key cannot act on the unit by itself.
//
// Tab and Shift+Tab run through the shown tool bars' enabled buttons (bars top to bottom, left to
// right), the tab rows and the current page's boxes in the page's own focus chain, and round
// again.
//
// A button (push, tool, check box or radio) takes the focus only from the technician: Tab or
// Shift+Tab onto it (arrow keys within a group of buttons), a click on it, its shortcut. Whatever
// else would put the focus on one is turned to the place the focus goes back to: Qt handing on
// the focus of a widget being disabled or hidden (a write greys the tool bar), the window becoming
// active again after a box or the Wait window (Qt then takes the first button of its chain when
// nothing had the focus), a menu closing, a page change; a button the technician had put the focus
// on before another window came in front keeps it. A push or tool button that was pressed (a
// click, Space, its shortcut) hands its focus back the same way, so a second key never presses it
// again nor anything beside it; a button that repeats while held (a count's arrows) is made to be
// pressed again and keeps it.
//
// The place the focus goes back to is the box, grid or tab rows the technician was last in,
// while it stays on the page in front; else the tab rows, which show the focus on the current tab
// and whose keys only choose a page. While that place is disabled (a command runs, the pages
// are greyed) the focus rests on the window's page area, which acts on nothing, and goes there
// once it is enabled and shown again, unless the technician has moved it meanwhile.
class FocusKeeper : public QObject {
public:
    // closing: true once the window is going, when the focus is left alone.
    FocusKeeper(QMainWindow* window, TAdvPageControl* pages, std::function<bool()> closing);

    // The window's Tab and Shift+Tab (its focusNextPrevChild): false when the move is left to
    // Qt (from a widget outside the keyboard order).
    bool Step(bool next);
    // The window's page in front changed.
    void PageChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The widgets Tab reaches, in order.
    QList<QWidget*> KeyboardOrder() const;
    // Where the focus goes back to now (the technician's last place, else the tab rows); null
    // while neither can hold it.
    QWidget* ReturnPlace() const;
    bool InWindow(const QWidget* w) const;
    // Whether the widget can have the focus back now or once a command has ended.
    bool CanTakeFocusBack(const QWidget* w) const;
    // The focus leaves the widget, which is being disabled or hidden.
    void MoveOff(QWidget* leaving);
    // The focus goes back to the return place, or rests until that place can take it.
    void GoBack();
    void Rest(QWidget* waitFor);
    void EndRest();
    void AfterPress(QWidget* button);

    QMainWindow* window_;
    TAdvPageControl* pages_;
    std::function<bool()> closing_;
    // The last box, grid or tab rows the focus was in (never a button, never the resting area).
    QPointer<QWidget> lastPlace_;
    // The place the resting focus goes to once it is enabled and shown.
    QPointer<QWidget> waitFor_;
    // The button the technician put the focus on, while it has it: it keeps it when the window is
    // active again.
    QPointer<QWidget> chosenButton_;
};
