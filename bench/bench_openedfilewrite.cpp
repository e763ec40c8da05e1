// An opened configuration file's write (every configuration point, the Modbus list and the
// timers, as DataBase::WriteDirect sends them) through the real libPortelle.so against the
// emulated unit behind the pacing proxy over loopback TCP: once with every answer on time and
// once with each answer held 0-50 ms at random, order kept. Every write's answer is the same
// bytes, so no answer may be taken for a repeat of the last one and waited out. Prints both times,
// the sum of the holds, and the jittered time against 1.5 x (the time without jitter plus the
// holds) (goal: at most 1).
#include "benchsupport.h"
#include "pacingproxy.h"
#include "securitychk.h"
#include "statemgr.h"
#include "unitemulator.h"
#include "unitmodel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace {

struct Run {
    double ms = -1;
    long long heldMs = 0;
    int frames = 0;
};

Run writeFile(int jitterMs)
{
    UnitEmulator emulator(std::make_unique<UnitModel>());
    if (!emulator.start())
        return {};
    PacingProxy paced(emulator.tcpPort());
    if (!paced.start())
        return {};
    if (!bench::connectProgramLink(paced.port()))
        return {};
    DataBase* db = DataBase::Instance();
    db->Connect();
    emulator.clearFrames();
    paced.setRandomAnswerDelay(0, jitterMs, 515);
    const long long heldBefore = paced.heldMs();
    Run run;
    QElapsedTimer t;
    t.start();
    try {
        db->WriteDirect();
        run.ms = t.nsecsElapsed() / 1e6;
    } catch (...) {
        run.ms = -1;
    }
    run.heldMs = paced.heldMs() - heldBefore;
    run.frames = static_cast<int>(emulator.frames().size());
    bench::releaseProgramLink();
    return run;
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SecurityChk::Instance()->SetDataDirectory();

    const Run plain = writeFile(0);
    const Run jittered = writeFile(50);
    if (plain.ms < 0 || jittered.ms < 0) {
        std::printf("opened file's write: failed (%.0f, %.0f)\n", plain.ms, jittered.ms);
        return 1;
    }
    const double bound = 1.5 * (plain.ms + double(jittered.heldMs));
    std::printf("opened file's write, %d requests: %.0f ms with answers on time\n", plain.frames, plain.ms);
    std::printf(
        "opened file's write, %d requests, answers held 0-50 ms at random: %.0f ms; the holds sum to %lld ms; "
        "%.2f of 1.5 x (on time + holds) = %.0f ms (goal at most 1)\n",
        jittered.frames, jittered.ms, jittered.heldMs, jittered.ms / bound, bound);
    StateMgr::ReleaseInstance();
    SecurityChk::ReleaseInstance();
    return 0;
}
