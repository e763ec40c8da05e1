#include "aniicon.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {

// The glass in a 24 x 32 box centred on the origin: two bulbs meeting at a narrow neck.
QPainterPath glassOutline()
{
    QPainterPath path;
    path.moveTo(-9, -13);
    path.lineTo(9, -13);
    path.cubicTo(9, -5, 2, -3, 1.5, 0);
    path.cubicTo(2, 3, 9, 5, 9, 13);
    path.lineTo(-9, 13);
    path.cubicTo(-9, 5, -2, 3, -1.5, 0);
    path.cubicTo(-2, -3, -9, -5, -9, -13);
    path.closeSubpath();
    return path;
}

// The sand left in the upper bulb and gathered in the lower one, as fractions of the whole.
void drawSand(QPainter& painter, const QPainterPath& glass, double ran, bool falling)
{
    const QColor sand(214, 162, 62);
    painter.save();
    painter.setClipPath(glass);
    painter.setPen(Qt::NoPen);
    painter.setBrush(sand);
    // Upper bulb: what is left lies at the neck, its surface sinking.
    const double upper = 12 * (1 - ran);
    if (upper > 0.2)
        painter.drawRect(QRectF(-10, -upper, 20, upper));
    // Lower bulb: a heap rising from the floor.
    const double lower = 11 * ran;
    if (lower > 0.2) {
        QPainterPath heap;
        heap.moveTo(-10, 13);
        heap.lineTo(-10, 13 - lower * 0.7);
        heap.quadTo(0, 13 - lower * 1.3, 10, 13 - lower * 0.7);
        heap.lineTo(10, 13);
        heap.closeSubpath();
        painter.drawPath(heap);
    }
    if (falling)
        painter.drawRect(QRectF(-0.6, 0, 1.2, 13 - lower));
    painter.restore();
}

}  // namespace

AniIcon::AniIcon(QWidget* parent) : QWidget(parent)
{
    setFixedSize(sizeHint());
    timer_.setInterval(kFrameMs);
    connect(&timer_, &QTimer::timeout, this, &AniIcon::Advance);
}

void AniIcon::Advance()
{
    frame_ = (frame_ + 1) % kFrameCount;
    update();
}

void AniIcon::showEvent(QShowEvent* event)
{
    timer_.start();
    QWidget::showEvent(event);
}

void AniIcon::hideEvent(QHideEvent* event)
{
    timer_.stop();
    QWidget::hideEvent(event);
}

void AniIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    painter.scale(width() / 24.0, height() / 32.0);

    const bool turning = frame_ >= kRunFrames;
    if (turning) {
        // Turned, the glass (caps included, 22 x 32) is shrunk to stay within the icon's box.
        const double angle = 180.0 * (frame_ - kRunFrames + 1) / (kTurnFrames + 1);
        const double c = std::abs(std::cos(qDegreesToRadians(angle)));
        const double s = std::abs(std::sin(qDegreesToRadians(angle)));
        const double fit = std::min(24 / (22 * c + 32 * s), 32 / (22 * s + 32 * c));
        painter.scale(fit, fit);
        painter.rotate(angle);
    }
    const QPainterPath glass = glassOutline();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(225, 238, 248, 200));
    painter.drawPath(glass);
    drawSand(painter, glass, turning ? 1.0 : static_cast<double>(frame_) / kRunFrames, !turning && frame_ > 0);
    painter.setPen(QPen(QColor(70, 90, 110), 1.2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(glass);
    // The wooden caps.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(120, 78, 40));
    painter.drawRoundedRect(QRectF(-11, -16, 22, 3), 1, 1);
    painter.drawRoundedRect(QRectF(-11, 13, 22, 3), 1, 1);
}
