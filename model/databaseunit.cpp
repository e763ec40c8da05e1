// Moving point values between the unit and the points. Nothing here keeps the status exceptions
// of the exchanges from the command that called: it decides what the user sees.
#include "commstatus.h"
#include "communications.h"
#include "database.h"
#include "linkrepeats.h"

#include "activeobjectengine.h"
#include "numbertext.h"
#include "workprogress.h"

#include "floatformat.h"
#include "unitholds.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <optional>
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

namespace {

// One value of a multi-read answer as its point's text; none for a type the multi-read does not
// carry.
std::optional<std::string> multiReadText(const DatabasePoint& point, const std::uint8_t* v)
{
    const std::string type = point.GetTypeName();
    if (type == "float") {
        float f;
        std::memcpy(&f, v, 4);
        return floatfmt::toolkitText(f);
    }
    if (type == "unsigned short")
        return std::to_string(v[0] | (v[1] << 8));
    if (type == "unsigned long") {
        const std::uint32_t u = v[0] | (v[1] << 8) | (v[2] << 16) | (static_cast<std::uint32_t>(v[3]) << 24);
        return std::to_string(static_cast<std::int32_t>(u));
    }
    // A bit mask of one byte takes its text as the byte itself.
    if (type == "unsigned char")
        return dynamic_cast<const Bits8DatabasePoint*>(&point) ? std::string(1, static_cast<char>(v[0]))
                                                               : std::to_string(v[0]);
    if (type == "boolean")
        return std::string(v[0] ? "True" : "False");
    return std::nullopt;
}

}  // namespace

template <typename Take>
void DataBase::ForEachMultiReadValue(const MultiReadRequest& request, int answerCount, const std::uint8_t* values,
                                     int valuesLength, Take take)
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
        if (const auto text = multiReadText(*point, v))
            take(k, *point, *text);
    }
}

void DataBase::UnpackMultiRead(const MultiReadRequest& request, int answerCount, const std::uint8_t* values,
                               int valuesLength, bool markFresh)
{
    ForEachMultiReadValue(request, answerCount, values, valuesLength,
                          [markFresh](int, DatabasePoint& point, const std::string& text) {
                              point.Receive(text);
                              if (markFresh)
                                  point.SetFresh(true);
                              try {
                                  point.NotifyObservers();
                              } catch (...) {
                                  // An observer's failure must not stop the other values from loading.
                              }
                          });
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

int DataBase::CountReadAllExchanges() const
{
    return CountReadAllMessages() + modbusList_.ExchangesToLoad() + 2;
}

int DataBase::CountExpressReadExchanges(bool alternateWanted) const
{
    const int page = expressScan.GetPage();
    const int blocks = page == 16 || page == 12 ? 1 : page == 7 ? modbusList_.ExchangesToLoad() : 0;
    return (alternateWanted ? CountPollReadMessages() : CountExpressReadMessages()) + blocks;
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

unitholds::ReadBack DataBase::ReadBackEdit(DatabasePoint& point)
{
    // The edit stays pending while the unit does not hold it: a read keeps a pending value that
    // differs, and the box shows what the unit holds. A read-back the link kept repeating answers
    // through tells nothing (it may be another point's): it counts as failed.
    try {
        if (!linkrepeats::ReadUntilNoRepeat([&] { point.ReadFromUnit(); }, [] {}))
            return unitholds::ReadBack::Failed;
        point.SetFresh(true);
        return point.IsModified() ? unitholds::ReadBack::AsItWas : unitholds::ReadBack::AsWritten;
    } catch (const CommStatusError&) {
        return unitholds::ReadBack::Failed;
    }
}

std::string DataBase::ReadBackSent(const std::vector<DatabasePoint*>& sent)
{
    using unitholds::ReadBack;
    std::vector<ReadBack> found(sent.size(), ReadBack::NotTried);
    const auto takeUnread = [&] {
        for (std::size_t i = 0; i < sent.size(); ++i)
            if (found[i] == ReadBack::NotTried)
                sent[i]->TakeSent();
    };
    // A leave stopped the work: nothing more is sent, and what was confirmed stands.
    if (sent.empty() || FlowIsStopped()) {
        takeUnread();
        return {};
    }
    const auto settle = [&](std::size_t i, bool held) {
        found[i] = held ? ReadBack::AsWritten : ReadBack::AsItWas;
        sent[i]->SetFresh(true);
    };
    // Twenty values a message; a value the multi-read does not carry (a text, or past a short
    // answer's count) is read on its own.
    const auto pass = [&] {
        std::fill(found.begin(), found.end(), ReadBack::NotTried);
        MultiReadRequest request;
        std::vector<std::size_t> of;
        const auto flush = [&] {
            if (request.count == 0)
                return;
            const MultiReadAnswer answer = CommDBPointFacade::Instance()->MultiRead(request);
            ForEachMultiReadValue(request, answer.count, answer.values.data(), static_cast<int>(answer.values.size()),
                                  [&](int k, DatabasePoint& point, const std::string& text) {
                                      settle(of[static_cast<std::size_t>(k)], point.ReceiveReadBack(text));
                                  });
            request = MultiReadRequest{};
            of.clear();
        };
        for (std::size_t i = 0; i < sent.size(); ++i) {
            if (IsReadSingly(*sent[i]))
                continue;
            request.indexes[request.count++] = sent[i]->GetIndex();
            of.push_back(i);
            if (request.count == MultiReadRequest::kMaxIndexes)
                flush();
        }
        flush();
        for (std::size_t i = 0; i < sent.size(); ++i)
            if (found[i] == ReadBack::NotTried)
                settle(i, sent[i]->ReadBackFromUnit());
    };
    bool clean = false;
    try {
        clean = linkrepeats::ReadUntilNoRepeat(pass, [] {});
    } catch (const FlowStopped&) {
        takeUnread();
        return {};
    } catch (const CommStatusError&) {
    }
    // What a read that failed, or one the link kept repeating answers through, found differing
    // tells nothing: the value sent stays to be written again, its hold not known.
    std::vector<std::string> told;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        if (found[i] == ReadBack::AsWritten)
            continue;
        const ReadBack readBack = clean && found[i] == ReadBack::AsItWas ? ReadBack::AsItWas : ReadBack::Failed;
        told.push_back(unitholds::OfValue({sent[i]->GetName(), unitholds::Hold::MayHold, readBack}));
    }
    return unitholds::Lines(told);
}

void DataBase::ReadBackBlock(const std::string& block, const std::function<bool()>& readBack)
{
    bool held = false;
    try {
        held = readBack();
    } catch (const FlowStopped&) {
        throw;
    } catch (const CommStatusError& e) {
        throw ReadBackError(block, e.status);
    }
    if (!held) {
        const std::string found =
            unitholds::OfValue({"the " + block, unitholds::Hold::MayHold, unitholds::ReadBack::AsItWas});
        FlowLeaves(found, true);
        throw NotHeldAsWritten(found);
    }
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
        return unitholds::EditsNotSent(names);
    };
    std::vector<DatabasePoint*> sent;
    try {
        WriteAllSteps(edited, &sending, &sent);
    } catch (const FlowStopped&) {
        // Stopped before its next point went: what the unit holds is what was answered. A block
        // stopped before the points (the Modbus map) has told its own.
        if (sending)
            FlowLeaves(unitholds::OfEdits(writeLeft_.written), false);
        throw;
    } catch (const ReadBackError&) {
        throw;
    } catch (const CommStatusError& e) {
        const auto* upload = dynamic_cast<const PartWayError*>(&e);
        // The point under way as the rule leaves it; one the unit may hold is read back once the
        // failure has been told, unless a leave stopped the write or the link's cancel ended it.
        unitholds::Settled point;
        if (sending) {
            writeLeft_.underWay = sending->GetId();
            point = {sending->GetName(), unitholds::OfFailure(e), unitholds::ReadBack::NotTried,
                     e.status == commstatus::kCancelled};
            if (point.hold == unitholds::Hold::MayHold && !point.cancelled && !FlowIsStopped())
                point.readBack = unitholds::ReadBack::Pending;
        }
        // The leave names the edits left from the boxes; its report carries what the unit holds.
        const std::string unit =
            unitholds::Lines({upload ? upload->held : std::string(), sending ? unitholds::OfValue(point) : ""});
        if (FlowIsStopped())
            FlowLeaves(unitholds::Lines({sending ? unitholds::OfEdits(writeLeft_.written) : std::string(), unit}),
                       false);
        else if (!unit.empty())
            FlowLeaves(unit, true);
        std::function<std::string()> readBack = upload ? upload->readBack : nullptr;
        if (point.readBack == unitholds::ReadBack::Pending)
            readBack = [this, at = sending, point]() mutable {
                point.readBack = ReadBackEdit(*at);
                return unitholds::OfValue(point);
            };
        throw PartWayError(e.status, unitholds::Lines({unit, notSent()}), std::move(readBack));
    } catch (const NotHeldAsWritten& e) {
        const std::string rest = notSent();
        if (rest.empty())
            throw;
        throw NotHeldAsWritten(std::string(e.what()) + "\n" + rest);
    } catch (const BlockNotConfirmed& e) {
        const std::string rest = notSent();
        if (rest.empty())
            throw;
        throw BlockNotConfirmed(std::string(e.what()) + "\n" + rest);
    } catch (const std::runtime_error& e) {
        const std::string rest = notSent();
        if (rest.empty())
            throw;
        throw std::runtime_error(std::string(e.what()) + "\n" + rest);
    }
    // Every request was confirmed; the points are the unit's as it holds them, read back.
    const std::string found = ReadBackSent(sent);
    if (!found.empty()) {
        FlowLeaves(found, true);
        throw NotHeldAsWritten(found);
    }
    return 0;
}

void DataBase::WriteAllSteps(const std::function<bool(const DatabasePoint&)>& edited, DatabasePoint** sending,
                             std::vector<DatabasePoint*>* sent)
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
    // The write counts what it sends, now that the pages have given their values: a block not
    // held is not sent, and the sequencer is read back.
    std::vector<int> edits;
    for (const auto& p : points_)
        if (p && edited(*p))
            edits.push_back(p->GetId());
    workprogress::Expect((page == 7 ? 2 * modbusList_.ExchangesToUpload() - 1 : 0) +
                         (page == 12 || streamsModified_ ? (sequencer_.IsValid() ? 2 : 1) : 0) +
                         (writeTimers && timers_.IsDirty() && timers_.IsValid() ? 2 : 0) +
                         static_cast<int>(edits.size()) + CountMessages(edits));
    if (page == 7) {
        TraceModbusList();
        modbusList_.UploadToUnit();
    }
    // A block the unit did not take ends the write as failed, named: the points after it are not
    // sent, and the block's edits stay to be written again.
    if (page == 12 || streamsModified_) {
        sequencer_.TrimToStreams(s);
        if (!sequencer_.WriteToUnit() && sequencer_.IsValid())
            throw BlockNotConfirmed(unitholds::kSequencerNotConfirmed);
        TraceSequencerConfig();
        ReadBackBlock("sequencer configuration", [this] {
            // One the program never held is read for the screen.
            if (sequencer_.IsValid())
                return sequencer_.ReadBack();
            sequencer_.ReadFromUnit();
            return true;
        });
    }
    TracePoints(false);
    if (writeTimers && timers_.IsDirty() && timers_.IsValid()) {
        if (!timers_.WriteToUnit())
            throw BlockNotConfirmed(unitholds::kTimersNotConfirmed);
        ReadBackBlock("timer configuration", [this] { return timers_.ReadBack(); });
    }
    const FlowPart part(CountPoints(edited), "points written");
    SendPoints(edited, sending, sent, &writeLeft_.written, [&](const DatabasePoint& point) {
        // What a stop would leave, named, should a leave ask while this point is under way.
        std::vector<std::string> after;
        bool past = false;
        for (const auto& q : points_) {
            past = past || q.get() == &point;
            if (past && q && q.get() != &point && edited(*q))
                after.push_back(q->GetName());
        }
        FlowNowLeavesIfStopped(unitholds::EditsIfStopped(writeLeft_.written, point.GetName(), after));
    });
}

void DataBase::SendPoints(const std::function<bool(const DatabasePoint&)>& which, DatabasePoint** sending,
                          std::vector<DatabasePoint*>* sent, int* count,
                          const std::function<void(const DatabasePoint&)>& before)
{
    // A value that changes the unit's is the unit's once read back (ReadBackSent); one the unit
    // was read holding already needs no read-back, whatever became of its write. A write that
    // ends part way takes those confirmed before it as the unit's, unread.
    try {
        for (const auto& p : points_)
            if (p && which(*p)) {
                *sending = p.get();
                if (before)
                    before(*p);
                if (p->IsFresh() && !p->IsModified())
                    p->WriteToUnit();
                else if (p->SendToUnit() == 0)
                    sent->push_back(p.get());
                if (count)
                    ++*count;
            }
        *sending = nullptr;
    } catch (...) {
        for (DatabasePoint* point : *sent)
            point->TakeSent();
        sent->clear();
        throw;
    }
}

int DataBase::WriteDirect()
{
    TracePoints(true);
    directLeft_.clear();
    const auto configuration = [](const DatabasePoint& p) {
        return HasUsage(p) && (p.GetUsageFlags() & ridovaz::kUseConfig) && p.IsWritable();
    };
    const int total = CountPoints(configuration);
    std::vector<int> changing;
    for (const auto& p : points_)
        if (p && configuration(*p) && (!p->IsFresh() || p->IsModified()))
            changing.push_back(p->GetId());
    // The points, the list and the timers, each followed by its read-back (the points' of those
    // the write changes).
    workprogress::Expect(total + CountMessages(changing) + 2 * modbusList_.ExchangesToUpload() - 1 +
                         (timers_.IsValid() ? 2 : 0));
    int written = 0;
    DatabasePoint* sending = nullptr;
    bool pointsDone = false;
    bool timersUnderWay = false;
    // What the unit holds when the write ends here: a file's configuration is told by its counts,
    // its points being too many to name, with the point under way by its name. Copied into the
    // read-back, which runs once the failure has been told.
    const auto left = [file = directIsFile_](int written, int total, bool pointsDone, bool timersUnderWay,
                                             const unitholds::Settled& point, const std::string& map,
                                             const unitholds::Settled& timers) {
        using unitholds::ConfigPart;
        if (!pointsDone)
            return unitholds::OfConfiguration(file, ConfigPart::Points,
                                              unitholds::OfConfigurationPoints(file, written, total, point));
        if (!timersUnderWay)
            return unitholds::OfConfiguration(file, ConfigPart::ModbusMapAndTimers,
                                              unitholds::Lines({map, "The timers were not sent."}));
        return unitholds::OfConfiguration(file, ConfigPart::ModbusMapAndTimers,
                                          "The unit holds the Modbus map. " + unitholds::OfValue(timers, false));
    };
    // What a read-back found the unit does not hold as written ends the write there: nothing more
    // is sent, least of all the store.
    const auto notHeld = [this](const std::string& found) {
        directLeft_ = found;
        FlowLeaves(directLeft_ + unitholds::NotRebooted(directIsFile_), true);
        return NotHeldAsWritten(directLeft_);
    };
    try {
        std::vector<DatabasePoint*> sent;
        {
            const FlowPart part(total, "points written");
            SendPoints(configuration, &sending, &sent, &written, [&](const DatabasePoint& point) {
                FlowNowLeavesIfStopped(unitholds::OfConfigurationWrite(
                    directIsFile_, unitholds::ConfigPart::Points,
                    unitholds::OfConfigurationPoints(directIsFile_, written, total,
                                                     unitholds::UnderWay(point.GetName()))));
            });
        }
        if (const std::string found = ReadBackSent(sent); !found.empty())
            throw notHeld(unitholds::Lines(
                {unitholds::OfConfiguration(directIsFile_, unitholds::ConfigPart::ModbusMapAndTimers, {}, false),
                 found}));
        pointsDone = true;
        FlowNowLeavesIfStopped(
            unitholds::OfConfigurationWrite(directIsFile_, unitholds::ConfigPart::ModbusMapAndTimers));
        TraceModbusList();
        {
            // A stop during the map leaves it as the map's own words say, within the whole.
            ModbusList::SetStopWordsWithin([file = directIsFile_](const std::string& map) {
                return unitholds::OfConfigurationWrite(file, unitholds::ConfigPart::ModbusMapAndTimers,
                                                       unitholds::Lines({map, "The timers were not sent."}));
            });
            struct Unset {
                ~Unset() { ModbusList::SetStopWordsWithin(nullptr); }
            } unset;
            try {
                modbusList_.UploadToUnit();
            } catch (const NotHeldAsWritten& e) {
                throw notHeld(left(written, total, true, false, {}, e.what(), {}));
            }
        }
        timersUnderWay = true;
        if (timers_.IsValid()) {
            timers_.WriteToUnit();
            if (!timers_.ReadBack())
                throw notHeld(left(written, total, true, true, {}, {},
                                   {"its timers", unitholds::Hold::MayHold, unitholds::ReadBack::AsItWas}));
        }
    } catch (const CommStatusError& e) {
        const bool stopped = dynamic_cast<const FlowStopped*>(&e) != nullptr;
        const auto* upload = dynamic_cast<const PartWayError*>(&e);
        unitholds::Settled point;
        if (sending && !stopped) {
            point = {sending->GetName(), unitholds::OfFailure(e), unitholds::ReadBack::NotTried,
                     e.status == commstatus::kCancelled};
            if (point.hold == unitholds::Hold::MayHold && !point.cancelled && !FlowIsStopped())
                point.readBack = unitholds::ReadBack::Pending;
        }
        const unitholds::Settled timers{"its timers", stopped ? unitholds::Hold::NotTaken : unitholds::OfFailure(e)};
        directLeft_ = left(written, total, pointsDone, timersUnderWay, point,
                           upload ? upload->held : ModbusList::LastUploadLeft(), timers);
        FlowLeaves(directLeft_ + unitholds::NotRebooted(directIsFile_), !stopped && !FlowIsStopped());
        if (stopped)
            throw;
        std::function<std::string()> readBack;
        if (upload && upload->readBack)
            readBack = [this, left, mapReadBack = upload->readBack, written, total, timers] {
                directLeft_ = left(written, total, true, false, {}, mapReadBack(), timers);
                return directLeft_;
            };
        if (point.readBack == unitholds::ReadBack::Pending)
            readBack = [this, left, at = sending, point, written, total, timers]() mutable {
                point.readBack = ReadBackEdit(*at);
                directLeft_ = left(written, total, false, false, point, {}, timers);
                return directLeft_;
            };
        throw PartWayError(e.status, directLeft_, std::move(readBack));
    }
    return 0;
}

int DataBase::WritePoint(int pointId)
{
    DatabasePoint* point = GetPointById(pointId);
    if (!point)
        return 30;
    pointWrite_ = PointWrite{pointId, unitholds::Hold::NotTaken, unitholds::ReadBack::NotTried,
                             false,   point->ToString(),         pointWrite_.serial + 1};
    // A value that did not reach the unit is not left behind for a later write to send: an
    // action (a clock, a tape advance) would reach the unit long after it was meant.
    if (!HasUsage(*point) || !point->IsFresh() || !point->IsWritable()) {
        DiscardEdit(*point);
        return kWritePointRefused;
    }
    TracePoints(false, point);
    try {
        point->WriteToUnit();
        pointWrite_.hold = unitholds::Hold::Taken;
    } catch (const std::exception& e) {
        DiscardEdit(*point);
        pointWrite_.hold = unitholds::OfFailure(e);
        const auto* link = dynamic_cast<const CommStatusError*>(&e);
        pointWrite_.cancelled = link && link->status == commstatus::kCancelled && link->sent;
        // The unit may have taken the value: the box shows neither the old value, which the unit
        // may no longer hold, nor the one sent, until the point is read back once the failure has
        // been told (ReadBackLastPointWrite). A point not read back stays stale.
        if (pointWrite_.hold == unitholds::Hold::MayHold) {
            point->SetFresh(false);
            if (!pointWrite_.cancelled && !FlowIsStopped())
                pointWrite_.readBack = unitholds::ReadBack::Pending;
        }
        throw;
    }
    return 0;
}

unitholds::ReadBack DataBase::ReadBackLastPointWrite()
{
    if (pointWrite_.readBack != unitholds::ReadBack::Pending)
        return pointWrite_.readBack;
    DatabasePoint* point = GetPointById(pointWrite_.pointId);
    if (!point || FlowIsStopped()) {
        pointWrite_.readBack = unitholds::ReadBack::NotTried;
        return pointWrite_.readBack;
    }
    try {
        // Read as a read is; through repeats to the end it tells nothing, and the point stays stale.
        if (!linkrepeats::ReadUntilNoRepeat([point] { point->ReadFromUnit(); }, [] {})) {
            pointWrite_.readBack = unitholds::ReadBack::Failed;
            return pointWrite_.readBack;
        }
        point->SetFresh(true);
        pointWrite_.readBack =
            point->DiffersFromUnit(pointWrite_.written) ? unitholds::ReadBack::AsItWas : unitholds::ReadBack::AsWritten;
    } catch (const CommStatusError&) {
        pointWrite_.readBack = unitholds::ReadBack::Failed;
    }
    return pointWrite_.readBack;
}

unitholds::Settled DataBase::LastPointWriteSettled() const
{
    return {GetPointNameOrUnknown(pointWrite_.pointId), pointWrite_.hold, pointWrite_.readBack, pointWrite_.cancelled};
}
