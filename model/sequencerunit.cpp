/*
 * Exchanges the sequencer image with the unit as record bytes; a read, or a read-back that
 * matches, notifies observers with the image.
 */
#include "commdbpointfacade.h"
#include "sequencer.h"

void Sequencer::ReadFromUnit()
{
    image_ = unitrecord::fromBytes<SequencerConfiguration>(CommDBPointFacade::Instance()->ReadSequencerConfig());
    valid_ = true;
    Notify(0, &image_);
}

bool Sequencer::WriteToUnit()
{
    if (!valid_)
        return false;
    return CommDBPointFacade::Instance()->WriteSequencerConfig(unitrecord::toBytes(image_));
}

bool Sequencer::ReadBack()
{
    // Byte comparison: any difference leaves the image as written.
    if (CommDBPointFacade::Instance()->ReadSequencerConfig() != unitrecord::toBytes(image_))
        return false;
    Notify(0, &image_);
    return true;
}
