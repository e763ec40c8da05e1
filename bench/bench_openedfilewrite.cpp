// An opened configuration file's write (every configuration point, the Modbus list and the
// timers, as DataBase::WriteDirect sends them, and what it reads back) through the real
// libPortelle.so against the emulated unit behind the pacing proxy over loopback TCP.
//
// The jitter: once with every answer on time and once with each answer held 0-50 ms at random,
// order kept. Every write's answer is the same bytes, so no answer may be taken for a repeat of the
// last one and waited out. Prints both times, the sum of the holds, and the jittered time against
// 1.5 x (the time without jitter plus the holds) (goal: at most 1).
//
// The cost, the unit taking 20 ms to answer as a real one does: the requests the unit received and
// the time for two files of the configuration points, the unit's own values written back (no value
// changes, nothing to read back) and one whose every point differs from what the unit holds (each
// read back), with every answer on time and, given --late, every answer 0.4 s late.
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
#include <cstring>

namespace {

struct Run {
    double ms = -1;
    long long heldMs = 0;
    int frames = 0;
    int points = 0;   // the configuration points written
    int changed = 0;  // of them, those whose value differs from the unit's
};

struct Setting {
    int jitterMs = 0;       // each answer held 0 to this at random
    int answerDelayMs = 0;  // each answer this late
    int turnaroundMs = 0;   // the unit's own time to answer
    bool everyPointChanged = false;
};

bool isConfiguration(const DatabasePoint& p)
{
    return (p.GetUsageFlags() & ridovaz::kUseAny) && (p.GetUsageFlags() & ridovaz::kUseConfig) && p.IsWritable();
}

// Gives the point a value other than the unit's, as an opened file would; false when none of the
// tries is one.
bool changeValue(DatabasePoint& p)
{
    for (const char* text : {"1", "2", "True", "False", "KVT", "A"})
        if (p.DiffersFromUnit(text)) {
            p.SetPending(text);
            return p.IsModified();
        }
    return false;
}

Run writeFile(const Setting& setting)
{
    UnitEmulator emulator(std::make_unique<UnitModel>());
    if (!emulator.start())
        return {};
    if (setting.turnaroundMs > 0)
        emulator.setTurnaroundMs(setting.turnaroundMs);
    PacingProxy paced(emulator.tcpPort());
    if (!paced.start())
        return {};
    if (!bench::connectProgramLink(paced.port()))
        return {};
    DataBase* db = DataBase::Instance();
    Run run;
    try {
        db->Connect();
        for (int i = 0; i < db->GetPointCount(); ++i) {
            DatabasePoint* p = db->GetPointByIndex(i);
            if (!p || !isConfiguration(*p))
                continue;
            ++run.points;
            if (setting.everyPointChanged && changeValue(*p))
                ++run.changed;
        }
        emulator.clearFrames();
        paced.setRandomAnswerDelay(0, setting.jitterMs, 515);
        if (setting.answerDelayMs > 0)
            paced.setAnswerDelay(setting.answerDelayMs);
        const long long heldBefore = paced.heldMs();
        QElapsedTimer t;
        t.start();
        db->WriteDirect();
        run.ms = t.nsecsElapsed() / 1e6;
        run.heldMs = paced.heldMs() - heldBefore;
    } catch (const std::exception& e) {
        std::printf("opened file's write failed: %s\n", e.what());
        run.ms = -1;
    }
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
    const bool late = argc > 1 && std::strcmp(argv[1], "--late") == 0;

    const Run plain = writeFile({});
    const Run jittered = writeFile({50, 0, 0, false});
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

    int failed = 0;
    for (const int delay : {0, 400}) {
        if (delay > 0 && !late)
            continue;
        for (const bool changed : {false, true}) {
            const Run run = writeFile({0, delay, 20, changed});
            failed += run.ms < 0 ? 1 : 0;
            std::printf("opened file's write, %s, answers %s: %d requests, %.1f s (%d points, %d changed)\n",
                        changed ? "every point changed" : "the unit's own values",
                        delay == 0 ? "on time" : "0.4 s late", run.frames, run.ms / 1000, run.points, run.changed);
            std::fflush(stdout);
        }
    }
    StateMgr::ReleaseInstance();
    SecurityChk::ReleaseInstance();
    return failed == 0 ? 0 : 1;
}
