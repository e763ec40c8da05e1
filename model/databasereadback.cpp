// The one read-back of the points the program writes. A write's confirmation carries nothing but
// its type (and a refusal no more), so the answer a write ends with may be another request's: only
// what the unit answers to a read of the point names what it holds. Every path that writes points
// (the write of the edits, an opened file's, a single point) reads back here what it sent, once its
// sending has ended, whatever the status it ended with.
#include "activeobjectengine.h"
#include "commstatus.h"
#include "communications.h"
#include "database.h"
#include "linkrepeats.h"

#include <cstddef>
#include <utility>
#include <vector>

DataBase::PointsReadBack DataBase::ReadBackPoints(const std::vector<DatabasePoint*>& sent)
{
    using unitholds::ReadBack;
    PointsReadBack result;
    result.found.assign(sent.size(), ReadBack::NotTried);
    // A leave stopped the work: nothing more is sent, reads included.
    if (sent.empty() || FlowIsStopped())
        return result;

    int failedInRow = 0;
    bool over = false;      // stopped, cancelled, or the link no longer answers
    bool linkDead = false;  // over for want of answers: what was not tried could not be read back
    // One read of the read-back; false when it failed (told in result.failure). A failed read does
    // not end the read-back, but kDeadLinkReads failures in a row do: the link no longer answers,
    // and each further read would cost its whole wait.
    const auto attempt = [&](const auto& read) {
        if (over)
            return false;
        try {
            read();
            failedInRow = 0;
            return true;
        } catch (const FlowStopped&) {
            over = true;
        } catch (const CommStatusError& e) {
            result.failure = e.status;
            if (e.status == commstatus::kCancelled) {
                over = true;
            } else if (++failedInRow >= kDeadLinkReads) {
                over = true;
                linkDead = true;
            }
        }
        return false;
    };
    const auto settle = [&](std::size_t i, bool held) {
        result.found[i] = held ? ReadBack::AsWritten : ReadBack::AsItWas;
        sent[i]->SetFresh(true);
    };
    // Read as a read is: a read the link kept repeating answers through tells nothing (it may be
    // another point's), and the point is not known.
    const auto readOne = [&](std::size_t i) {
        bool held = false;
        if (linkrepeats::ReadUntilNoRepeat([&] { held = sent[i]->ReadBackFromUnit(); }, [] {}))
            settle(i, held);
        else
            result.found[i] = ReadBack::Failed;
    };
    const auto readBatch = [&](const std::vector<std::size_t>& of) {
        MultiReadRequest request;
        for (const std::size_t i : of)
            request.indexes[request.count++] = sent[i]->GetIndex();
        // Taken only from a pass with no repeat in it: another's values are never the points'.
        std::vector<std::pair<std::size_t, std::string>> got;
        const bool clean = linkrepeats::ReadUntilNoRepeat(
            [&] {
                got.clear();
                const MultiReadAnswer answer = CommDBPointFacade::Instance()->MultiRead(request);
                ForEachMultiReadValue(request, answer.count, answer.values.data(),
                                      static_cast<int>(answer.values.size()),
                                      [&](int k, DatabasePoint&, const std::string& text) {
                                          got.emplace_back(of[static_cast<std::size_t>(k)], text);
                                      });
            },
            [] {});
        for (const auto& [i, text] : got)
            if (clean)
                settle(i, sent[i]->ReceiveReadBack(text));
            else
                result.found[i] = ReadBack::Failed;
    };
    // One pass over the points picked out: twenty values a message; a batch that fails is read
    // point by point, and a value a multi-read does not carry (a text, a baud rate, past a short
    // answer's count) on its own.
    const auto pass = [&](const std::vector<std::size_t>& which) {
        std::vector<std::size_t> batch;
        const auto flush = [&] {
            if (batch.empty())
                return;
            attempt([&] { readBatch(batch); });
            for (const std::size_t i : batch)
                if (result.found[i] == ReadBack::NotTried && !attempt([&] { readOne(i); }) && !over)
                    result.found[i] = ReadBack::Failed;
            batch.clear();
        };
        for (const std::size_t i : which) {
            result.found[i] = ReadBack::NotTried;
            if (IsReadSingly(*sent[i])) {
                if (!attempt([&] { readOne(i); }) && !over)
                    result.found[i] = ReadBack::Failed;
                continue;
            }
            batch.push_back(i);
            if (batch.size() == MultiReadRequest::kMaxIndexes)
                flush();
        }
        flush();
    };

    std::vector<std::size_t> all(sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i)
        all[i] = i;
    pass(all);
    // One answer that disagrees with the value sent may be a gateway's stale copy of the point's
    // earlier answer: it is read once more before it is told.
    std::vector<std::size_t> differing;
    for (std::size_t i = 0; i < sent.size(); ++i)
        if (result.found[i] == ReadBack::AsItWas)
            differing.push_back(i);
    if (!differing.empty() && !over)
        pass(differing);
    if (linkDead)
        for (ReadBack& found : result.found)
            if (found == ReadBack::NotTried)
                found = ReadBack::Failed;
    return result;
}

std::vector<unitholds::Settled> DataBase::Findings(const std::vector<DatabasePoint*>& sent,
                                                   const PointsReadBack& readBack) const
{
    std::vector<unitholds::Settled> values;
    // Only a point the words name is looked up on the pages: those held as written are counted
    // (unless it is the only one), and an opened file sends hundreds.
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const bool named = sent.size() == 1 || readBack.found[i] != unitholds::ReadBack::AsWritten;
        values.push_back(
            {named ? ShownName(*sent[i]) : sent[i]->GetName(), unitholds::Hold::MayHold, readBack.found[i]});
    }
    return values;
}

std::vector<std::string> DataBase::ShownNames(const std::vector<DatabasePoint*>& points) const
{
    std::vector<std::string> names;
    for (const DatabasePoint* point : points)
        names.push_back(ShownName(*point));
    return names;
}
