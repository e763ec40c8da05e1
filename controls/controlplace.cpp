#include "controlplace.h"

#include "dbcontrol.h"

#include <QAbstractButton>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>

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

// Whether another box of the same place shows the caption: the caption alone would not say which.
bool captionShared(const QWidget* box, const QWidget* holder, const QString& caption)
{
    if (!holder)
        return false;
    for (const QWidget* other : holder->findChildren<QWidget*>()) {
        const auto* control = dynamic_cast<const DbControl*>(other);
        if (other == box || !control || !control->IsAttached() || other->isHidden())
            continue;
        QString ignored;
        const QWidget* itsHolder = nullptr;
        placesOf(other, &ignored, &itsHolder);
        if (itsHolder == holder && shownCaption(other) == caption)
            return true;
    }
    return false;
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
    // The box by its caption on the screen. Where the register map names its point otherwise and
    // the caption alone would not say which box it is (another box of the place shows it too),
    // the point's name follows it; a box on one bit of a mask by the point its write sends.
    const auto* control = dynamic_cast<const DbControl*>(box);
    const QString point = control ? control->PointName() : QString();
    const QString field = point.isEmpty() ? QString() : fieldOf(point, places);
    QString caption = field.isEmpty() ? captionOf(box) : watchesABit(box) ? QString() : shownCaption(box);
    // A bare number names a row ("1" of the relays), not what the box holds in it.
    static const QRegularExpression number(QStringLiteral("^\\d+$"));
    if (caption.isEmpty())
        caption = field;
    else if (!field.isEmpty() && caption != field &&
             (number.match(caption).hasMatch() || captionShared(box, holder, caption)))
        caption += QStringLiteral(" (%1)").arg(field);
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
