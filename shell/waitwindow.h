#pragma once

#include <QDialog>

class AniIcon;
class QProgressBar;

// The busy window long commands show (not modal): an animation while the unit is read, or a
// progress bar for transfers.
class TWait : public QDialog {
    Q_OBJECT
public:
    explicit TWait(QWidget* parent = nullptr);

    // The one Wait window of the program, made on first use.
    static TWait* Instance();
    static void ReleaseInstance();

    // While a message box is up the window stays back: a show then only marks it to come back
    // once the box has closed.
    void setVisible(bool visible) override;

    void ShowAnimated();
    void ShowProgress(int maximum);
    AniIcon* AniIcon1() const { return aniIcon_; }
    QProgressBar* Progress() const { return progress_; }

private:
    AniIcon* aniIcon_;
    QProgressBar* progress_;
};
