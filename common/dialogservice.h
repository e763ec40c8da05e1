#pragma once

#include <QEvent>
#include <QMessageBox>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class QDialog;
class QWidget;

// Every message box, file dialog and prompt goes through here, so that tests can answer them
// without a modal window and read the exact caption and text shown.
class DialogService : public QObject {
public:
    enum class Kind { Message, OpenFile, SaveFile, Input, Dialog };

    // Returns the button pressed.
    virtual QMessageBox::StandardButton message(QMessageBox::Icon icon, const QString& caption, const QString& text,
                                                QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton defaultButton) = 0;
    // Empty when cancelled.
    virtual QString openFileName(const QString& caption, const QString& dir, const QString& filter) = 0;
    // The name as typed, without a question about an existing file: saves go through
    // chooseSaveFile, which asks. A dir naming a file opens the dialog with that file chosen.
    virtual QString saveFileName(const QString& caption, const QString& dir, const QString& filter) = 0;
    // False when cancelled; value holds the text on entry and on return.
    virtual bool inputText(const QString& caption, const QString& prompt, QString& value, bool password) = 0;
    // Runs a ready-made standard dialog (print, colour) modally; returns its result
    // (QDialog::Accepted or Rejected).
    virtual int execDialog(QDialog& dialog) = 0;

    // The service every module shares; a Qt one is made on first use when none was installed.
    static DialogService* instance();
    // Installs a service for the process (the caller keeps ownership); null restores the default.
    static void install(DialogService* service);

    // Once the main window has gone nobody is there to answer: from then on every box takes its
    // cancelling answer (Cancel, else No, else its default) and every save dialog is cancelled,
    // without being shown. Shared by every module of the process.
    static void setSilenced(bool silenced);
    static bool silenced();

    // What the user answers when a save would replace files.
    enum class Replace { Yes, Again, Cancel };  // Again: back to the save dialog

    // A save dialog and what its answer would replace. The dialog itself never asks about an
    // existing file (saveFileName): the question is asked here, once, about the files the save
    // would really write, which a name typed without its extension does not name.
    struct SaveChoice {
        QString caption;
        QString dir;
        QString filter;
        // Added to a name typed without one ("pdf"); empty: the name is taken as typed.
        QString extension;
        // The existing files a save under the chosen name (its extension added) replaces;
        // unset: that name, when it exists.
        std::function<QStringList(const QString& name)> replaced;
        // Asked when there are any; unset: the dialog's own question ("<file> already exists.
        // Do you want to replace it?", No by default), whose No goes back to the dialog.
        std::function<Replace(const QStringList& existing)> replace;
    };
    // The chosen name, its extension added; empty when cancelled.
    static QString chooseSaveFile(const SaveChoice& choice);
    // A save dialog with a default extension, added to a name typed without one, asking before
    // anything is replaced as the dialog would.
    static QString saveFileNameWithExtension(const QString& caption, const QString& dir, const QString& filter,
                                             const QString& extension);
    // A plain box with an OK button and the application's title as caption.
    static void showMessage(const QString& text);
    // A warning box ("Warning") with its OK button.
    static void warn(const QString& text);
    static QMessageBox::StandardButton ask(QMessageBox::Icon icon, const QString& caption, const QString& text,
                                           QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    // ask, with the box's top left corner at a point of the screen (global coordinates).
    static QMessageBox::StandardButton askAt(const QPoint& topLeft, QMessageBox::Icon icon, const QString& caption,
                                             const QString& text, QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

    // ask, with the buttons' own words in place of the standard ones (Yes shown as "Stop now"),
    // where a question offers more than yes and no. The answer is still the standard button.
    using ButtonTexts = std::map<QMessageBox::StandardButton, QString>;
    static QMessageBox::StandardButton askWithTexts(QMessageBox::Icon icon, const QString& caption, const QString& text,
                                                    QMessageBox::StandardButtons buttons, const ButtonTexts& texts,
                                                    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

    // Held while a box, file dialog, prompt or modal dialog is up: nothing stays on top of it. The
    // windows that stay on top of the others (the Wait window, the splash) step back (are hidden)
    // when the first box comes up, and come back when the last has closed, unless their work
    // ended meanwhile. Then the main form is sent kBoxesClosed, so that what it showed while the
    // box was up is read after it. Every module's boxes share the count (a property of qApp).
    class BoxUp {
    public:
        BoxUp();
        ~BoxUp();
        BoxUp(const BoxUp&) = delete;
        BoxUp& operator=(const BoxUp&) = delete;
    };
    static constexpr QEvent::Type kBoxesClosed = static_cast<QEvent::Type>(QEvent::User + 0x0B0C);
    // How many boxes are up now.
    static int boxesUp();
    // Marks a window that steps back while a box is up (one that stays on top of the others).
    static void stepsBackForBoxes(QWidget* window);
    // For a window that stays on top, from its setVisible: while a box is up a show only marks it
    // to come back after the box (true: the call is taken, nothing to do), and a hide takes that
    // mark away (its work ended). False: go on as usual.
    static bool keptBack(QWidget* window, bool visible);
    // The window a box is shown over: the active one, unless it stepped back (the main form then).
    static QWidget* boxParent();
    // The windows (by objectName) shown now that stay on top of the others, but for the one a box
    // would be shown over.
    static QStringList windowsOnTop();

protected:
    // Where the box now being shown was asked to appear, once: a box it shows in turn is placed
    // as usual. Unset: where the window system puts it.
    std::optional<QPoint> takePlacement() { return std::exchange(placement_, std::nullopt); }
    // The words of the box now being shown, once (askWithTexts).
    ButtonTexts takeButtonTexts() { return std::exchange(buttonTexts_, {}); }

private:
    std::optional<QPoint> placement_;
    ButtonTexts buttonTexts_;
};

class QtDialogService : public DialogService {
public:
    QMessageBox::StandardButton message(QMessageBox::Icon icon, const QString& caption, const QString& text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) override;
    QString openFileName(const QString& caption, const QString& dir, const QString& filter) override;
    QString saveFileName(const QString& caption, const QString& dir, const QString& filter) override;
    bool inputText(const QString& caption, const QString& prompt, QString& value, bool password) override;
    int execDialog(QDialog& dialog) override;
};

// Answers from a script and records what was shown. Without a scripted answer a message box
// takes its default button (or OK, or the first button), and other dialogs are cancelled.
class ScriptedDialogService : public DialogService {
public:
    // Answers a standard dialog in place of the user: sets its choices and returns its result.
    using DialogAnswer = std::function<int(QDialog& dialog)>;

    struct Shown {
        Kind kind;
        QString caption;
        QString text;
        QMessageBox::StandardButtons buttons;
        // A message box's top left corner on the screen, when it was placed there.
        std::optional<QPoint> at;
        // The windows (by objectName) shown on top of the others while it was up: none, when
        // every such window stepped back.
        QStringList onTop;
    };

    QMessageBox::StandardButton message(QMessageBox::Icon icon, const QString& caption, const QString& text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) override;
    QString openFileName(const QString& caption, const QString& dir, const QString& filter) override;
    QString saveFileName(const QString& caption, const QString& dir, const QString& filter) override;
    bool inputText(const QString& caption, const QString& prompt, QString& value, bool password) override;
    // Records the dialog's title as caption and its objectName as text.
    int execDialog(QDialog& dialog) override;

    void answerButton(QMessageBox::StandardButton button) { buttons_.push_back(button); }
    // An empty text cancels the dialog.
    void answerText(const QString& text) { texts_.push_back(text); }
    void answerDialog(DialogAnswer answer) { dialogs_.push_back(std::move(answer)); }
    // Runs while each message box is up, before it is answered: what a real box's focus and
    // event loop would do meanwhile, or a look at the screen beside it. Empty: nothing.
    void whileShowing(std::function<void(const Shown&)> hook) { whileShowing_ = std::move(hook); }

    const std::vector<Shown>& shown() const { return shown_; }
    // How many boxes of any scripted service came up with a window on top of them: the test entry
    // fails a test during which this grew.
    static int covered();
    QStringList texts() const;
    // The texts of the message boxes alone, without the file and text dialogs.
    QStringList messageTexts() const;
    void clear()
    {
        shown_.clear();
        buttons_.clear();
        texts_.clear();
        dialogs_.clear();
        whileShowing_ = nullptr;
    }

private:
    QString nextText();
    // Records what is shown, with the windows on top of it now.
    void record(Kind kind, const QString& caption, const QString& text, QMessageBox::StandardButtons buttons,
                std::optional<QPoint> at);

    std::vector<Shown> shown_;
    std::deque<QMessageBox::StandardButton> buttons_;
    std::deque<QString> texts_;
    std::deque<DialogAnswer> dialogs_;
    std::function<void(const Shown&)> whileShowing_;
};
