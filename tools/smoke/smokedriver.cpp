// Drives the program as a new user does on the first start: waits for the main window, presses
// Logon, chooses "Read Only", checks that the unit's data reached the window, then leaves by Exit
// and confirms. Every step is done through the widgets the user would press; a message box that a
// smooth logon would never show, or a step that does not come within the time allowed, ends the
// process with status 1 and says which step it was.
//
// Loaded by the program's Qt only when QT_QPA_GENERIC_PLUGINS=kvtsmoke and QT_PLUGIN_PATH points
// at this build's plugins folder. KVT_SMOKE_EXPECT names a text that must be shown after the logon
// (the unit's id); KVT_SMOKE_SECONDS bounds the whole run (default 120).
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QGenericPlugin>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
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
        bool ok = false;
        const int seconds = qEnvironmentVariableIntValue("KVT_SMOKE_SECONDS", &ok);
        limitMs_ = ok && seconds > 0 ? seconds * 1000LL : 120000LL;
        clock_.start();
        connect(&tick_, &QTimer::timeout, this, [this] { step(); });
        tick_.start(100);
    }

private:
    enum class Step { MainWindow, Logon, Mode, LoggedOn, Exit };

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
            if (auto* exitButton = main_->findChild<QAbstractButton*>("tbtnExit")) {
                say("pressing Exit");
                press(exitButton);
                step_ = Step::Exit;
            } else {
                fail("no Exit button");
            }
            break;
        }
        case Step::Exit:
            break;
        }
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
        case Step::Exit:
            return "the program to end after Exit";
        }
        return {};
    }

    QTimer tick_;
    QElapsedTimer clock_;
    qint64 limitMs_ = 0;
    QString expect_;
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
