// Moving point values between the unit and the points. Nothing here keeps the status exceptions
// of the exchanges from the command that called: it decides what the user sees.
#include "commstatus.h"
#include "communications.h"
#include "database.h"
#include "linkrepeats.h"

#include "activeobjectengine.h"
#include "numbertext.h"

#include "floatformat.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
constexpr int kStreamsPointId = 20;
}

bool DataBase::IsReadSingly(const DatabasePoint& point)
{
    // Texts and baud rates have no multi-read width.
    const std::string type = point.GetTypeName();
    return type == "text" || type == "Acceleration ";
}

template <typename Selected>
void DataBase::ReadBatched(Selected selected)
{
    MultiReadRequest request;
    const auto flush = [&] {
        if (request.count == 0)
            return;
        const MultiReadAnswer answer = CommDBPointFacade::Instance()->MultiRead(request);
        UnpackMultiRead(request, answer.count, answer.values.data(), static_cast<int>(answer.values.size()), true);
        request = MultiReadRequest{};
    };
    for (const auto& p : points_) {
        if (!p || !selected(*p))
            continue;
        if (IsReadSingly(*p)) {
            p->ReadFromUnit();
            p->SetFresh(true);
            continue;
        }
        request.indexes[request.count++] = p->GetIndex();
        if (request.count == MultiReadRequest::kMaxIndexes)
            flush();
    }
    flush();
}

void DataBase::UnpackMultiRead(const MultiReadRequest& request, int answerCount, const std::uint8_t* values,
                               int valuesLength, bool markFresh)
{
    const int count = std::min<int>({answerCount, request.count, MultiReadRequest::kMaxIndexes});
    const RidovazInterface* map = RidovazManager::Instance()->GetMap();
    int at = 0;
    for (int k = 0; k < count; ++k) {
        const std::uint16_t index = request.indexes[static_cast<std::size_t>(k)];
        DatabasePoint* point = GetPointByIndex(index);
        const int width = ridovaz::valueSize(map->GetTypeCode(index));
        if (width == 0 || at + width > valuesLength)
            break;
        const std::uint8_t* v = values + at;
        at += width;
        if (!point)
            continue;
        const std::string type = point->GetTypeName();
        std::string text;
        if (type == "float") {
            float f;
            std::memcpy(&f, v, 4);
            text = floatfmt::toolkitText(f);
        } else if (type == "unsigned short") {
            text = std::to_string(v[0] | (v[1] << 8));
        } else if (type == "unsigned long") {
            const std::uint32_t u = v[0] | (v[1] << 8) | (v[2] << 16) | (static_cast<std::uint32_t>(v[3]) << 24);
            text = std::to_string(static_cast<std::int32_t>(u));
        } else if (type == "unsigned char") {
            text = std::to_string(v[0]);
        } else if (type == "boolean") {
            text = v[0] ? "True" : "False";
        } else {
            continue;
        }
        point->Receive(text);
        if (markFresh)
            point->SetFresh(true);
        try {
            point->NotifyObservers();
        } catch (...) {
            // An observer's failure must not stop the other values from loading.
        }
    }
}

int DataBase::CountMessages(const std::vector<int>& ids) const
{
    int messages = 0;
    int batch = 0;
    for (int id : ids) {
        const DatabasePoint* point = GetPointById(id);
        if (!point)
            continue;
        if (IsReadSingly(*point)) {
            ++messages;
        } else if (++batch == MultiReadRequest::kMaxIndexes) {
            ++messages;
            batch = 0;
        }
    }
    return messages + (batch > 0 ? 1 : 0);
}

int DataBase::CountExpressReadMessages() const
{
    return CountMessages(expressScan.MainList());
}

int DataBase::CountPollReadMessages() const
{
    return CountMessages(expressScan.PolledList());
}

int DataBase::CountReadAllMessages() const
{
    std::vector<int> ids;
    for (const auto& p : points_)
        if (p && HasUsage(*p))
            ids.push_back(p->GetId());
    return CountMessages(ids);
}

void DataBase::Connect()
{
    // Logging on, the unit's values replace whatever was edited without it.
    DiscardEdits();
    auto version = DBPointFactory::Create(0);
    version->ReadFromUnit();
    const std::string text = version->ToString();
    version.reset();
    RidovazManager::Instance()->ReselectMap(text);
    ReadAll();
    sequencer_.ReadFromUnit();
    offline_ = false;
}

void DataBase::ReadAll()
{
    ReadBatched([](const DatabasePoint& p) { return HasUsage(p); });
    modbusList_.LoadFromUnit();
    sequencer_.ReadFromUnit();
    timers_.ReadFromUnit();
}

void DataBase::ExpressRead(bool alternateWanted)
{
    const int page = expressScan.GetPage();
    if (page == 16)
        timers_.ReadFromUnit();
    ReadBatched([&](const DatabasePoint& p) { return expressScan.Contains(p.GetId(), alternateWanted); });
    if (page == 12)
        sequencer_.ReadFromUnit();
    else if (page == 7)
        modbusList_.LoadFromUnit();
}

void DataBase::TrimCalibrationStreams(int streams)
{
    int lastClamped;
    std::string limitText;
    switch (streams) {
    case 0:
        lastClamped = 1617;
        limitText = "0";
        break;
    case 1:
        lastClamped = 1621;
        limitText = "1";
        break;
    case 3:
        lastClamped = 1625;
        limitText = "3";
        break;
    default:
        return;
    }
    const int limit = streams;
    for (int id = 1614; id <= lastClamped; ++id) {
        DatabasePoint* p = GetPointById(id);
        if (!p || !p->IsFresh() || !HasUsage(*p))
            continue;
        if (numtext::cStrtol(p->ToString()) > limit)
            p->SetPending(limitText);
    }
}

int DataBase::CountPoints(const std::function<bool(const DatabasePoint&)>& which) const
{
    return static_cast<int>(
        std::count_if(points_.begin(), points_.end(), [&](const auto& p) { return p && which(*p); }));
}

namespace {

bool unitMayHave(int status)
{
    // The request went out and its answer was damaged, lost, cut off or not the one expected.
    return status != commstatus::kRejected && status != commstatus::kPortNotOpen && status != commstatus::kCancelled;
}

std::string joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : "; ") + name;
    return text;
}

}  // namespace

std::string DataBase::SettleUnconfirmed(DatabasePoint& point, int status)
{
    const std::string name = point.GetName();
    if (status == commstatus::kCancelled)
        return "Whether the unit took " + name + " is not known: its write was cancelled.";
    if (!unitMayHave(status))
        return "The unit did not take " + name + ": the edit stays to be written again.";
    // What the unit holds is read back while the work may still read: the box then shows it. A
    // read-back the link kept repeating answers through tells nothing (it may be another point's).
    if (!FlowIsStopped()) {
        try {
            if (linkrepeats::ReadUntilNoRepeat([&] { point.ReadFromUnit(); }, [] {})) {
                point.SetFresh(true);
                return point.IsModified()
                           ? "Read back, the unit holds " + name + " as it was: the edit stays to be written again."
                           : "Read back, the unit holds " + name + " as written.";
            }
        } catch (const FlowStopped&) {
        } catch (const CommStatusError&) {
        }
    }
    return "Whether the unit took " + name + " is not known: it could not be read back.";
}

int DataBase::WriteAll()
{
    writeLeft_ = {};
    const auto edited = [](const DatabasePoint& p) {
        return p.IsFresh() && HasUsage(p) && p.IsModified() && p.IsWritable();
    };
    // What a write that ends part way leaves: the edits not sent stay pending (their boxes keep
    // what was typed), and the technician is told them by their points' names.
    DatabasePoint* sending = nullptr;
    const auto notSent = [&] {
        std::vector<std::string> names;
        for (const auto& p : points_)
            if (p && p.get() != sending && edited(*p)) {
                names.push_back(p->GetName());
                writeLeft_.notSent.push_back(p->GetId());
            }
        return names.empty() ? std::string() : "Not sent, kept to be written again: " + joined(names) + ".";
    };
    const auto held = [](std::initializer_list<std::string> parts) {
        std::string text;
        for (const std::string& part : parts)
            if (!part.empty())
                text += (text.empty() ? "" : "\n") + part;
        return text;
    };
    try {
        WriteAllSteps(edited, &sending);
    } catch (const FlowStopped&) {
        throw;
    } catch (const ReadBackError&) {
        throw;
    } catch (const CommStatusError& e) {
        const auto* upload = dynamic_cast<const PartWayError*>(&e);
        std::string point;
        if (sending) {
            writeLeft_.underWay = sending->GetId();
            point = SettleUnconfirmed(*sending, e.status);
        }
        // The leave names the edits left from the boxes; its report carries what the unit holds.
        const std::string unit = held({upload ? upload->held : std::string(), point});
        if (FlowIsStopped())
            FlowLeaves(held({"The unit holds the values written, but they are not stored.", unit}), false);
        else if (!unit.empty())
            FlowLeaves(unit, true);
        throw PartWayError(e.status, held({unit, notSent()}));
    } catch (const std::runtime_error& e) {
        const std::string rest = notSent();
        if (rest.empty())
            throw;
        throw std::runtime_error(std::string(e.what()) + "\n" + rest);
    }
    return 0;
}

void DataBase::WriteAllSteps(const std::function<bool(const DatabasePoint&)>& edited, DatabasePoint** sending)
{
    DatabasePoint* streams = GetPointById(kStreamsPointId);
    const int s = streams ? static_cast<int>(numtext::cStrtol(streams->ToString())) : 0;
    const int page = expressScan.GetPage();
    bool writeTimers = page == 16;
    if (page == 16)
        timers_.TrimToStreams(s);
    if (page == 8 && s == 0) {
        timers_.TrimToStreams(0);
        writeTimers = true;
    }
    streamsModified_ = streams && streams->IsModified();
    if (page == 3 || streamsModified_)
        TrimCalibrationStreams(s);
    if (page == 7) {
        TraceModbusList();
        modbusList_.UploadToUnit();
    }
    // A block the unit did not take ends the write as failed, named: the points after it are not
    // sent, and the block's edits stay to be written again.
    if (page == 12 || streamsModified_) {
        sequencer_.TrimToStreams(s);
        if (!sequencer_.WriteToUnit() && sequencer_.IsValid())
            throw std::runtime_error(kSequencerNotTakenText);
        TraceSequencerConfig();
        try {
            sequencer_.ReadFromUnit();
        } catch (const FlowStopped&) {
            throw;
        } catch (const CommStatusError& e) {
            throw ReadBackError("sequencer configuration", e.status);
        }
    }
    TracePoints(false);
    if (writeTimers && timers_.IsDirty() && !timers_.WriteToUnit() && timers_.IsValid())
        throw std::runtime_error(kTimersNotTakenText);
    const FlowPart part(CountPoints(edited), "points written");
    for (const auto& p : points_)
        if (p && edited(*p)) {
            *sending = p.get();
            p->WriteToUnit();
        }
    *sending = nullptr;
}

int DataBase::WriteDirect()
{
    TracePoints(true);
    const auto configuration = [](const DatabasePoint& p) {
        return HasUsage(p) && (p.GetUsageFlags() & ridovaz::kUseConfig) && p.IsWritable();
    };
    const int total = CountPoints(configuration);
    int written = 0;
    try {
        {
            const FlowPart part(total, "points written");
            for (const auto& p : points_)
                if (p && configuration(*p)) {
                    p->WriteToUnit();
                    ++written;
                }
        }
        TraceModbusList();
        modbusList_.UploadToUnit();
        timers_.WriteToUnit();
    } catch (const FlowStopped&) {
        throw;
    } catch (const CommStatusError& e) {
        // A file's configuration is told by its counts: its points are too many to name.
        std::string left;
        if (const auto* upload = dynamic_cast<const PartWayError*>(&e))
            left = "The unit holds the file's " + std::to_string(total) + " points.\n" + upload->held +
                   "\nThe timers were not sent.";
        else if (written < total)
            left = "The unit holds the first " + std::to_string(written) + " of the file's " + std::to_string(total) +
                   " points; the point under way may have been taken. The other points, the Modbus map and the "
                   "timers were not sent.";
        else
            left = "The unit holds the file's points and Modbus map; its timers may not have been taken.";
        FlowLeaves(left, !FlowIsStopped());
        throw PartWayError(e.status, left);
    }
    return 0;
}

int DataBase::WritePoint(int pointId)
{
    DatabasePoint* point = GetPointById(pointId);
    if (!point)
        return 30;
    // A value that did not reach the unit is not left behind for a later write to send: an
    // action (a clock, a tape advance) would reach the unit long after it was meant.
    if (!HasUsage(*point) || !point->IsFresh() || !point->IsWritable()) {
        DiscardEdit(*point);
        return kWritePointRefused;
    }
    TracePoints(false, point);
    try {
        point->WriteToUnit();
    } catch (const CommStatusError& e) {
        DiscardEdit(*point);
        // The request went out and its answer was damaged, lost or cut off: the unit may have
        // taken the value. The box shows what the unit holds, read back now, not the old value
        // it may no longer hold. A read that fails leaves the point stale.
        if (e.status == commstatus::kAnswerCut || e.status == commstatus::kInvalidResponse ||
            e.status == commstatus::kNoResponse) {
            try {
                if (!linkrepeats::ReadUntilNoRepeat([point] { point->ReadFromUnit(); }, [] {}))
                    point->SetFresh(false);
            } catch (...) {
                point->SetFresh(false);
            }
        }
        throw;
    } catch (...) {
        DiscardEdit(*point);
        throw;
    }
    return 0;
}
