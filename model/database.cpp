/*
 * Builds the process-wide point database from the selected register map and provides its lookups,
 * edit paths and log-id bookkeeping. The constructor makes one point per map entry and fills a
 * 65536-slot table from point id to entry index, so GetPointById goes through that table to
 * GetPointByIndex, and both return null when out of range. Edits from the controls and from the
 * commands both end in StoreTranslated. Translated there tries the analog-output translation, then
 * the bypass-timeout one; each answers "-1" when it does not apply, and the text is then stored
 * unchanged. MarkAllStale turns offline mode back on, and SetPointText then takes every edit
 * again.
 */
#include "database.h"

#include "analogoutputcollection.h"
#include "floatformat.h"
#include "numbertext.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace {

// Created on first Instance and deleted and set to null by ReleaseInstance, so the next Instance
// builds a new database.
DataBase* gDataBase = nullptr;

constexpr int kBypassTimeoutId = 284;

// Points whose unit value is the point id of an analog-output choice while the pages show the
// choice's ordinal.
const std::set<int> kAnalogOutputPoints = {
    50,  54,  73,  77,  96,   100,  119,  123,  163,  167,  186,  190,  209,  213,  232,  236,  616,  621,
    641, 646, 673, 678, 701,  706,  728,  733,  758,  763,  788,  793,  823,  828,  851,  856,  878,  883,
    908, 913, 938, 943, 1275, 1278, 1301, 1304, 1327, 1330, 1353, 1356, 1247, 1250, 1253, 1256, 1259, 1262,
};

}  // namespace

void WriteLogRecordsManager::Add(int pointId)
{
    // The search through Contains keeps ids unique while keeping the order of their first write.
    if (!Contains(pointId))
        ids_.push_back(pointId);
}

bool WriteLogRecordsManager::Contains(int pointId) const
{
    return std::find(ids_.begin(), ids_.end(), pointId) != ids_.end();
}

DataBase* DataBase::Instance()
{
    if (!gDataBase)
        gDataBase = new DataBase;
    return gDataBase;
}

void DataBase::ReleaseInstance()
{
    // The database is deleted before the map manager is released, so its destructor runs while the
    // map still exists.
    delete gDataBase;
    gDataBase = nullptr;
    RidovazManager::ReleaseInstance();
}

DataBase::DataBase() : idToIndex_(0x10000, -1)
{
    RidovazManager* manager = RidovazManager::Instance();
    // The map is selected before GetMap, so the count and the ids below come from this map.
    manager->SelectMap(std::to_string(17041417));
    const RidovazInterface* map = manager->GetMap();
    const int count = map->GetCount();
    points_.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const auto index = static_cast<std::uint16_t>(i);
        points_.push_back(DBPointFactory::Create(index));
        // The table has 0x10000 slots, one for every 16-bit id; when entries share an id, the
        // first index is kept (entries 3 and 9 both with id 500 leave slot 500 at 3).
        auto& slot = idToIndex_[map->GetPointId(index)];
        if (slot < 0)
            slot = i;
    }
}

DataBase::~DataBase() = default;

void DataBase::SetDatabaseConfigFileTypeID(const std::string& text)
{
    configFileTypeId_ = text;
    // Pads or cuts the text to exactly 25 characters: "AB" gains 23 spaces, and a 30-character
    // text loses its last 5.
    configFileTypeId_.resize(25, ' ');
}

DatabasePoint* DataBase::GetPointByIndex(int index) const
{
    if (index < 0 || index >= static_cast<int>(points_.size()))
        return nullptr;
    return points_[static_cast<std::size_t>(index)].get();
}

DatabasePoint* DataBase::GetPointById(int pointId) const
{
    // Ids outside 0 to 65535 would index past the table; ids the map lacks hold -1, which
    // GetPointByIndex turns into null.
    if (pointId < 0 || pointId > 0xFFFF)
        return nullptr;
    return GetPointByIndex(idToIndex_[static_cast<std::size_t>(pointId)]);
}

int DataBase::ReadPoint(int pointId)
{
    DatabasePoint* point = GetPointById(pointId);
    if (!point)
        return 31;
    point->ReadFromUnit();
    // The point is marked fresh only after ReadFromUnit returns, so a read that throws leaves its
    // freshness as it was.
    point->SetFresh(true);
    return 0;
}

void DataBase::DiscardEdits()
{
    for (const auto& p : points_)
        if (p)
            DiscardEdit(*p);
}

void DataBase::DiscardEdit(DatabasePoint& point)
{
    // False means there was no pending edit, so the observers are not told.
    if (!point.DropEdit())
        return;
    try {
        point.NotifyObservers();
    } catch (...) {
        // An observer's failure must not keep the others from the unit's value.
    }
}

bool DataBase::IsModified() const
{
    return std::any_of(points_.begin(), points_.end(), [](const auto& p) { return p && p->IsModified(); });
}

int DataBase::GetWatchPointCount() const
{
    return static_cast<int>(std::count_if(points_.begin(), points_.end(), [](const auto& p) {
        return p && p->GetGroupRecord() && p->GetGroupRecord()->watch != 0;
    }));
}

std::string DataBase::GetPointName(int pointId) const
{
    const DatabasePoint* point = GetPointById(pointId);
    // Answers "0" for an unknown id, unlike GetPointNameOrUnknown.
    return point ? point->GetName() : "0";
}

std::string DataBase::GetPointNameOrUnknown(int pointId) const
{
    const DatabasePoint* point = GetPointById(pointId);
    return point ? point->GetName() : ridovaz::unknownPointName(pointId);
}

std::string DataBase::ShownName(const DatabasePoint& point) const
{
    std::string shown = shownNames_ ? shownNames_(point.GetId()) : std::string();
    // With no callback set, or an empty answer from it, the register map's name is used.
    return shown.empty() ? point.GetName() : shown;
}

std::string DataBase::ShownNameOrUnknown(int pointId) const
{
    const DatabasePoint* point = GetPointById(pointId);
    return point ? ShownName(*point) : ridovaz::unknownPointName(pointId);
}

std::string DataBase::GetPointNameByIndex(int index) const
{
    const DatabasePoint* point = GetPointByIndex(index);
    return point ? point->GetName() : "0";
}

int DataBase::GetPointType(int pointId) const
{
    const DatabasePoint* point = GetPointById(pointId);
    return point ? point->GetType() : 0;
}

bool DataBase::IsPointWritable(int pointId) const
{
    const DatabasePoint* point = GetPointById(pointId);
    return point && point->IsWritable();
}

int DataBase::AttachObserver(int pointId, IDBPointObserver* observer)
{
    DatabasePoint* point = GetPointById(pointId);
    if (!point)
        return 1;
    point->Attach(observer);
    return 0;
}

void DataBase::DetachObserver(int pointId, IDBPointObserver* observer)
{
    if (DatabasePoint* point = GetPointById(pointId))
        point->Detach(observer);
}

std::string DataBase::GetPointText(int pointId) const
{
    const DatabasePoint* point = GetPointById(pointId);
    return point ? point->ToString() : std::string();
}

std::string DataBase::TranslateAnalogOutputText(int pointId, const std::string& text)
{
    if (!kAnalogOutputPoints.count(pointId))
        return "-1";
    // A text that is not an integer throws ConversionError from StrToInt.
    const int ordinal = numtext::StrToInt(text);
    const int id = AnalogOutputCollection::Instance()->GetIdByOrdinal(ordinal);
    // An ordinal that names no choice would otherwise travel as 65535, a real point id.
    if (id < 0)
        throw ConversionError("'" + text + "' is not an analog output choice");
    return std::to_string(id);
}

std::string DataBase::TranslateBypassTimeoutText(int pointId, const std::string& text)
{
    if (pointId != kBypassTimeoutId)
        return "-1";
    const float seconds = static_cast<float>(numtext::StrToFloat(text));
    // Seconds become milliseconds: "2.5" gives the toolkit text of 2500. The value passes through
    // a float first, so its precision is that of a float.
    return floatfmt::toolkitText(static_cast<double>(seconds) * 1000.0);
}

std::string DataBase::Translated(int pointId, const std::string& text)
{
    std::string t = TranslateAnalogOutputText(pointId, text);
    // Point 284 is not in the analog-output set, so at most one translation applies to any point.
    if (t == "-1") {
        t = TranslateBypassTimeoutText(pointId, text);
        if (t == "-1")
            t = text;
    }
    return t;
}

bool DataBase::StoreTranslated(DatabasePoint* point, const std::string& text)
{
    // Always true once stored; a ConversionError from Translated propagates out and leaves the
    // pending value as it was.
    point->SetPending(Translated(point->GetId(), text));
    return true;
}

bool DataBase::DiffersFromUnit(int pointId, const std::string& text) const
{
    const DatabasePoint* point = GetPointById(pointId);
    if (!point)
        return true;
    try {
        return point->DiffersFromUnit(Translated(pointId, text));
    } catch (const std::exception&) {
        // A text that cannot be translated counts as differing from the unit.
        return true;
    }
}

bool DataBase::SetPointText(int pointId, const std::string& text)
{
    DatabasePoint* point = GetPointById(pointId);
    if (!point)
        return false;
    // Offline every edit is kept, so a configuration can be prepared without a unit; online
    // only the page's own points that were read from the unit take edits.
    if (!offline_ && !(expressScan.Contains(pointId, false) && point->IsFresh()))
        return false;
    return StoreTranslated(point, text);
}

bool DataBase::SetPointTextChecked(int pointId, const std::string& text)
{
    DatabasePoint* point = GetPointById(pointId);
    // This path ignores offline mode: the point must have been read from the unit.
    if (!point || !point->IsFresh())
        return false;
    return StoreTranslated(point, text);
}

void DataBase::MarkFresh(int pointId)
{
    if (DatabasePoint* point = GetPointById(pointId))
        point->SetFresh(true);
}

void DataBase::MarkAllStale()
{
    for (auto& p : points_)
        if (p)
            p->SetFresh(false);
    // Going stale also makes the database offline, which reopens SetPointText to every edit.
    offline_ = true;
}

bool DataBase::AreLogIdCodesUnique() const
{
    // Checks the ten pairs among records 0 to 4.
    for (int i = 0; i < 5; ++i)
        for (int j = i + 1; j < 5; ++j)
            if (logRecords_[static_cast<std::size_t>(i)].LogIDCode ==
                logRecords_[static_cast<std::size_t>(j)].LogIDCode)
                return false;
    return true;
}

void DataBase::ResetLogIdCodes()
{
    UniqueLogID* ids = UniqueLogID::Instance();
    ids->Clear();
    for (int i = 0; i < logrecord::kLogs; ++i) {
        // Codes run from 1 to kLogs, and each is registered in UniqueLogID after it is cleared.
        logRecords_[static_cast<std::size_t>(i)].LogIDCode = static_cast<std::uint8_t>(i + 1);
        ids->Add(i + 1);
    }
}

void DataBase::ShiftLogIdCodes()
{
    UniqueLogID* ids = UniqueLogID::Instance();
    ids->Clear();
    for (auto& record : logRecords_) {
        // Adds 6 modulo 255: code 250 becomes 1, and 249 becomes 0.
        record.LogIDCode = static_cast<std::uint8_t>((record.LogIDCode + 6) % 255);
        ids->Add(record.LogIDCode);
    }
}
