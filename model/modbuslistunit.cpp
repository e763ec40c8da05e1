#include "activeobjectengine.h"
#include "commdbpointfacade.h"
#include "communications.h"
#include "linkrepeats.h"
#include "modbuslist.h"

#include <optional>
#include <string>

void ModbusList::LoadFromUnit()
{
    adapter().ClearImage();
    header_ = unitrecord::fromBytes<ModmapHeader>(CommDBPointFacade::Instance()->ReadModmapHeader());
    SelectMode(header_.mode);
    header_ = collection_->CappedHeader(header_);
    collection_->ReadFromUnit(header_);
    RebuildImage();
    Notify(0, 1, "loadFromUnit", 0);
}

void ModbusList::UploadToUnit()
{
    collection_->UploadToUnit(adapter());
}

namespace {
ModmapEntry readEntry(int index)
{
    const ModmapEntryAnswer answer = CommDBPointFacade::Instance()->ReadModmapEntry(static_cast<std::uint16_t>(index));
    return unitrecord::fromBytes<ModmapEntry>(answer.entry);
}
}  // namespace

namespace {

// Where an upload stopped, for what the unit's Modbus map then holds.
struct UploadStep {
    bool zeroHeaderFirst = true;
    int entries = 0;         // of the list
    int entriesWritten = 0;  // answered
    bool cleared = false;    // the zero header answered
    bool final = false;      // the list's own header was under way
};

std::string recordsText(const UploadStep& step)
{
    return std::to_string(step.entriesWritten) + " of " + std::to_string(step.entries) + " records written";
}

// What the unit's Modbus map holds after an upload that ended part way: its header read back when
// it can be (readBack), else told from what was answered.
std::string mapLeft(const UploadStep& step, const ModmapHeaderBytes& wanted, const ModmapHeaderBytes* readBack)
{
    static const std::string again = " Writing the list again restores it.";
    const std::string empty =
        "The unit's Modbus map is now empty: its header was cleared and the list was not "
        "all written (" +
        recordsText(step) + ")." + again;
    const std::string part =
        "The unit's Modbus map now holds part of the list: " + recordsText(step) + " under its old header." + again;
    if (readBack) {
        if (*readBack == wanted)
            return "The unit's Modbus map holds the whole list: it took the last request.";
        const auto header = unitrecord::fromBytes<ModmapHeader>(*readBack);
        bool none = true;
        for (const ModmapBlock& block : header.Blocks)
            none = none && block.BlockSize == 0;
        if (none)
            return empty;
        if (!step.zeroHeaderFirst && step.entriesWritten > 0)
            return part;
        return "The unit's Modbus map is as it was: nothing of the list was taken." + again;
    }
    if (step.final)
        return "The unit's Modbus map is empty, or holds the whole list if it took the last request: its "
               "header could not be read back." +
               again;
    if (step.cleared)
        return empty;
    if (!step.zeroHeaderFirst && step.entriesWritten > 0)
        return part;
    return "The unit's Modbus map may be empty (its header may have been cleared): it could not be read back." + again;
}

}  // namespace

void MBGroupCollection::Upload(const ModmapAdapter& adapter, bool zeroHeaderFirst) const
{
    CommDBPointFacade* facade = CommDBPointFacade::Instance();
    const ModmapHeaderBytes zeroHeader{};
    UploadStep step;
    step.zeroHeaderFirst = zeroHeaderFirst;
    for (const Slot& slot : groups_)
        step.entries += slot.group->GetCount();
    ModmapHeader header{};
    header.mode = mode_;
    {
        int running = 0;
        for (const Slot& slot : groups_) {
            const int count = slot.group->GetCount();
            if (slot.headerBlock >= 0)
                header.Blocks[slot.headerBlock] = {static_cast<std::uint16_t>(running),
                                                   static_cast<std::uint16_t>(count)};
            running += count;
        }
    }
    const ModmapHeaderBytes wanted = unitrecord::toBytes(header);
    // The entries and the two header writes.
    const FlowPart part(step.entries + 2, "Modbus map records written");
    try {
        if (zeroHeaderFirst) {
            facade->WriteModmapHeader(zeroHeader);
            step.cleared = true;
        }
        for (int index = 0; index < step.entries; ++index) {
            facade->WriteModmapEntry(static_cast<std::uint16_t>(index), unitrecord::toBytes(adapter.GetEntry(index)));
            ++step.entriesWritten;
        }
        if (!zeroHeaderFirst) {
            facade->WriteModmapHeader(zeroHeader);
            step.cleared = true;
        }
        step.final = true;
        facade->WriteModmapHeader(wanted);
    } catch (const FlowStopped&) {
        // A leave stopped it: what was answered tells what the map holds; nothing more is asked.
        FlowLeaves(mapLeft(step, wanted, nullptr), false);
        throw;
    } catch (const CommStatusError& e) {
        // What the map holds now is read back when it can be: a request the unit did not confirm
        // may have been taken.
        std::optional<ModmapHeaderBytes> readBack;
        if (!FlowIsStopped()) {
            // Read back as a read is: one the link kept repeating answers through tells nothing.
            try {
                ModmapHeaderBytes held{};
                if (linkrepeats::ReadUntilNoRepeat([&] { held = facade->ReadModmapHeader(); }, [] {}))
                    readBack = held;
            } catch (const FlowStopped&) {
            } catch (const CommStatusError&) {
            }
        }
        const std::string left = mapLeft(step, wanted, readBack ? &*readBack : nullptr);
        FlowLeaves(left, !FlowIsStopped());
        throw PartWayError(e.status, left);
    }
}

void EnronMBGroupCollection::ReadFromUnit(const ModmapHeader& header)
{
    LoadBlocks(header, readEntry);
}
void Modicon16MBGroupCollection::ReadFromUnit(const ModmapHeader& header)
{
    LoadBlocks(header, readEntry);
}
void Modicon32MBGroupCollection::ReadFromUnit(const ModmapHeader& header)
{
    LoadBlocks(header, readEntry);
}

// ENRON and MODICON16 clear the unit's header before the entries, MODICON32 after them.
void EnronMBGroupCollection::UploadToUnit(const ModmapAdapter& adapter)
{
    Upload(adapter, true);
}
void Modicon16MBGroupCollection::UploadToUnit(const ModmapAdapter& adapter)
{
    Upload(adapter, true);
}
void Modicon32MBGroupCollection::UploadToUnit(const ModmapAdapter& adapter)
{
    Upload(adapter, false);
}
