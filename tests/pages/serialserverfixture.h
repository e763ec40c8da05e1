// The main window reaching the emulated unit through a serial server (the pacing proxy), with
// the product's own link settings: the fixture of the serial-server and slow-network tests.
#pragma once

#include "pagefixture.h"

#include "commportspage.h"
#include "dbchoices.h"
#include "factorypage.h"
#include "pacingproxy.h"
#include "portframe.h"
#include "writecommands.h"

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
        proxy = std::make_unique<PacingProxy>(emulator->tcpPort());
        ASSERT_TRUE(proxy->start());
        // The product's own back-off: the line is learnt, not configured.
        testenv::pointLinkAtLoopback(proxy->port(), "5");
        FormMainFixture::SetUp();
        auto poll = std::make_unique<ExpressRead2Command>();
        poll->SetFrameComm(form.get());
        engine()->RegisterCommand("ExpressRead2", std::move(poll));
        WriteConfigCommand::SetPollDelay(10);
        ASSERT_TRUE(unit->setValue(20, 3));
    }
    void TearDown() override
    {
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

    std::unique_ptr<PacingProxy> proxy;
};

}  // namespace serialserver
