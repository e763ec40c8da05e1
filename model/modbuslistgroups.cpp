/*
 * Implements the Modbus map's register groups: each group keeps an ordered list of registers whose
 * offsets are recomputed from their positions, and appends its entries to the adapter's image in
 * that order. MODICON32 input and holding ranges are split into short, long and float subgroups
 * that share one base register; each subgroup's register numbers are shifted by the registers of
 * the subgroups before it. A collection holds one dialect's groups, each tied to a header block or
 * -1. It writes them to the image in its own order and loads them back from the header's blocks,
 * capped to the image's entries.
 */
#include "modbuslistgroups.h"

#include "database.h"
#include "databasepoint.h"
#include "modmapadapter.h"

#include <algorithm>

MBPublisher::~MBPublisher() = default;

void MBPublisher::Attach(IMBObserver* observer)
{
    observers_.push_back(observer);
}

void MBPublisher::Detach(IMBObserver* observer)
{
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void MBPublisher::Notify(TMBGProfile profile, int index, const std::string& propertyId, int value)
{
    // The list is copied first, so an observer that attaches or detaches inside Respond does not
    // disturb the loop; observers added during the call are not told this time.
    const auto observers = observers_;
    for (IMBObserver* observer : observers)
        observer->Respond(profile, index, propertyId, value);
}

MBGroup::~MBGroup() = default;

bool MBGroup::IsWritable(int position) const
{
    if (traits_.input || position < 0 || position >= GetCount())
        return false;
    return registers_[position].point && registers_[position].point->IsWritable();
}

int MBGroup::AddPoint(DatabasePoint* point)
{
    // Appending goes through InsertPoint so the offset follows the new position: a step-2 group
    // with three registers gives the new one offset 6.
    return InsertPoint(GetCount(), point);
}

MBGroup* MBGroup::FindByCode(TMBGProfile code)
{
    return code == traits_.code ? this : nullptr;
}

void MBGroup::WriteToImage(ModmapAdapter& adapter) const
{
    for (const MBRegister& reg : registers_)
        adapter.AppendEntry(traits_.code, reg.point, reg.writable != 0);
}

int MBGroup::InsertPoint(int position, DatabasePoint* point)
{
    if (!point)
        return -1;
    // An out-of-range position is clamped, so -5 inserts first and any position past the end
    // appends.
    position = std::clamp(position, 0, static_cast<int>(registers_.size()));
    registers_.insert(registers_.begin() + position,
                      MBRegister{point, static_cast<std::uint8_t>(point->IsWritable() ? 1 : 0), 0, traits_.format});
    // Only registers from the inserted position on change offset; earlier ones keep theirs.
    Renumber(position);
    return registers_[position].offset;
}

bool MBGroup::RemoveAt(int position)
{
    if (position < 0 || position >= static_cast<int>(registers_.size()))
        return false;
    registers_.erase(registers_.begin() + position);
    // Later registers shift down: with step 2 and offsets 0, 2, 4, removing position 1 leaves 0,
    // 2.
    Renumber(position);
    return true;
}

int MBGroup::FindPosition(int offset) const
{
    for (std::size_t i = 0; i < registers_.size(); ++i) {
        if (registers_[i].offset == offset)
            return static_cast<int>(i);
    }
    return -1;
}

int MBGroup::Move(int from, int to)
{
    if (from < 0 || from >= static_cast<int>(registers_.size()))
        return -1;
    // Copied by value before the erase, which would otherwise leave it referring to a moved
    // element.
    const MBRegister moved = registers_[from];
    registers_.erase(registers_.begin() + from);
    // The clamp uses the size after removal: with 4 registers, Move(0, 9) erases, clamps to 3 and
    // puts the register last, returning 3.
    to = std::clamp(to, 0, static_cast<int>(registers_.size()));
    registers_.insert(registers_.begin() + to, moved);
    // Starting at the lower of the two positions renumbers every register whose position changed.
    Renumber(std::min(from, to));
    return to;
}

void MBGroup::SetRegisterWritable(int position, bool writable)
{
    if (position >= 0 && position < static_cast<int>(registers_.size()))
        registers_[position].writable = writable ? 1 : 0;
}

int MBGroup::GetRegisterNumber(int position) const
{
    // For example, a long input subgroup (base 30001, step 2) after 3 shorts of step 1 has 3
    // leading registers, so position 2 is 30001 + 3 + 4 = 30008.
    return traits_.baseRegister + LeadingRegisters() + position * traits_.step;
}

void MBGroup::Renumber(int from)
{
    // The offset counts only this group's own registers; the base and the siblings' registers are
    // added in GetRegisterNumber.
    for (std::size_t i = static_cast<std::size_t>(from); i < registers_.size(); ++i)
        registers_[i].offset = static_cast<int>(i) * traits_.step;
}

ExtendedModicon32MBGroup::ExtendedModicon32MBGroup(const MBGroupTraits& traits,
                                                   std::unique_ptr<Modicon32MBSubgroup> shorts,
                                                   std::unique_ptr<Modicon32MBSubgroup> longs,
                                                   std::unique_ptr<Modicon32MBSubgroup> floats)
        : Modicon32MBGroup(traits), subgroups_{std::move(shorts), std::move(longs), std::move(floats)}
{
    // Each subgroup gets a back pointer so its LeadingRegisters can ask this group. The pointer
    // lives only as long as the subgroups this group owns.
    for (auto& subgroup : subgroups_)
        subgroup->extended_ = this;
}

ExtendedModicon32MBGroup::~ExtendedModicon32MBGroup() = default;

MBGroup* ExtendedModicon32MBGroup::FindByCode(TMBGProfile code)
{
    // Only the subgroups are searched, so a class code reaches a subgroup and never the extended
    // group itself.
    for (auto& subgroup : subgroups_) {
        if (MBGroup* found = subgroup->FindByCode(code))
            return found;
    }
    return nullptr;
}

void ExtendedModicon32MBGroup::WriteToImage(ModmapAdapter& adapter) const
{
    // Entries go shorts, then longs, then floats, the same order RegistersBefore counts in.
    for (const auto& subgroup : subgroups_)
        subgroup->WriteToImage(adapter);
}

int ExtendedModicon32MBGroup::GetCount() const
{
    int count = 0;
    for (const auto& subgroup : subgroups_)
        count += subgroup->GetCount();
    return count;
}

void ExtendedModicon32MBGroup::PlaceLoadedEntry(DatabasePoint* point, const ModmapEntry& entry)
{
    int index = -1;
    if (entry.FORMAT == 2 && entry.LSMS == 0)
        index = 0;
    else if (entry.FORMAT == 1 && entry.LSMS == 1)
        index = 1;
    else if (entry.FORMAT == 0 && entry.LSMS == 1)
        index = 2;
    if (index >= 0)
        subgroups_[index]->AddPoint(point);
}

void ExtendedModicon32MBGroup::Clear()
{
    for (auto& subgroup : subgroups_)
        subgroup->Clear();
}

int ExtendedModicon32MBGroup::RegistersBefore(const Modicon32MBSubgroup* subgroup) const
{
    int registers = 0;
    // Counting stops at the given subgroup: with 3 shorts and 2 longs, the floats start 3*1 + 2*2
    // = 7 registers in. A subgroup not held here gets the total of all.
    for (const auto& before : subgroups_) {
        if (before.get() == subgroup)
            break;
        registers += before->GetCount() * before->GetStep();
    }
    return registers;
}

InputRegisterExtModicon32MBGroup::InputRegisterExtModicon32MBGroup()
        : ExtendedModicon32MBGroup({0xFF, 30001, 1, -1, true},
                                   std::make_unique<ShortInputRegisterModicon32MBSubgroup>(),
                                   std::make_unique<LongInputRegisterModicon32MBSubgroup>(),
                                   std::make_unique<FloatInputRegisterModicon32MBSubgroup>())
{}

OutputHoldingRegisterExtModicon32MBGroup::OutputHoldingRegisterExtModicon32MBGroup()
        : ExtendedModicon32MBGroup({0xFF, 40001, 1, -1, false},
                                   std::make_unique<ShortOutputHoldingRegisterModicon32MBSubgroup>(),
                                   std::make_unique<LongOutputHoldingRegisterModicon32MBSubgroup>(),
                                   std::make_unique<FloatOutputHoldingRegisterModicon32MBSubgroup>())
{}

MBGroupCollection::~MBGroupCollection() = default;

void MBGroupCollection::WriteToImage(ModmapAdapter& adapter) const
{
    // The groups append in collection order, which is also the order Upload gives block addresses
    // in.
    adapter.SetMode(mode_);
    for (const Slot& slot : groups_)
        slot.group->WriteToImage(adapter);
}

void MBGroupCollection::ClearGroups()
{
    for (Slot& slot : groups_)
        slot.group->Clear();
}

MBGroup* MBGroupCollection::FindByCode(TMBGProfile code) const
{
    for (const Slot& slot : groups_) {
        if (MBGroup* found = slot.group->FindByCode(code))
            return found;
    }
    return nullptr;
}

int MBGroupCollection::GetTotalCount() const
{
    int count = 0;
    for (const Slot& slot : groups_)
        count += slot.group->GetCount();
    return count;
}

ModmapHeader MBGroupCollection::CappedHeader(const ModmapHeader& header) const
{
    ModmapHeader capped = header;
    int taken = 0;
    auto cap = [&](int block) {
        ModmapBlock& b = capped.Blocks[block];
        // Room is limited both by the block's start and by what earlier blocks took. A block at
        // address 90 of size 20, with nothing taken, is cut to 10; a start at or past the end
        // clamps the size to 0.
        const int room = std::min(modmap::kEntries - static_cast<int>(b.Address), modmap::kEntries - taken);
        b.BlockSize = static_cast<std::uint16_t>(std::clamp(static_cast<int>(b.BlockSize), 0, std::max(room, 0)));
        taken += b.BlockSize;
    };
    // The groups' blocks are capped first, in group order, so they get room before blocks no group
    // uses.
    bool done[modmap::kBlocks] = {};
    for (const Slot& slot : groups_) {
        if (slot.headerBlock >= 0 && !done[slot.headerBlock]) {
            cap(slot.headerBlock);
            done[slot.headerBlock] = true;
        }
    }
    // Blocks no group reads are still capped, so the whole header names no more than the image
    // holds.
    for (int block = 0; block < modmap::kBlocks; ++block) {
        if (!done[block])
            cap(block);
    }
    return capped;
}

void MBGroupCollection::AddGroup(std::unique_ptr<MBGroup> group, int headerBlock)
{
    groups_.push_back({std::move(group), headerBlock});
}

int MBGroupCollection::EntriesOf(const ModmapHeader& header) const
{
    const ModmapHeader capped = CappedHeader(header);
    int entries = 0;
    for (const Slot& slot : groups_)
        if (slot.headerBlock >= 0)
            entries += capped.Blocks[slot.headerBlock].BlockSize;
    return entries;
}

void MBGroupCollection::LoadBlocks(const ModmapHeader& header, const std::function<ModmapEntry(int)>& entryAt)
{
    const ModmapHeader capped = CappedHeader(header);
    DataBase* database = DataBase::Instance();
    for (const Slot& slot : groups_) {
        if (slot.headerBlock < 0)
            continue;
        const ModmapBlock& block = capped.Blocks[slot.headerBlock];
        // This reads entries Address through Address + BlockSize - 1; a zero-size block reads
        // none.
        for (int e = block.Address; e < block.Address + block.BlockSize; ++e) {
            const ModmapEntry entry = entryAt(e);
            // A point that is found may still be dropped by PlaceLoadedEntry, for example by an
            // extended group whose format and LSMS match no subgroup.
            if (DatabasePoint* point = database->GetPointById(entry.UNIQUEID))
                slot.group->PlaceLoadedEntry(point, entry);
        }
    }
}

EnronMBGroupCollection::EnronMBGroupCollection() : MBGroupCollection(modmap::kEnron)
{
    AddGroup(std::make_unique<CoilEnronMBGroup>(), 0);
    AddGroup(std::make_unique<ShortEnronMBGroup>(), 1);
    AddGroup(std::make_unique<LongEnronMBGroup>(), 2);
    AddGroup(std::make_unique<FloatEnronMBGroup>(), 3);
    // With -1, the archive group is written to the image with its entries but is never loaded from
    // a header block.
    AddGroup(std::make_unique<ArchiveEnronMBGroup>(), -1);
}

Modicon16MBGroupCollection::Modicon16MBGroupCollection() : MBGroupCollection(modmap::kModicon16)
{
    // Output status is listed first although it reads header block 1, so its entries come before
    // the input status entries in the image while block 0 names input status.
    AddGroup(std::make_unique<OutputStatusModicon16MBGroup>(), 1);
    AddGroup(std::make_unique<InputStatusModicon16MBGroup>(), 0);
    AddGroup(std::make_unique<InputRegisterModicon16MBGroup>(), 2);
    AddGroup(std::make_unique<OutputHoldingRegisterModicon16MBGroup>(), 3);
}

Modicon32MBGroupCollection::Modicon32MBGroupCollection() : MBGroupCollection(modmap::kModicon32)
{
    AddGroup(std::make_unique<OutputStatusModicon32MBGroup>(), 1);
    AddGroup(std::make_unique<InputStatusModicon32MBGroup>(), 0);
    AddGroup(std::make_unique<InputRegisterExtModicon32MBGroup>(), 2);
    AddGroup(std::make_unique<OutputHoldingRegisterExtModicon32MBGroup>(), 3);
}

void EnronMBGroupCollection::LoadFromImage(const ModmapHeader& header, const ModmapAdapter& adapter)
{
    // The entries come by index from the adapter's image; the unit is not asked.
    LoadBlocks(header, [&](int e) { return adapter.GetEntry(e); });
}

void Modicon16MBGroupCollection::LoadFromImage(const ModmapHeader& header, const ModmapAdapter& adapter)
{
    LoadBlocks(header, [&](int e) { return adapter.GetEntry(e); });
}

void Modicon32MBGroupCollection::LoadFromImage(const ModmapHeader& header, const ModmapAdapter& adapter)
{
    LoadBlocks(header, [&](int e) { return adapter.GetEntry(e); });
}
