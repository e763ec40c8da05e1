/*
 * Forwards progress counts to one module-wide window set beforehand; while none is set, both count
 * calls do nothing.
 */
#include "workprogress.h"

#include "framecomm.h"

namespace workprogress {

namespace {
FrameComm* gWindow = nullptr;
}

void SetWindow(FrameComm* window)
{
    gWindow = window;
}

FrameComm* Window()
{
    return gWindow;
}

void Expect(int exchanges)
{
    if (gWindow)
        gWindow->SetInt(framecomm::kLocalPBarMax, exchanges);
}

void ExpectMore(int exchanges)
{
    // A zero change sends nothing.
    if (gWindow && exchanges != 0)
        gWindow->SetInt(framecomm::kProgressMore, exchanges);
}

}  // namespace workprogress
