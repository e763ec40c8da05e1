#include "linkrepeats.h"

namespace {
std::uint64_t gSeen = 0;
int gReadsAgainInARow = 0;
}  // namespace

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
