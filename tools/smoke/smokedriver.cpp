// Drives the program as a new user does on the first start: waits for the main window, presses
// Logon, chooses "Read Only", checks that the unit's data reached the window, then leaves by Exit
// and confirms. Every step is done through the widgets the user would press; a message box that a
// smooth logon would never show, or a step that does not come within the time allowed, ends the
// process with status 1 and says which step it was.
//
// Loaded by the program's Qt only when QT_QPA_GENERIC_PLUGINS=kvtsmoke and QT_PLUGIN_PATH points
// at this build's plugins folder. KVT_SMOKE_EXPECT names a text that must be shown after the logon
// (the unit's id); KVT_SMOKE_SECONDS bounds the whole run (default 120). KVT_SMOKE_GRAB names a
// PNG file: before leaving, once the page shown has a value in every box bound to a point and has
// kept them a moment, the main window is saved there as it is drawn (scripts/screenshot).
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QGenericPlugin>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {

void say(const QString& text)
{
    std::fprintf(stderr, "kvt515 smoke: %s\n", qPrintable(text));
    std::fflush(stderr);
}

[[noreturn]] void fail(const QString& text)
{
    say("FAILED: " + text);
    std::_Exit(1);
}

QWidget* shownTopLevel(const char* name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == QLatin1String(name))
            return w;
    return nullptr;
}

QMessageBox* shownMessageBox()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
            return box;
    return nullptr;
}

// A press runs the button's whole handler, modal windows and all, so it is posted: this driver's
// timer keeps ticking inside the handler's own event loops.
void press(QAbstractButton* button)
{
    QTimer::singleShot(0, button, &QAbstractButton::click);
}

// A box the page bound to a point, shown on the page in front.
bool boundToPoint(const QWidget* w)
{
    bool ok = false;
    const int id = w->property("DbId").toInt(&ok);
    return ok && id >= 0 && w->property("UseDatabase").toBool() && w->isVisible();
}

// The value a bound box shows as a text: a labelled edit's Text, a panel's Caption, a line edit's
// or label's text. Boxes that show their value otherwise (lamps, check boxes, choices) show one
// whatever the unit holds, and are not counted.
bool showsText(const QWidget* w, QString* text)
{
    for (const char* name : {"Text", "Caption"}) {
        if (const QVariant value = w->property(name); value.typeId() == QMetaType::QString) {
            *text = value.toString();
            return true;
        }
    }
    if (auto* edit = qobject_cast<const QLineEdit*>(w)) {
        *text = edit->text();
        return true;
    }
    if (auto* label = qobject_cast<const QLabel*>(w); label && !w->property("State").isValid()) {
        *text = label->text();
        return true;
    }
    return false;
}

struct BoundTexts {
    int shown = 0;
    int empty = 0;
};

// The boxes of the page in front that show a point's value as a text, and how many of them still
// show nothing (none once the logon's values reached the page).
BoundTexts boundTexts(QWidget* window)
{
    BoundTexts count;
    QString text;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!boundToPoint(w) || !showsText(w, &text))
            continue;
        ++count.shown;
        if (text.trimmed().isEmpty())
            ++count.empty;
    }
    return count;
}

bool windowShows(QWidget* window, const QString& text)
{
    for (QLineEdit* edit : window->findChildren<QLineEdit*>())
        if (edit->text().contains(text))
            return true;
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label->text().contains(text))
            return true;
    return false;
}

class SmokeDriver : public QObject {
public:
    SmokeDriver()
    {
        expect_ = qEnvironmentVariable("KVT_SMOKE_EXPECT");
        grab_ = qEnvironmentVariable("KVT_SMOKE_GRAB");
        bool ok = false;
        const int seconds = qEnvironmentVariableIntValue("KVT_SMOKE_SECONDS", &ok);
        limitMs_ = ok && seconds > 0 ? seconds * 1000LL : 120000LL;
        clock_.start();
        connect(&tick_, &QTimer::timeout, this, [this] { step(); });
        tick_.start(100);
    }

private:
    enum class Step { MainWindow, Logon, Mode, LoggedOn, Filled, Exit };

    void step()
    {
        if (clock_.elapsed() > limitMs_)
            fail(QStringLiteral("no progress within %1 s, waiting for %2").arg(limitMs_ / 1000).arg(waitingFor()));
        if (QMessageBox* box = shownMessageBox()) {
            if (step_ != Step::Exit)
                fail(QStringLiteral("a message box came: [%1] %2").arg(box->windowTitle(), box->text()));
            QAbstractButton* yes = box->button(QMessageBox::Yes);
            if (!yes)
                fail(QStringLiteral("leaving showed: [%1] %2").arg(box->windowTitle(), box->text()));
            say(QStringLiteral("confirming: %1").arg(box->text().simplified()));
            press(yes);
            return;
        }
        if (step_ != Step::MainWindow && step_ != Step::Exit && !main_)
            fail("the main window went away");
        switch (step_) {
        case Step::MainWindow:
            if ((main_ = shownTopLevel("FormMain"))) {
                say("main window shown");
                step_ = Step::Logon;
            }
            break;
        case Step::Logon:
            if (auto* logon = main_->findChild<QAbstractButton*>("tbtnLogon"); logon && logon->isEnabled()) {
                say("pressing Logon");
                press(logon);
                step_ = Step::Mode;
            }
            break;
        case Step::Mode:
            if (QWidget* mode = shownTopLevel("UpdModeDlg")) {
                if (auto* readOnly = mode->findChild<QAbstractButton*>("btnReadOnly")) {
                    say("the unit was read; choosing Read Only");
                    press(readOnly);
                    step_ = Step::LoggedOn;
                }
            }
            break;
        case Step::LoggedOn: {
            auto* mode = main_->findChild<QLabel*>("ModeDisp");
            if (!mode || mode->text() != QLatin1String("READ ONLY"))
                break;
            if (!expect_.isEmpty() && !windowShows(main_, expect_))
                break;
            say(QStringLiteral("logged on: READ ONLY%1").arg(expect_.isEmpty() ? QString() : ", shows " + expect_));
            if (grab_.isEmpty()) {
                leave();
            } else {
                step_ = Step::Filled;
                filledTicks_ = 0;
            }
            break;
        }
        case Step::Filled:
            // The page is drawn as the technician sees it once the logon's values are in every box
            // and nothing has emptied one for a second (a first poll may still be under way).
            if (const BoundTexts texts = boundTexts(main_);
                shownTopLevel("Wait") || texts.shown == 0 || texts.empty > 0) {
                filledTicks_ = 0;
                break;
            }
            if (++filledTicks_ < kFilledTicks)
                break;
            saveGrab();
            leave();
            break;
        case Step::Exit:
            break;
        }
    }

    void leave()
    {
        if (auto* exitButton = main_->findChild<QAbstractButton*>("tbtnExit")) {
            say("pressing Exit");
            press(exitButton);
            step_ = Step::Exit;
        } else {
            fail("no Exit button");
        }
    }

    void saveGrab()
    {
        const QPixmap picture = main_->grab();
        if (!picture.save(grab_, "PNG"))
            fail(QStringLiteral("the picture could not be saved to %1").arg(grab_));
        say(QStringLiteral("saved the main window (%1 x %2, %3 values shown) to %4")
                .arg(picture.width())
                .arg(picture.height())
                .arg(boundTexts(main_).shown)
                .arg(grab_));
    }

    QString waitingFor() const
    {
        switch (step_) {
        case Step::MainWindow:
            return "the main window";
        case Step::Logon:
            return "an enabled Logon button";
        case Step::Mode:
            return "the mode window after the logon read";
        case Step::LoggedOn:
            return "READ ONLY" + (expect_.isEmpty() ? QString() : " and " + expect_ + " shown");
        case Step::Filled: {
            const BoundTexts texts = main_ ? boundTexts(main_) : BoundTexts{};
            return QStringLiteral("a value in every box of the page shown (%1 of %2 empty)")
                .arg(texts.empty)
                .arg(texts.shown);
        }
        case Step::Exit:
            return "the program to end after Exit";
        }
        return {};
    }

    QTimer tick_;
    QElapsedTimer clock_;
    qint64 limitMs_ = 0;
    QString expect_;
    QString grab_;
    static constexpr int kFilledTicks = 10;
    int filledTicks_ = 0;
    Step step_ = Step::MainWindow;
    QPointer<QWidget> main_;
};

}  // namespace

class SmokePlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "smokedriver.json")
public:
    QObject* create(const QString&, const QString&) override { return new SmokeDriver; }
};

#include "smokedriver.moc"
