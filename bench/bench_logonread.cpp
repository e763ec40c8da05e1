// A full logon read (version point, every used point, the three blocks) through the real
// libPortelle.so against the emulated unit over loopback TCP: as fast as the unit answers, and
// with the unit pacing the line at 57600 baud. Given --late MS..., also through the pacing proxy
// with every answer that many milliseconds late, in real time, at a fresh host's link settings:
// the time, the requests and how many went twice. Prints its figures.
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
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {
// Counts the answer bytes on the wire (message plus station, function and CRC).
class CountingHandler : public MessageHandler {
public:
    explicit CountingHandler(long long& answerBytes) : answerBytes_(answerBytes) {}
    std::optional<QByteArray> handleMessage(const QByteArray& message) override
    {
        auto answer = unit_.handleMessage(message);
        if (answer)
            answerBytes_ += answer->size() + 4;
        return answer;
    }

private:
    UnitModel unit_;
    long long& answerBytes_;
};

struct Result {
    double ms;
    long long bytes;
    int frames;
    int sentTwice;
};

// lateMs >= 0: through the pacing proxy, every answer that late.
Result logonRead(int baud, int lateMs = -1)
{
    long long answerBytes = 0;
    UnitEmulator emulator(std::make_unique<CountingHandler>(answerBytes));
    emulator.setBaudRate(baud);
    if (!emulator.start())
        return {-1, 0, 0, 0};
    std::unique_ptr<PacingProxy> proxy;
    if (lateMs >= 0) {
        proxy = std::make_unique<PacingProxy>(emulator.tcpPort());
        if (!proxy->start())
            return {-1, 0, 0, 0};
        proxy->setAnswerDelay(lateMs);
    }
    if (!bench::connectProgramLink(proxy ? proxy->port() : emulator.tcpPort()))
        return {-1, 0, 0, 0};
    DataBase* db = DataBase::Instance();
    QElapsedTimer t;
    t.start();
    db->Connect();
    const double ms = t.nsecsElapsed() / 1e6;
    long long bytes = answerBytes;
    const auto frames = emulator.frames();
    int sentTwice = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        bytes += frames[i].bytes.size();
        sentTwice += i > 0 && frames[i].bytes == frames[i - 1].bytes;
    }
    bench::releaseProgramLink();
    return {ms, bytes, static_cast<int>(frames.size()), sentTwice};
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

    const Result fast = logonRead(0);
    std::printf("logon read over loopback TCP: %.1f ms for %d messages (goal < 500 ms)\n", fast.ms, fast.frames);
    const Result paced = logonRead(57600);
    const double wireMs = paced.bytes * 10.0 * 1000.0 / 57600.0;
    std::printf(
        "logon read paced at 57600 baud: %.1f ms; wire time of the %lld bytes exchanged %.1f ms; "
        "overhead %.1f%% (goal within 10%%)\n",
        paced.ms, paced.bytes, wireMs, wireMs > 0 ? (paced.ms - wireMs) * 100.0 / wireMs : 0.0);
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--late") != 0)
            continue;
        for (int j = i + 1; j < argc && argv[j][0] != '-'; ++j) {
            const int lateMs = std::atoi(argv[j]);
            const Result late = logonRead(0, lateMs);
            std::printf(
                "logon read, every answer %d ms late through the pacing proxy: %.1f s, %d requests, %d sent "
                "twice\n",
                lateMs, late.ms / 1000.0, late.frames, late.sentTwice);
        }
    }
    StateMgr::ReleaseInstance();
    SecurityChk::ReleaseInstance();
    return 0;
}
