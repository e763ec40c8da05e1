// The main window reaching the emulated unit through a serial server (the pacing proxy), with
// the product's own link settings: the fixture of the serial-server and slow-network tests.
#pragma once

#include "pagefixture.h"

#include "commportspage.h"
#include "dbchoices.h"
#include "factorypage.h"
#include "pacedlink.h"
#include "pacingproxy.h"
#include "portframe.h"
#include "writecommands.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <iostream>
#include <memory>

namespace serialserver {

constexpr int kWriteEntry = 0x04;
constexpr int kWriteSequencer = 0x3E;

class SerialServer : public PageWithUnit {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(startUnitOnLoopback(emulator, unit));
        // The serial server's line never pauses inside a frame; a thread of this busy test
        // process that is held up must not look like one that did.
        emulator->setInterFrameGapMs(1000);
        if (simulated) {
            proxy = std::make_unique<PacedLink>(std::make_unique<SimLine>(*unit));
            // The product's own back-off: the line is learnt, not configured.
            testenv::pointLinkAtLoopback(emulator->tcpPort(), "5");
        } else {
            auto real = std::make_unique<PacingProxy>(emulator->tcpPort());
            ASSERT_TRUE(real->start());
            testenv::pointLinkAtLoopback(real->port(), "5");
            proxy = std::make_unique<PacedLink>(std::move(real));
        }
        FormMainFixture::SetUp();
        if (simulated) {
            ASSERT_TRUE(proxy->sim().attach());
        }
        auto poll = std::make_unique<ExpressRead2Command>();
        poll->SetFrameComm(form.get());
        engine()->RegisterCommand("ExpressRead2", std::move(poll));
        WriteConfigCommand::SetPollDelay(10);
        ASSERT_TRUE(unit->setValue(20, 3));
        startLinkLog();
    }
    void TearDown() override
    {
        if (proxy)
            proxy->watch(0, nullptr);
        showLinkLogOnFailure();
        WriteConfigCommand::SetPollDelay(WriteConfigCommand::kPollMs);
        PageWithUnit::TearDown();
        proxy.reset();
    }
    void settle()
    {
        waitFor([&] { return !engine()->IsRunning() && engine()->GetQueueCount() == 0; });
    }
    TfraCommPorts* ports() const { return qobject_cast<TfraCommPorts*>(form->Frame(TfraCommPorts::kDecl.tab)); }
    TfraFactory* factory() const { return qobject_cast<TfraFactory*>(form->Frame(TfraFactory::kDecl.tab)); }
    static void choose(TQComboBox* combo, const QString& text)
    {
        const int index = combo->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
    void enterFactory()
    {
        enterTab(TfraCommPorts::kDecl.tab);
        modals.answers = {ScriptedModals::password("wirp")};
        enterTab(TfraFactory::kDecl.tab);
    }
    // The sequencer block through the factory tab's Write, then one settings point through the
    // ports tab's: each reaches the unit once and no box is shown.
    void writeTheSequencerAndAPoint(const QString& parity = "Even", int parityValue = 2)
    {
        enterFactory();
        unit->clearReceived();
        choose(factory()->findChild<TQComboBox*>("cbStreams"), "2-Streams");
        form->tbtnWriteClick();
        settle();
        EXPECT_EQ(unit->receivedCount(kWriteSequencer), 1);
        EXPECT_EQ(unit->value(20).toInt(), 1);
        enterTab(TfraCommPorts::kDecl.tab);
        unit->clearReceived();
        choose(ports()->Port(3)->Parity(), parity);
        form->tbtnWriteClick();
        settle();
        EXPECT_EQ(unit->receivedCount(kWriteEntry), 1);
        EXPECT_EQ(unit->value(318).toInt(), parityValue);
        EXPECT_TRUE(shownTexts().isEmpty()) << shownTexts().join(" | ").toStdString();
    }

    // The link in simulated time, its lateness what is checked; a fixture that checks what only
    // the proxy's sockets show sets it false in its constructor.
    bool simulated = true;
    std::unique_ptr<PacedLink> proxy;

private:
    // The link's log, kept through the test as a technician keeps it in the Communications Setup
    // form, and shown when the test fails: a failure seen only on a loaded machine is read there.
    template <typename T>
    static T* setupChild(const char* name)
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "Comm")
                return w->findChild<T*>(name);
        return nullptr;
    }
    void startLinkLog()
    {
        auto* create = setupChild<QAbstractButton>("ckCreateLog");
        auto* start = setupChild<QAbstractButton>("btnStartStopLog");
        auto* file = setupChild<QLineEdit>("ledLogFileName");
        if (!create || !start || !file || !logFolder_.isValid())
            return;
        if (!create->isChecked())
            create->click();
        file->setText(logFolder_.filePath("link.log"));
        if (start->text() == "Start Logging")
            start->click();
    }
    void showLinkLogOnFailure()
    {
        auto* create = setupChild<QAbstractButton>("ckCreateLog");
        auto* start = setupChild<QAbstractButton>("btnStartStopLog");
        if (!create || !start || start->text() == "Start Logging")
            return;
        start->click();
        if (create->isChecked())
            create->click();
        if (!HasFailure())
            return;
        QFile file(logFolder_.filePath("link.log"));
        if (!file.open(QIODevice::ReadOnly))
            return;
        const QList<QByteArray> lines = file.readAll().split('\n');
        constexpr int kShown = 400;
        std::cerr << "The link's log, its last " << kShown << " lines:\n";
        for (qsizetype i = std::max<qsizetype>(0, lines.size() - kShown); i < lines.size(); ++i)
            std::cerr << lines[i].constData() << '\n';
    }

    QTemporaryDir logFolder_;
};

}  // namespace serialserver
