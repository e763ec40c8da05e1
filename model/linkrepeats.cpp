#include "linkrepeats.h"

#include <QThread>

namespace {
std::uint64_t gSeen = 0;
int gReadsAgainInARow = 0;
// Per thread: a download's thread reads with no pass of the window's under way.
thread_local linkrepeats::PassUnderWay* gPass = nullptr;
}  // namespace

linkrepeats::PassUnderWay::PassUnderWay(bool mayEndEarly)
        : outer_(gPass), before_(gSeen), mayEndEarly_(mayEndEarly), loopLevel_(QThread::currentThread()->loopLevel())
{
    gPass = this;
}

linkrepeats::PassUnderWay::~PassUnderWay()
{
    gPass = outer_;
}

void linkrepeats::ReadEnded()
{
    // Thrown only into the pass's own code, never through an event handler of a loop nested in it.
    if (gPass && gPass->mayEndEarly_ && gSeen != gPass->before_ &&
        QThread::currentThread()->loopLevel() == gPass->loopLevel_)
        throw PassEndsEarly{};
}

void linkrepeats::Seen()
{
    ++gSeen;
}

std::uint64_t linkrepeats::Count()
{
    return gSeen;
}

bool linkrepeats::MayReadAgain()
{
    if (gReadsAgainInARow >= kReadsAgain)
        return false;
    ++gReadsAgainInARow;
    return true;
}

void linkrepeats::ReadBegins(bool forRepeat)
{
    if (!forRepeat)
        gReadsAgainInARow = 0;
}

void linkrepeats::Reset()
{
    gSeen = 0;
    gReadsAgainInARow = 0;
}
