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

void DataBase::ForEachMultiReadValue(const MultiReadRequest& request, int answerCount, const std::uint8_t* values,
                                     int valuesLength,
                                     const std::function<void(int, DatabasePoint&, const std::string&)>& take)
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

namespace {

// Whether the point's value is one the unit was read holding already: its write changes nothing,
// whatever became of it, and it needs no read-back.
bool changesNothing(const DatabasePoint& point)
{
    return point.IsFresh() && !point.IsModified();
}

}  // namespace

unitholds::ReadBack DataBase::ReadBackBlock(const std::function<bool()>& readBack, int* failure)
{
    try {
        return readBack() ? unitholds::ReadBack::AsWritten : unitholds::ReadBack::AsItWas;
    } catch (const FlowStopped&) {
        throw;
    } catch (const CommStatusError& e) {
        if (failure)
            *failure = e.status;
    }
    return unitholds::ReadBack::Failed;
}

std::string DataBase::OfBlock(const std::string& block, unitholds::ReadBack found)
{
    return unitholds::OfValue({block, unitholds::Hold::MayHold, found}, false);
}

void DataBase::ReadBackWhole(const std::vector<DatabasePoint*>& sent)
{
    if (sent.empty())
        return;
    const PointsReadBack found = ReadBackPoints(sent);
    // A leave stopped the write as it ended: a stop reads nothing back, and the points confirmed
    // are told as such.
    if (FlowIsStopped()) {
        for (const DatabasePoint* point : sent)
            writeLeft_.named.push_back(point->GetId());
        FlowLeaves(unitholds::OfEdits(ShownNames(sent)), false);
        throw FlowStopped();
    }
    const std::vector<unitholds::Settled> values = Findings(sent, found);
    bool asItWas = false;
    bool allHeld = true;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        if (found.found[i] == unitholds::ReadBack::AsWritten)
            continue;
        allHeld = false;
        asItWas = asItWas || found.found[i] == unitholds::ReadBack::AsItWas;
        writeLeft_.named.push_back(sent[i]->GetId());
    }
    if (allHeld)
        return;
    const std::string words = unitholds::OfReadBack(values);
    FlowLeaves(words, true);
    if (asItWas)
        throw NotHeldAsWritten(words);
    throw NotReadBack(words, found.failure);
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
    std::vector<DatabasePoint*> sent;
    const auto notSent = [&] {
        std::vector<std::string> names;
        for (const auto& p : points_)
            if (p && p.get() != sending && edited(*p) && std::find(sent.begin(), sent.end(), p.get()) == sent.end()) {
                names.push_back(ShownName(*p));
                writeLeft_.notSent.push_back(p->GetId());
            }
        return unitholds::EditsNotSent(names);
    };
    // A stop reads nothing back: the points confirmed are named as not known, and the one whose
    // exchange the stop let end (wentUnderWay) too; none is named again among the edits not
    // written.
    const auto stoppedWords = [&](const DatabasePoint* wentUnderWay) {
        for (const DatabasePoint* point : sent)
            writeLeft_.named.push_back(point->GetId());
        std::vector<DatabasePoint*> confirmed = sent;
        if (wentUnderWay)
            confirmed.erase(std::remove(confirmed.begin(), confirmed.end(), wentUnderWay), confirmed.end());
        return unitholds::Lines(
            {unitholds::OfEdits(ShownNames(confirmed)),
             wentUnderWay ? unitholds::OfValue({ShownName(*wentUnderWay), unitholds::Hold::MayHold}) : ""});
    };
    // The block under way (the sequencer, the timers), read back should its write fail.
    BlockUnderWay block;
    try {
        WriteAllSteps(edited, &sending, &sent, &block);
    } catch (const FlowStopped&) {
        // Stopped before its next point went. A block stopped before the points (the Modbus map)
        // has told its own.
        if (sending)
            FlowLeaves(stoppedWords(nullptr), false);
        throw;
    } catch (const CommStatusError& e) {
        const auto* upload = dynamic_cast<const PartWayError*>(&e);
        // The point under way went, whatever its exchange's status says: it is read back with
        // the others, and the read-back alone names what the unit holds of each.
        if (sending) {
            writeLeft_.underWay = sending->GetId();
            if (unitholds::Went(e))
                sent.push_back(sending);
        }
        if (FlowIsStopped()) {
            const DatabasePoint* wentUnderWay = sending && unitholds::Went(e) ? sending : nullptr;
            FlowLeaves(
                unitholds::Lines({upload ? upload->held : std::string(), sending ? stoppedWords(wentUnderWay) : ""}),
                false);
            throw;
        }
        // Told first, before anything more is asked of the unit: that a write failed (a refusal
        // names no point: its answer may be another request's), and what is read back next.
        const bool blockWent = block.readBack && unitholds::Went(e);
        const std::string unit = unitholds::Lines(
            {upload ? upload->held : std::string(), unitholds::Refused(e) ? unitholds::kRefusedAWrite : "",
             unitholds::ReadBackNext(ShownNames(sent)),
             blockWent ? OfBlock(block.name, unitholds::ReadBack::Pending) : std::string()});
        if (!unit.empty())
            FlowLeaves(unit, true);
        std::function<std::string()> readBack = upload ? upload->readBack : nullptr;
        if (blockWent)
            readBack = [block] { return OfBlock(block.name, ReadBackBlock(block.readBack, nullptr)); };
        if (!sent.empty())
            readBack = [this, sent] {
                const PointsReadBack found = ReadBackPoints(sent);
                for (std::size_t i = 0; i < sent.size(); ++i)
                    if (found.found[i] != unitholds::ReadBack::AsWritten)
                        writeLeft_.named.push_back(sent[i]->GetId());
                return unitholds::OfReadBack(Findings(sent, found));
            };
        const std::string rest = notSent();
        throw PartWayError(e.status, unitholds::Lines({unit, rest}), std::move(readBack));
    } catch (const NotHeldAsWritten& e) {
        const std::string rest = notSent();
        if (rest.empty())
            throw;
        throw NotHeldAsWritten(std::string(e.what()) + "\n" + rest);
    } catch (const NotReadBack& e) {
        const std::string rest = notSent();
        if (rest.empty())
            throw;
        throw NotReadBack(std::string(e.what()) + "\n" + rest, e.status);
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
    ReadBackWhole(sent);
    return 0;
}

void DataBase::WriteAllSteps(const std::function<bool(const DatabasePoint&)>& edited, DatabasePoint** sending,
                             std::vector<DatabasePoint*>* sent, BlockUnderWay* underWay)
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
    workprogress::Expect((page == kModbusPage ? 2 * modbusList_.ExchangesToUpload() - 1 : 0) +
                         (page == 12 || streamsModified_ ? (sequencer_.IsValid() ? 2 : 1) : 0) +
                         (writeTimers && timers_.IsDirty() && timers_.IsValid() ? 2 : 0) +
                         static_cast<int>(edits.size()) + CountMessages(edits));
    if (page == kModbusPage) {
        TraceModbusList();
        modbusList_.UploadToUnit();
    }
    // A block is read back once its write has ended, confirmed or not (an answer of another type
    // is no confirmation); one the unit does not hold as written ends the write as failed, named:
    // the points after it are not sent, and the block's edits stay to be written again.
    const auto writeBlock = [&](const BlockUnderWay& block, const char* notConfirmed,
                                const std::function<bool()>& write) {
        *underWay = block;
        const bool confirmed = write();
        *underWay = {};
        int failure = 0;
        const unitholds::ReadBack found = ReadBackBlock(block.readBack, &failure);
        if (found == unitholds::ReadBack::AsWritten)
            return;
        const std::string words = OfBlock(block.name, found);
        FlowLeaves(words, true);
        if (!confirmed)
            throw BlockNotConfirmed(std::string(notConfirmed) + "\n" + words);
        if (found == unitholds::ReadBack::Failed)
            throw NotReadBack(words, failure);
        throw NotHeldAsWritten(words);
    };
    if (page == 12 || streamsModified_) {
        sequencer_.TrimToStreams(s);
        const BlockUnderWay sequencer{"the sequencer configuration", [this] {
                                          // One the program never held is read for the screen.
                                          if (sequencer_.IsValid())
                                              return sequencer_.ReadBack();
                                          sequencer_.ReadFromUnit();
                                          return true;
                                      }};
        writeBlock(sequencer, unitholds::kSequencerNotConfirmed, [this] {
            const bool confirmed = sequencer_.WriteToUnit() || !sequencer_.IsValid();
            TraceSequencerConfig();
            return confirmed;
        });
    }
    TracePoints(false);
    if (writeTimers && timers_.IsDirty() && timers_.IsValid()) {
        const BlockUnderWay timers{"the timer configuration", [this] { return timers_.ReadBack(); }};
        writeBlock(timers, unitholds::kTimersNotConfirmed, [this] { return timers_.WriteToUnit(); });
    }
    const FlowPart part(CountPoints(edited), "points written");
    SendPoints(edited, sending, sent, &writeLeft_.written, [&](const DatabasePoint& point) {
        // What a stop would leave, named, should a leave ask while this point is under way.
        std::vector<std::string> after;
        bool past = false;
        for (const auto& q : points_) {
            past = past || q.get() == &point;
            if (past && q && q.get() != &point && edited(*q))
                after.push_back(ShownName(*q));
        }
        FlowNowLeavesIfStopped(unitholds::EditsIfStopped(writeLeft_.written, ShownName(point), after));
    });
}

void DataBase::SendPoints(const std::function<bool(const DatabasePoint&)>& which, DatabasePoint** sending,
                          std::vector<DatabasePoint*>* sent, int* count,
                          const std::function<void(const DatabasePoint&)>& before)
{
    // A value that changes the unit's is the unit's once read back (ReadBackPoints); one the unit
    // was read holding already needs no read-back, whatever became of its write.
    for (const auto& p : points_)
        if (p && which(*p)) {
            *sending = p.get();
            if (before)
                before(*p);
            if (changesNothing(*p))
                p->WriteToUnit();
            else if (p->SendToUnit() == 0)
                sent->push_back(p.get());
            if (count)
                ++*count;
        }
    *sending = nullptr;
}

int DataBase::WriteDirect()
{
    TracePoints(true);
    directLeft_.clear();
    const bool file = directIsFile_;
    const auto configuration = [](const DatabasePoint& p) {
        return HasUsage(p) && (p.GetUsageFlags() & ridovaz::kUseConfig) && p.IsWritable();
    };
    const int total = CountPoints(configuration);
    std::vector<int> changing;
    for (const auto& p : points_)
        if (p && configuration(*p) && !changesNothing(*p))
            changing.push_back(p->GetId());
    // The points, the list and the timers, each followed by its read-back (the points' of those
    // the write changes).
    workprogress::Expect(total + CountMessages(changing) + 2 * modbusList_.ExchangesToUpload() - 1 +
                         (timers_.IsValid() ? 2 : 0));
    int written = 0;
    DatabasePoint* sending = nullptr;
    bool pointsDone = false;
    bool timersUnderWay = false;
    std::vector<DatabasePoint*> sent;
    // What the unit holds when the write ends here: a file's configuration is told by its counts,
    // its points being too many to name, with those the read-back found not held as written by
    // their names.
    const auto left = [file](bool pointsDone, bool timersUnderWay, const std::string& points, const std::string& map,
                             const std::string& timers) {
        using unitholds::ConfigPart;
        if (!pointsDone)
            return unitholds::OfConfiguration(file, ConfigPart::Points, points);
        if (!timersUnderWay)
            return unitholds::OfConfiguration(file, ConfigPart::ModbusMapAndTimers,
                                              unitholds::Lines({map, "The timers were not sent."}));
        return unitholds::OfConfiguration(file, ConfigPart::ModbusMapAndTimers,
                                          "The unit holds the Modbus map. " + timers);
    };
    // What a read-back found the unit does not hold as written ends the write there: nothing more
    // is sent, least of all the store.
    // notRead: nothing found as it was, some not read back (failure: the read's status).
    const auto notHeld = [this, file](const std::string& found, bool notRead, int failure) {
        directLeft_ = found;
        FlowLeaves(directLeft_ + unitholds::NotStored(file), true);
        if (notRead)
            throw NotReadBack(directLeft_, failure);
        throw NotHeldAsWritten(directLeft_);
    };
    // wentUnderWay: the point whose exchange the stop let end, not read back; changing: the points
    // confirmed that change the unit's values.
    const auto stoppedInPoints = [&](const DatabasePoint* wentUnderWay, int changing) {
        directLeft_ =
            left(false, false,
                 unitholds::ConfigurationPointsIfStopped(file, written, total, changing,
                                                         wentUnderWay ? ShownName(*wentUnderWay) : std::string(), true),
                 {}, {});
        FlowLeaves(directLeft_ + unitholds::NotStored(file), false);
    };
    try {
        {
            const FlowPart part(total, "points written");
            SendPoints(configuration, &sending, &sent, &written, [&](const DatabasePoint& point) {
                FlowNowLeavesIfStopped(unitholds::OfConfigurationWrite(
                    file, unitholds::ConfigPart::Points,
                    unitholds::ConfigurationPointsIfStopped(file, written, total, static_cast<int>(sent.size()),
                                                            ShownName(point))));
            });
        }
        {
            const PointsReadBack found = ReadBackPoints(sent);
            if (FlowIsStopped()) {
                stoppedInPoints(nullptr, static_cast<int>(sent.size()));
                throw FlowStopped();
            }
            const std::string notHeldLines = unitholds::NotHeldLines(Findings(sent, found));
            if (!notHeldLines.empty()) {
                bool asItWas = false;
                for (const unitholds::ReadBack each : found.found)
                    asItWas = asItWas || each == unitholds::ReadBack::AsItWas;
                notHeld(unitholds::OfConfiguration(
                            file, unitholds::ConfigPart::ModbusMapAndTimers,
                            unitholds::ConfigurationPointsRead(file, written, total, notHeldLines), false),
                        !asItWas, found.failure);
            }
        }
        pointsDone = true;
        FlowNowLeavesIfStopped(unitholds::OfConfigurationWrite(file, unitholds::ConfigPart::ModbusMapAndTimers));
        TraceModbusList();
        {
            // A stop during the map leaves it as the map's own words say, within the whole.
            ModbusList::SetStopWordsWithin([file](const std::string& map) {
                return unitholds::OfConfigurationWrite(file, unitholds::ConfigPart::ModbusMapAndTimers,
                                                       unitholds::Lines({map, "The timers were not sent."}));
            });
            struct Unset {
                ~Unset() { ModbusList::SetStopWordsWithin(nullptr); }
            } unset;
            try {
                modbusList_.UploadToUnit();
            } catch (const NotHeldAsWritten& e) {
                notHeld(left(true, false, {}, e.what(), {}), false, 0);
            } catch (const NotReadBack& e) {
                notHeld(left(true, false, {}, e.what(), {}), true, e.status);
            }
        }
        timersUnderWay = true;
        if (timers_.IsValid()) {
            timers_.WriteToUnit();
            int failure = 0;
            const unitholds::ReadBack found = ReadBackBlock([this] { return timers_.ReadBack(); }, &failure);
            if (found != unitholds::ReadBack::AsWritten)
                notHeld(left(true, true, {}, {}, OfBlock("its timers", found)), found == unitholds::ReadBack::Failed,
                        failure);
        }
    } catch (const FlowStopped&) {
        if (!pointsDone && directLeft_.empty())
            stoppedInPoints(nullptr, static_cast<int>(sent.size()));
        else if (timersUnderWay)
            FlowLeaves(left(true, true, {}, {}, OfBlock("its timers", unitholds::ReadBack::NotTried)) +
                           unitholds::NotStored(file),
                       false);
        throw;
    } catch (const CommStatusError& e) {
        const auto* upload = dynamic_cast<const PartWayError*>(&e);
        const bool went = unitholds::Went(e);
        const int changing = static_cast<int>(sent.size());
        const bool underWayWent = !pointsDone && sending && went;
        // Its confirmation did not come: what the unit holds of it is read back, even of a value
        // the unit was read holding before (a stop reads nothing, and tells it not known).
        if (underWayWent)
            sent.push_back(sending);
        const int sentCount = written + (underWayWent ? 1 : 0);
        if (FlowIsStopped()) {
            if (!pointsDone)
                stoppedInPoints(underWayWent ? sending : nullptr, changing);
            throw;
        }
        const std::string refused = unitholds::Refused(e) ? unitholds::kRefusedAWrite : "";
        // What is known of the points before the read-back: those confirmed as a stop would say
        // them (but read back next), then the point under way.
        const std::string pointsBeforeReadBack =
            pointsDone ? unitholds::ConfigurationPointsRead(file, sentCount, total, {}, !sent.empty())
                       : unitholds::ConfigurationPointsConfirmed(file, written, total, changing, true) +
                             (underWayWent ? " " + unitholds::OfValue({ShownName(*sending), unitholds::Hold::MayHold,
                                                                       unitholds::ReadBack::Pending},
                                                                      false)
                                           : std::string());
        const std::string timers = went ? OfBlock("its timers", unitholds::ReadBack::Pending)
                                        : unitholds::OfValue({"its timers", unitholds::Hold::NotTaken}, false);
        directLeft_ = left(pointsDone, timersUnderWay, unitholds::Lines({refused, pointsBeforeReadBack}),
                           upload ? upload->held : ModbusList::LastUploadLeft(), timers);
        FlowLeaves(directLeft_ + unitholds::NotStored(file), true);
        std::function<std::string()> readBack;
        if (upload && upload->readBack)
            readBack = [this, left, mapReadBack = upload->readBack] {
                directLeft_ = left(true, false, {}, mapReadBack(), {});
                return directLeft_;
            };
        if (timersUnderWay && went)
            readBack = [this, left] {
                directLeft_ =
                    left(true, true, {}, {},
                         OfBlock("its timers", ReadBackBlock([this] { return timers_.ReadBack(); }, nullptr)));
                return directLeft_;
            };
        if (!pointsDone && !sent.empty())
            readBack = [this, left, sent, sentCount, total, file] {
                const PointsReadBack found = ReadBackPoints(sent);
                directLeft_ = left(false, false,
                                   unitholds::ConfigurationPointsRead(file, sentCount, total,
                                                                      unitholds::NotHeldLines(Findings(sent, found))),
                                   {}, {});
                return directLeft_;
            };
        throw PartWayError(e.status, directLeft_, std::move(readBack));
    }
    return 0;
}

int DataBase::WritePoint(int pointId)
{
    return WriteOnePoint(pointId, true);
}

int DataBase::WriteRequest(int pointId)
{
    return WriteOnePoint(pointId, false);
}

int DataBase::WriteOnePoint(int pointId, bool readBack)
{
    DatabasePoint* point = GetPointById(pointId);
    if (!point)
        return 30;
    pointWrite_ = PointWrite{pointId, unitholds::Hold::NotTaken, unitholds::ReadBack::NotTried, false, 0,
                             0,       point->ToString(),         pointWrite_.serial + 1};
    // A value that did not reach the unit is not left behind for a later write to send: a request
    // (a clock, a tape advance) would reach the unit long after it was meant.
    if (!HasUsage(*point) || !point->IsFresh() || !point->IsWritable()) {
        DiscardEdit(*point);
        return kWritePointRefused;
    }
    TracePoints(false, point);
    std::exception_ptr failure;
    try {
        // A request is told as sent and confirmed; a value is the unit's once read back.
        if (readBack)
            point->SendToUnit();
        else
            point->WriteToUnit();
        pointWrite_.hold = unitholds::Hold::Taken;
    } catch (const std::exception& e) {
        failure = std::current_exception();
        pointWrite_.hold = unitholds::OfFailure(e);
        const auto* link = dynamic_cast<const CommStatusError*>(&e);
        pointWrite_.status = link ? link->status : 0;
        pointWrite_.cancelled = link && link->status == commstatus::kCancelled && link->sent;
    }
    if (!readBack) {
        if (failure) {
            DiscardEdit(*point);
            if (pointWrite_.hold == unitholds::Hold::MayHold)
                unitholds::NoteNotConfirmed(unitholds::kRequestReached);
            std::rethrow_exception(failure);
        }
        return 0;
    }
    // Whatever its exchange's status, a value that went is read back: only what the unit answers
    // a read of the point with names what it holds. A cancel or a leave's stop reads nothing.
    if (pointWrite_.hold != unitholds::Hold::NotTaken && !pointWrite_.cancelled) {
        const PointsReadBack found = ReadBackPoints({point});
        pointWrite_.readBack = found.found.front();
        pointWrite_.readFailure = found.failure;
    }
    // A single-point write leaves nothing pending: the box shows what the unit holds, and a value
    // not read back leaves the point stale, so nothing more is written to it before it is read.
    if (pointWrite_.readBack != unitholds::ReadBack::AsWritten) {
        DiscardEdit(*point);
        if (pointWrite_.readBack != unitholds::ReadBack::AsItWas && pointWrite_.hold != unitholds::Hold::NotTaken)
            point->SetFresh(false);
    }
    if (failure)
        std::rethrow_exception(failure);
    return pointWrite_.readBack == unitholds::ReadBack::AsWritten ? 0 : kWritePointNotHeld;
}

unitholds::Settled DataBase::LastPointWriteSettled() const
{
    return {ShownNameOrUnknown(pointWrite_.pointId), pointWrite_.hold, pointWrite_.readBack, pointWrite_.cancelled};
}
