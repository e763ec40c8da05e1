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

QString captionOf(const QWidget* box)
{
    if (!box)
        return {};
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
    return wordsOfName(box->objectName());
}

QString placeOf(const QWidget* box)
{
    if (!box)
        return {};
    QStringList places;
    QString page;
    for (const QWidget* w = box->parentWidget(); w && !w->isWindow(); w = w->parentWidget()) {
        if (const QVariant named = w->property(kPageProperty); named.isValid()) {
            page = plainCaption(named.toString());
            break;
        }
        if (w->inherits("TPageFrame"))
            break;
        if (const QTabWidget* tabs = tabsShowing(w)) {
            places.prepend(plainCaption(tabs->tabText(tabs->indexOf(const_cast<QWidget*>(w)))));
        } else {
            const QVariant named = w->property(kPlaceProperty);
            if (named.isValid() && !named.toString().isEmpty())
                places.prepend(named.toString());
        }
    }
    places.removeAll(QString());
    // The point names itself whole (stream, run and field): a label beside the box may name
    // another field of the row, and a tab only repeats what the name says.
    const auto* control = dynamic_cast<const DbControl*>(box);
    const QString point = control ? control->PointName() : QString();
    const QString caption = point.isEmpty() ? captionOf(box) : point;
    QString place = point.isEmpty() ? places.join(QStringLiteral(", ")) : QString();
    if (!caption.isEmpty())
        place = place.isEmpty() ? caption : place + ": " + caption;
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
