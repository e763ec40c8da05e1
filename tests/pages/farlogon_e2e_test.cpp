// The program's whole logon, every request of it, behind a serial server whose every answer comes a
// constant time late (a far site), in the simulated line's time: on a clean link no request goes
// twice, whatever the batches' values (all zero ones are alike byte for byte). At 2 s the default
// back-off cannot wait for the answers: the technician sets the Backoff Timer the status line names
// for them. Then the same with the program held off the processor 0.5-3 s now and then (a loaded or
// suspended laptop): the logon succeeds, and still no request goes twice.
#include "serialserverfixture.h"

#include "statemgr.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <cstdio>

using serialserver::SerialServer;

namespace {

struct FarCase {
    int delayMs;
    bool hostHeld;
};

class FarSite : public SerialServer {
protected:
    // Requests the unit received right after the same request: sent again.
    int sentAgain() const
    {
        const std::vector<QByteArray> received = unit->received();
        int again = 0;
        for (std::size_t i = 1; i < received.size(); ++i)
            again += received[i] == received[i - 1];
        return again;
    }
};

class FarLogon : public FarSite, public ::testing::WithParamInterface<FarCase> {
protected:
    FarLogon() { simulated = true; }
};

}  // namespace

TEST_P(FarLogon, EveryRequestGoesOnce)
{
    const FarCase c = GetParam();
    if (c.delayMs >= 2000) {
        // What the status line names for answers 2.0 s late ("set Backoff Timer to 46"), set in
        // the Communications Setup form.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "Comm")
                w->findChild<QLineEdit*>("edBackoffTimer")->setText(QStringLiteral("46"));
    }
    proxy->setAnswerDelay(c.delayMs);
    if (c.hostHeld)
        proxy->sim().holdHost(2000, 6000, 500, 3000, quint32(c.delayMs));
    unit->clearReceived();
    const qint64 start = proxy->nowMs();
    logOn(false);
    const qint64 took = proxy->nowMs() - start;
    EXPECT_TRUE(StateMgr::Instance()->IsLoggedOn());
    EXPECT_FALSE(shownTexts().join("|").contains("Communication error")) << shownTexts().join(" | ").toStdString();
    const int requests = int(unit->received().size());
    EXPECT_GT(requests, 100);
    EXPECT_EQ(sentAgain(), 0);
    if (c.hostHeld) {
        EXPECT_GE(proxy->sim().hostHolds(), 3);
    }
    RecordProperty("LogonMs", int(took));
    RecordProperty("Requests", requests);
    std::printf("answers %d ms late%s: the logon took %lld ms of the line's time, %d requests, %d sent again\n",
                c.delayMs, c.hostHeld ? ", the host held now and then" : "", static_cast<long long>(took), requests,
                sentAgain());
}

INSTANTIATE_TEST_SUITE_P(Sites, FarLogon,
                         ::testing::Values(FarCase{150, false}, FarCase{400, false}, FarCase{700, false},
                                           FarCase{1000, false}, FarCase{2000, false}, FarCase{400, true},
                                           FarCase{1000, true}),
                         [](const ::testing::TestParamInfo<FarCase>& info) {
                             return "Answers" + std::to_string(info.param.delayMs) + "msLate" +
                                    (info.param.hostHeld ? "HostHeld" : "");
                         });

namespace {

// The same logon in real time, through the pacing proxy's sockets, at the library's defaults
// (Retries 2, Backoff Timer 5). It takes minutes: run by hand, outside CI, with
// --gtest_also_run_disabled_tests --gtest_filter='*FarLogonRealTime*'.
class FarLogonRealTime : public FarSite {
protected:
    FarLogonRealTime() { simulated = false; }
};

}  // namespace

class FarLogonRealTimeCase : public FarLogonRealTime, public ::testing::WithParamInterface<int> {};

TEST_P(FarLogonRealTimeCase, DISABLED_EveryRequestGoesOnce)
{
    const int delayMs = GetParam();
    proxy->setAnswerDelay(delayMs);
    unit->clearReceived();
    QElapsedTimer clock;
    clock.start();
    logOn(false);
    const qint64 took = clock.elapsed();
    EXPECT_TRUE(StateMgr::Instance()->IsLoggedOn());
    EXPECT_FALSE(shownTexts().join("|").contains("Communication error")) << shownTexts().join(" | ").toStdString();
    EXPECT_EQ(sentAgain(), 0);
    std::printf("answers %d ms late through the pacing proxy: the logon took %lld ms, %d requests, %d sent again\n",
                delayMs, static_cast<long long>(took), int(unit->received().size()), sentAgain());
}

// A clean link, and one whose every answer is 1.0 s late.
INSTANTIATE_TEST_SUITE_P(Paced, FarLogonRealTimeCase, ::testing::Values(0, 1000),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Answers" + std::to_string(info.param) + "msLate";
                         });
