#pragma once

#include "lamps.h"

#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPixmap>
#include <QString>

// A poll delivers every value of a page again every two seconds, mostly unchanged. Setting an
// unchanged text, colour or picture still repaints the control, so the pages set only what
// changed.
namespace quiet {

inline void setText(QLineEdit* edit, const QString& text)
{
    if (edit->text() != text)
        edit->setText(text);
}

inline void setText(QLabel* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
}

inline void setBase(QLineEdit* edit, const QColor& colour)
{
    if (edit->palette().color(QPalette::Base) == colour)
        return;
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, colour);
    edit->setPalette(palette);
}

// Shows a lamp picture. The picture shown is compared, not a record of what was set: a lamp
// that went back to its never-read picture off line shows the unit's again at the first poll.
inline void setLamp(QLabel* lamp, const QPixmap& picture)
{
    if (lamp->pixmap().cacheKey() != picture.cacheKey())
        lamp->setPixmap(picture);
}

// Shows entry index of the 16 by 16 lamp list ("imlAlarms").
inline void setAlarmLamp(QLabel* lamp, int index)
{
    setLamp(lamp, lamps::alarm(index));
}

// Shows entry index of the 32 by 32 lamp list ("imlSysAlarm").
inline void setSystemLamp(QLabel* lamp, int index)
{
    setLamp(lamp, lamps::system(index));
}

}  // namespace quiet
