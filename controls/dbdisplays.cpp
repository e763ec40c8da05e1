/*
 * Implements the display controls: each constructor pairs its Qt widget with a DbControl bound to
 * itself, and the panel paints its own caption. The lamp image picks its on or off picture by
 * state. On its first value it keeps the picture it showed before, and ForgetValue shows that
 * picture again.
 */
#include "dbdisplays.h"

#include <QPainter>

TQLabel::TQLabel(QWidget* parent) : QLabel(parent), DbControl(this) {}

TQGroupBox::TQGroupBox(QWidget* parent) : QGroupBox(parent), DbControl(this) {}

TQPanel::TQPanel(QWidget* parent) : QFrame(parent), DbControl(this)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
}

void TQPanel::setCaption(const QString& caption)
{
    caption_ = caption;
    // The caption is painted in paintEvent, so a new caption only appears after the repaint that
    // update schedules.
    update();
}

void TQPanel::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    // An empty caption leaves only the frame, with no text pass.
    if (caption_.isEmpty())
        return;
    QPainter painter(this);
    painter.drawText(contentsRect(), Qt::AlignCenter, caption_);
}

TQButton::TQButton(QWidget* parent) : QPushButton(parent), DbControl(this) {}

TQBitBtn::TQBitBtn(QWidget* parent) : TQButton(parent) {}

void TQBitBtn::setGlyph(const QPixmap& glyph)
{
    glyph_ = glyph;
    setIcon(QIcon(glyph));
}

TQImage::TQImage(QWidget* parent) : QLabel(parent), DbControl(this) {}

void TQImage::setPictureOn(const QPixmap& picture)
{
    pictureOn_ = picture;
    ShowPicture();
}

void TQImage::setPictureOff(const QPixmap& picture)
{
    pictureOff_ = picture;
    ShowPicture();
}

void TQImage::ShowValue(const QString& value)
{
    // Only the first value records the picture; later values leave the first one kept.
    if (!neverRead_)
        neverRead_ = pixmap();
    state_ = IsTrueValue(value) ? 1 : 0;
    ShowPicture();
}

void TQImage::ForgetValue()
{
    state_ = 0;
    if (!neverRead_)
        return;
    // A null kept picture means the lamp showed nothing before its first value, so it is cleared
    // rather than given an empty pixmap.
    if (neverRead_->isNull())
        clear();
    else
        setPixmap(*neverRead_);
}

void TQImage::ShowPicture()
{
    const QPixmap& picture = state_ ? pictureOn_ : pictureOff_;
    // With no picture for the current state, the pixmap stays as it is, so one set by the page's
    // handler is kept.
    if (!picture.isNull())
        setPixmap(picture);
}
