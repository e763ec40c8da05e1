// The main window reaching the emulated unit over a slow network: every answer held back a fixed
// time, as over a cellular modem or a far site's network, at the product's default settings.
#include "serialserverfixture.h"

using serialserver::SerialServer;

namespace {

// Every answer held back a fixed time, as over a slow network or a cellular modem, at the default
// settings: the program logs on, a page's box shows its own point's value, and the sequencer block
// and a settings point are each written once per Write, with no box.
class SlowNetwork : public SerialServer, public ::testing::WithParamInterface<int> {};

}  // namespace

TEST_P(SlowNetwork, LogonAndEachWriteTakenOnce)
{
    ASSERT_TRUE(unit->setValue(318, 1));
    proxy->setAnswerDelay(GetParam());
    logOn();
    enterTab(TfraCommPorts::kDecl.tab);
    EXPECT_EQ(ports()->Port(3)->Parity()->currentText(), "Odd");
    writeTheSequencerAndAPoint();
}

INSTANTIATE_TEST_SUITE_P(AnswerDelays, SlowNetwork, ::testing::Values(150, 400, 700, 1000),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Answers" + std::to_string(info.param) + "msLate";
                         });
