#include "activeobjectengine.h"
#include "commdbpointfacade.h"
#include "communications.h"
#include "linkrepeats.h"
#include "modbuslist.h"
#include "unitholds.h"
#include "workprogress.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

void ModbusList::LoadFromUnit()
{
    // The read counted the entries the list's header named until now; the unit's header, read
    // here, may name others.
    const int counted = ExchangesToLoad();
    adapter().ClearImage();
    header_ = unitrecord::fromBytes<ModmapHeader>(CommDBPointFacade::Instance()->ReadModmapHeader());
    SelectMode(header_.mode);
    header_ = collection_->CappedHeader(header_);
    workprogress::ExpectMore(ExchangesToLoad() - counted);
    collection_->ReadFromUnit(header_);
    RebuildImage();
    Notify(0, 1, "loadFromUnit", 0);
}

void ModbusList::UploadToUnit()
{
    collection_->UploadToUnit(adapter());
}

int ModbusList::ExchangesToLoad() const
{
    return 1 + collection_->EntriesToRead(header_);
}

int ModbusList::ExchangesToUpload() const
{
    return collection_->ExchangesToUpload();
}

namespace {
ModmapEntry readEntry(int index)
{
    const ModmapEntryAnswer answer = CommDBPointFacade::Instance()->ReadModmapEntry(static_cast<std::uint16_t>(index));
    return unitrecord::fromBytes<ModmapEntry>(answer.entry);
}
}  // namespace

namespace {

// What the last upload that ended part way left, for a caller stopped inside it.
std::string gLastUploadLeft;

// Where an upload stopped, for what the unit's Modbus map then holds.
struct UploadStep {
    bool zeroHeaderFirst = true;
    int entries = 0;         // of the list
    int entriesWritten = 0;  // answered
    bool clearing = false;   // the zero header under way
    bool cleared = false;    // the zero header answered
    bool final = false;      // the list's own header was under way
};

// What the unit's Modbus map holds after an upload that ended part way: from its header read back
// when it could be (readBack), else from what was answered and the rule's word on the request
// under way (hold); counted in registers as the Modbus page lists them and the leave's question
// counts them.
std::pair<unitholds::MapHolds, int> mapHolds(const UploadStep& step, const ModmapHeaderBytes& wanted,
                                             const ModmapHeaderBytes* readBack, unitholds::Hold hold)
{
    using unitholds::MapHolds;
    const int written = step.entriesWritten;
    if (readBack) {
        if (*readBack == wanted)
            return {MapHolds::Whole, step.entries};
        const auto header = unitrecord::fromBytes<ModmapHeader>(*readBack);
        bool none = true;
        for (const ModmapBlock& block : header.Blocks)
            none = none && block.BlockSize == 0;
        if (none)
            return {MapHolds::Empty, written};
        if (!step.zeroHeaderFirst && step.entriesWritten > 0)
            return {MapHolds::Part, written};
        return {MapHolds::AsItWas, written};
    }
    if (step.final)
        return {hold == unitholds::Hold::NotTaken ? MapHolds::Empty : MapHolds::EmptyOrWhole, written};
    if (step.cleared)
        return {MapHolds::Empty, written};
    if (step.clearing && hold == unitholds::Hold::MayHold)
        return {MapHolds::MayBeEmpty, written};
    if (!step.zeroHeaderFirst && step.entriesWritten > 0)
        return {MapHolds::Part, written};
    return {MapHolds::AsItWas, written};
}

std::function<std::string(const std::string&)> gStopWordsWithin;

// What stopping the upload now would leave, as it stands before its next request. A held change
// (an opened file's write) tells it among its other parts.
void mapIfStopped(const UploadStep& step)
{
    using unitholds::MapHolds;
    if (FlowIsHeld() && !gStopWordsWithin)
        return;
    const MapHolds standing = step.final      ? MapHolds::EmptyOrWhole
                              : step.cleared  ? MapHolds::Empty
                              : step.clearing ? MapHolds::MayBeEmpty
                                              : MapHolds::Part;
    const std::string map = unitholds::ModbusMapIfStopped(standing, step.entriesWritten, step.entries);
    FlowNowLeavesIfStopped(gStopWordsWithin ? gStopWordsWithin(map) : map);
}

std::string mapLeft(const UploadStep& step, const ModmapHeaderBytes& wanted, const ModmapHeaderBytes* readBack,
                    unitholds::Hold hold, bool readBackNext = false)
{
    const auto [holds, written] = mapHolds(step, wanted, readBack, hold);
    return unitholds::OfModbusMap(holds, written, step.entries, readBackNext);
}

}  // namespace

const std::string& ModbusList::LastUploadLeft()
{
    return gLastUploadLeft;
}

void ModbusList::SetStopWordsWithin(std::function<std::string(const std::string& map)> within)
{
    gStopWordsWithin = std::move(within);
}

void MBGroupCollection::Upload(const ModmapAdapter& adapter, bool zeroHeaderFirst) const
{
    CommDBPointFacade* facade = CommDBPointFacade::Instance();
    const ModmapHeaderBytes zeroHeader{};
    gLastUploadLeft.clear();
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
    // The registers as the page lists them: what a leave's question and the failure count.
    const FlowPart part(step.entries, step.entries == 1 ? "register written" : "registers written",
                        UnitMessageType::WriteModmapEntry);
    const auto clear = [&] {
        step.clearing = true;
        mapIfStopped(step);
        facade->WriteModmapHeader(zeroHeader);
        step.clearing = false;
        step.cleared = true;
    };
    try {
        if (zeroHeaderFirst)
            clear();
        for (int index = 0; index < step.entries; ++index) {
            mapIfStopped(step);
            facade->WriteModmapEntry(static_cast<std::uint16_t>(index), unitrecord::toBytes(adapter.GetEntry(index)));
            ++step.entriesWritten;
        }
        if (!zeroHeaderFirst)
            clear();
        step.final = true;
        mapIfStopped(step);
        facade->WriteModmapHeader(wanted);
    } catch (const FlowStopped&) {
        // A leave stopped it: what was answered tells what the map holds; nothing more is asked.
        gLastUploadLeft = mapLeft(step, wanted, nullptr, unitholds::Hold::NotTaken);
        FlowLeaves(gLastUploadLeft, false);
        throw;
    } catch (const CommStatusError& e) {
        // A request that went is read back once the failure has been told, whatever its status (a
        // refusal may be another request's): the header says what the map holds.
        const unitholds::Hold hold = unitholds::OfFailure(e);
        const bool readNext = unitholds::Went(e) && !FlowIsStopped();
        gLastUploadLeft = unitholds::Lines(
            {unitholds::Refused(e) ? unitholds::kRefusedAWrite : "", mapLeft(step, wanted, nullptr, hold, readNext)});
        FlowLeaves(gLastUploadLeft, !FlowIsStopped());
        std::function<std::string()> readBack;
        if (readNext)
            readBack = [step, wanted, hold] {
                std::optional<ModmapHeaderBytes> header;
                if (!FlowIsStopped()) {
                    // Read back as a read is: one the link kept repeating answers through tells
                    // nothing.
                    try {
                        ModmapHeaderBytes held{};
                        if (linkrepeats::ReadUntilNoRepeat(
                                [&] { held = CommDBPointFacade::Instance()->ReadModmapHeader(); }, [] {}))
                            header = held;
                    } catch (const CommStatusError&) {
                    }
                }
                gLastUploadLeft = mapLeft(step, wanted, header ? &*header : nullptr, hold);
                return gLastUploadLeft;
            };
        throw PartWayError(e.status, gLastUploadLeft, std::move(readBack));
    }
    ReadBackUpload(adapter, zeroHeaderFirst, step.entries, wanted);
}

void MBGroupCollection::ReadBackUpload(const ModmapAdapter& adapter, bool zeroHeaderFirst, int entries,
                                       const ModmapHeaderBytes& wanted)
{
    // Every request was confirmed, which shows only that an answer of its type came: the list is
    // the unit's once read back, its header and each entry.
    if (FlowIsStopped())
        return;
    CommDBPointFacade* facade = CommDBPointFacade::Instance();
    std::optional<ModmapHeaderBytes> header;
    std::vector<std::string> notHeld;
    int failure = 0;
    try {
        const bool clean = linkrepeats::ReadUntilNoRepeat(
            [&] {
                notHeld.clear();
                header = facade->ReadModmapHeader();
                for (int index = 0; index < entries; ++index)
                    if (facade->ReadModmapEntry(static_cast<std::uint16_t>(index)).entry !=
                        unitrecord::toBytes(adapter.GetEntry(index)))
                        notHeld.push_back(unitholds::OfValue({"Modbus map record " + std::to_string(index + 1),
                                                              unitholds::Hold::MayHold, unitholds::ReadBack::AsItWas},
                                                             false));
            },
            [] {});
        if (!clean)
            header.reset();
    } catch (const FlowStopped&) {
        return;
    } catch (const CommStatusError& e) {
        failure = e.status;
        header.reset();
    }
    if (header && *header == wanted && notHeld.empty())
        return;
    UploadStep step;
    step.zeroHeaderFirst = zeroHeaderFirst;
    step.entries = step.entriesWritten = entries;
    step.cleared = step.final = true;
    gLastUploadLeft = unitholds::Lines({mapLeft(step, wanted, header ? &*header : nullptr, unitholds::Hold::MayHold),
                                        header ? unitholds::Lines(notHeld) : std::string()});
    FlowLeaves(gLastUploadLeft, true);
    // Not read back, the list is not known, not said to be as it was.
    if (!header)
        throw NotReadBack(gLastUploadLeft, failure);
    throw NotHeldAsWritten(gLastUploadLeft);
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
