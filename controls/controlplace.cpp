#include "controlplace.h"

#include "dbcontrol.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace controlplace {

QString plainCaption(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    text = text.trimmed();
    while (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text.trimmed();
}

namespace {

// "ledSampleDelay" gives "Sample Delay", "edHours" "Hours".
QString wordsOfName(const QString& name)
{
    QString rest = name;
    rest.remove(QRegularExpression(QStringLiteral("^[a-z]+(?=[A-Z])")));
    rest.replace(QRegularExpression(QStringLiteral("([a-z0-9])([A-Z])")), QStringLiteral("\\1 \\2"));
    return rest;
}

QString buddyCaption(const QWidget* box)
{
    const QWidget* parent = box->parentWidget();
    if (!parent)
        return {};
    // A labelled edit's own label, left empty, names nothing: a label beside it may.
    for (const QLabel* label : parent->findChildren<QLabel*>()) {
        const QWidget* buddy = label->buddy();
        if (buddy && (buddy == box || buddy == box->focusProxy() || box->isAncestorOf(buddy)))
            if (QString caption = plainCaption(label->text()); !caption.isEmpty())
                return caption;
    }
    return {};
}

// The tab widget that shows this widget as one of its pages, if any.
QTabWidget* tabsShowing(const QWidget* widget)
{
    auto* stack = qobject_cast<QStackedWidget*>(widget->parentWidget());
    return stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
}

}  // namespace

namespace {

// The caption the screen shows for the box: its label, a label naming it, its text, or the name
// given to it for the technician's tools; empty when none.
QString shownCaption(const QWidget* box)
{
    const QVariant label = box->property("LabelCaption");
    if (label.isValid() && !plainCaption(label.toString()).isEmpty())
        return plainCaption(label.toString());
    if (QString buddy = buddyCaption(box); !buddy.isEmpty())
        return buddy;
    if (const auto* button = qobject_cast<const QAbstractButton*>(box);
        button && !plainCaption(button->text()).isEmpty())
        return plainCaption(button->text());
    if (!box->accessibleName().trimmed().isEmpty())
        return plainCaption(box->accessibleName());
    return {};
}

}  // namespace

QString captionOf(const QWidget* box)
{
    if (!box)
        return {};
    const QString shown = shownCaption(box);
    return shown.isEmpty() ? wordsOfName(box->objectName()) : shown;
}

namespace {

// The captions of the tabs and named frames that hold the widget, outermost first, up to its page;
// *page: the page's own caption (empty when it names none); *holder: the innermost of them (the
// page itself when none).
QStringList placesOf(const QWidget* widget, QString* page, const QWidget** holder)
{
    QStringList places;
    *holder = nullptr;
    const QWidget* top = nullptr;
    for (const QWidget* w = widget->parentWidget(); w && !w->isWindow(); w = w->parentWidget()) {
        top = w;
        if (const QVariant named = w->property(kPageProperty); named.isValid()) {
            *page = plainCaption(named.toString());
            break;
        }
        if (w->inherits("TPageFrame"))
            break;
        QString place;
        if (const QTabWidget* tabs = tabsShowing(w))
            place = plainCaption(tabs->tabText(tabs->indexOf(const_cast<QWidget*>(w))));
        else if (const QVariant named = w->property(kPlaceProperty); named.isValid())
            place = named.toString();
        if (place.isEmpty())
            continue;
        places.prepend(place);
        if (!*holder)
            *holder = w;
    }
    if (!*holder)
        *holder = top;
    return places;
}

// A box on one bit of a mask point: its caption names the bit ("3"), not the point its write sends.
bool watchesABit(const QWidget* box)
{
    const QVariant bit = box->property("WatchBitNumber");
    return bit.isValid() && bit.toInt() != dbctl::bnNone;
}

// The other boxes of the same place that show the caption: the caption alone would not say which.
std::vector<const QWidget*> sharersOf(const QWidget* box, const QWidget* holder, const QString& caption)
{
    std::vector<const QWidget*> sharers;
    if (!holder)
        return sharers;
    for (const QWidget* other : holder->findChildren<QWidget*>()) {
        const auto* control = dynamic_cast<const DbControl*>(other);
        if (other == box || !control || !control->IsAttached() || other->isHidden())
            continue;
        QString ignored;
        const QWidget* itsHolder = nullptr;
        placesOf(other, &ignored, &itsHolder);
        if (itsHolder == holder && shownCaption(other) == caption)
            sharers.push_back(other);
    }
    return sharers;
}

// The titles of the group boxes that hold the widget below its place, outermost first.
QStringList groupsOf(const QWidget* widget, const QWidget* holder)
{
    QStringList titles;
    for (const QWidget* w = widget->parentWidget(); w && w != holder && !w->isWindow(); w = w->parentWidget())
        if (const auto* group = qobject_cast<const QGroupBox*>(w))
            if (const QString title = plainCaption(group->title()); !title.isEmpty())
                titles.prepend(title);
    return titles;
}

// The title of the group box that holds the box on one bit of a mask with the mask's other boxes
// and nothing else of the unit's (a "Run Selector"); empty when there is none.
QString maskGroupOf(const QWidget* box, const QWidget* holder)
{
    const auto* control = dynamic_cast<const DbControl*>(box);
    for (const QWidget* w = box->parentWidget(); w && w != holder && !w->isWindow(); w = w->parentWidget()) {
        const auto* group = qobject_cast<const QGroupBox*>(w);
        if (!group)
            continue;
        for (const QWidget* other : group->findChildren<QWidget*>()) {
            const auto* itsControl = dynamic_cast<const DbControl*>(other);
            if (itsControl && itsControl->IsAttached() && itsControl->DbId() != control->DbId())
                return {};
        }
        return plainCaption(group->title());
    }
    return {};
}

// Whether the layout holds the widget, in it or in a layout within it.
bool layoutHolds(const QLayout* layout, const QWidget* widget)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == widget || (item->layout() && layoutHolds(item->layout(), widget)))
            return true;
    }
    return false;
}

// A head's words: a label's (the name given to it for a text broken over lines), or those of the
// first label of a cell made of several widgets.
QString headText(const QWidget* widget)
{
    if (!widget || dynamic_cast<const DbControl*>(widget))
        return {};
    const auto* label = qobject_cast<const QLabel*>(widget);
    if (!label)
        label = widget->findChild<QLabel*>();
    if (!label || label->buddy())
        return {};
    const QString text = label->accessibleName().trimmed().isEmpty() ? label->text() : label->accessibleName();
    return plainCaption(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
}

// What a grid shows around the box: the head of its column (the topmost label above it) and the
// caption that opens its row (when the box is not that caption itself).
struct GridPlace {
    QString head;
    QString row;
};

GridPlace gridPlaceOf(const QWidget* box, const QWidget* holder)
{
    for (const QWidget* w = box; w && w != holder && !w->isWindow(); w = w->parentWidget()) {
        const QWidget* parent = w->parentWidget();
        if (!parent || !parent->layout())
            continue;
        // The grid that holds it, directly or in a layout of one of its cells.
        std::vector<const QLayout*> layouts = {parent->layout()};
        for (std::size_t k = 0; k < layouts.size(); ++k) {
            const QLayout* layout = layouts[k];
            if (const auto* grid = qobject_cast<const QGridLayout*>(layout)) {
                for (int i = 0; i < grid->count(); ++i) {
                    QLayoutItem* item = grid->itemAt(i);
                    if (item->widget() != w && !(item->layout() && layoutHolds(item->layout(), w)))
                        continue;
                    int row = 0;
                    int column = 0;
                    int rows = 0;
                    int columns = 0;
                    grid->getItemPosition(i, &row, &column, &rows, &columns);
                    GridPlace place;
                    for (int r = 0; r < row && place.head.isEmpty(); ++r)
                        if (const QLayoutItem* above = grid->itemAtPosition(r, column))
                            place.head = headText(above->widget());
                    if (column > 0)
                        if (const QLayoutItem* first = grid->itemAtPosition(row, 0); first && first->widget())
                            place.row = shownCaption(first->widget());
                    return place;
                }
            }
            for (int i = 0; i < layout->count(); ++i)
                if (const QLayout* inner = layout->itemAt(i)->layout())
                    layouts.push_back(inner);
        }
    }
    return {};
}

// The point's name in the register map without what the places before it say already: "Stream 2:
// H2S: Scheduled Hour" in "Stream 2", "H2S" is "Scheduled Hour".
QString fieldOf(const QString& point, const QStringList& places)
{
    QStringList parts = point.split(QStringLiteral(": "));
    for (const QString& place : places) {
        if (parts.size() < 2 || parts.front() != place)
            break;
        parts.removeFirst();
    }
    return parts.join(QStringLiteral(": "));
}

}  // namespace

QString placeOf(const QWidget* box)
{
    if (!box)
        return {};
    QString page;
    const QWidget* holder = nullptr;
    QStringList places = placesOf(box, &page, &holder);
    places.removeAll(QString());
    // The box by what the screen shows of it: its caption, and where that alone would not say
    // which box it is (another box of the place shows it too, or it only numbers a row), the group
    // that holds it or the head of its column; the register map's name of its point only where
    // the screen tells two boxes apart by nothing. A box on one bit of a mask is named by the
    // mask, whose whole its write sends.
    const auto* control = dynamic_cast<const DbControl*>(box);
    const QString point = control ? control->PointName() : QString();
    const QString field = point.isEmpty() ? QString() : fieldOf(point, places);
    QString caption = field.isEmpty() ? captionOf(box) : watchesABit(box) ? QString() : shownCaption(box);
    static const QRegularExpression number(QStringLiteral("^\\d+$"));
    if (caption.isEmpty() && !field.isEmpty() && watchesABit(box)) {
        // The mask as the screen shows it: the group of its boxes, else its row's caption and
        // its column's head.
        if (const QString group = maskGroupOf(box, holder); !group.isEmpty()) {
            QStringList groups = groupsOf(box, holder);
            groups.removeLast();
            places << groups;
            caption = group;
        } else {
            const GridPlace grid = gridPlaceOf(box, holder);
            caption =
                grid.head.isEmpty() || grid.row.isEmpty() ? field : grid.row + QStringLiteral(" (%1)").arg(grid.head);
        }
    } else if (caption.isEmpty() && !field.isEmpty()) {
        // A box with no caption of its own, in a grid: its column's head, then its row's caption.
        const GridPlace grid = gridPlaceOf(box, holder);
        if (grid.head.isEmpty() || grid.row.isEmpty()) {
            caption = field;
        } else {
            places << groupsOf(box, holder);
            caption = grid.head + QStringLiteral(" (%1)").arg(grid.row);
        }
    } else if (caption.isEmpty()) {
        caption = field;
    } else if (!field.isEmpty() && caption != field && number.match(caption).hasMatch()) {
        // A bare number names a row ("1" of the relays): the column's head says what the box holds.
        const QString head = gridPlaceOf(box, holder).head;
        if (head.isEmpty()) {
            caption += QStringLiteral(" (%1)").arg(field);
        } else {
            places << groupsOf(box, holder);
            caption = head + QStringLiteral(" (%1)").arg(caption);
        }
    } else if (!field.isEmpty() && caption != field) {
        const std::vector<const QWidget*> sharers = sharersOf(box, holder, caption);
        if (!sharers.empty()) {
            const QStringList groups = groupsOf(box, holder);
            const QString head = gridPlaceOf(box, holder).head;
            const bool groupsTell = std::all_of(sharers.begin(), sharers.end(), [&](const QWidget* other) {
                return groupsOf(other, holder) != groups;
            });
            const bool headsTell = std::all_of(sharers.begin(), sharers.end(), [&](const QWidget* other) {
                return gridPlaceOf(other, holder).head != head;
            });
            if (groupsTell)
                places << groups;
            else if (!headsTell)
                caption += QStringLiteral(" (%1)").arg(field);
            else if (!head.isEmpty())
                caption += QStringLiteral(" (%1)").arg(head);
        }
    }
    // A caption that names its place already ("Discrete Input 1 Name" in "Discrete Input 1")
    // stands for both.
    if (!places.isEmpty() && caption.startsWith(places.last() + QLatin1Char(' ')))
        places.removeLast();
    if (!caption.isEmpty())
        places << caption;
    const QString place = places.join(QStringLiteral(": "));
    if (page.isEmpty())
        return place;
    return place.isEmpty() ? page : page + ": " + place;
}

QString placedText(const QWidget* box, const QString& text)
{
    const QString place = placeOf(box);
    return place.isEmpty() ? text : place + ": " + text;
}

namespace {

constexpr int kFocusWatchMs = 50;

// Puts the focus in a disabled box once it is enabled again (if it is still in view), looking now
// and then: a filter installed on the box while a message box about it runs would be handed the
// event the box is handling once more.
void focusWhenEnabled(QWidget* box)
{
    static constexpr char kWatchName[] = "FocusWhenEnabled";
    for (QTimer* earlier : box->findChildren<QTimer*>(kWatchName, Qt::FindDirectChildrenOnly)) {
        earlier->stop();
        earlier->deleteLater();
    }
    auto* watch = new QTimer(box);
    watch->setObjectName(kWatchName);
    watch->setInterval(kFocusWatchMs);
    QObject::connect(watch, &QTimer::timeout, box, [box, watch] {
        if (!box->isEnabled())
            return;
        watch->stop();
        watch->deleteLater();
        if (box->isVisible())
            box->setFocus(Qt::OtherFocusReason);
    });
    watch->start();
}

}  // namespace

void reveal(QWidget* box)
{
    if (!box)
        return;
    // Outermost first, so that each tab shown is inside a tab already current.
    QList<QWidget*> chain;
    for (QWidget* w = box; w && !w->isWindow(); w = w->parentWidget())
        chain.prepend(w);
    for (QWidget* w : chain)
        if (QTabWidget* tabs = tabsShowing(w))
            tabs->setCurrentWidget(w);
    for (QWidget* w = box->parentWidget(); w && !w->isWindow(); w = w->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(w))
            scroll->ensureWidgetVisible(box);
    box->setFocus(Qt::OtherFocusReason);
    // A write disables the pages while it runs, and a disabled box takes no focus. The message
    // that names the box runs the event loop while the write still runs, so the focus waits for
    // the box to be enabled again.
    if (!box->isEnabled())
        focusWhenEnabled(box);
    QTimer::singleShot(0, box, [box] { box->setFocus(Qt::OtherFocusReason); });
}

}  // namespace controlplace
