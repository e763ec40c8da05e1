#pragma once

#include <QTimer>
#include <QWidget>

// The Wait window's animated icon: an hourglass whose sand runs down and which then turns over,
// again and again while it is shown. It animates only while visible, so a hidden Wait window
// costs nothing.
class AniIcon : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFrameMs = 100;
    // Frames of sand running, then frames of the glass turning over.
    static constexpr int kRunFrames = 12;
    static constexpr int kTurnFrames = 3;
    static constexpr int kFrameCount = kRunFrames + kTurnFrames;

    explicit AniIcon(QWidget* parent = nullptr);

    int Frame() const { return frame_; }
    bool Animating() const { return timer_.isActive(); }
    // The next picture (the timer's tick).
    void Advance();

    QSize sizeHint() const override { return {24, 32}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer timer_;
    int frame_ = 0;
};
