#include "logcommands.h"

#include "commdbpointfacade.h"
#include "communications.h"
#include "database.h"
#include "dialogservice.h"
#include "framecomm.h"
#include "logdbmgr.h"
#include "logdbthread.h"
#include "sync.h"
#include "timestamptoken.h"
#include "unitcommandsupport.h"
#include "unitmemory.h"

#include <algorithm>
#include <optional>

using unitcommand::BusyScope;
using unitcommand::status;

namespace {

constexpr int kAttempts = 3;
constexpr const char* kBlockFailText = "read device memory fail.";

void inform(const QString& text)
{
    DialogService::ask(QMessageBox::Information, "Information", text, QMessageBox::Ok);
}

enum class BlockEnd { Read, Failed, Cancelled };

// One block of a memory, up to three attempts. Any exception fails an attempt; so does an answer
// that claims more bytes than were asked for, or names another offset (a late answer to an
// earlier request), since its bytes cannot be trusted to belong to the block. An exchange the user
// cancelled is not tried again: every further one would give up too.
template <typename Read>
BlockEnd readBlock(Read read, std::uint32_t offset, std::uint8_t count, MemoryBlock& block)
{
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        try {
            block = read(offset, count);
            if (block.count <= count && block.offset == offset)
                return BlockEnd::Read;
        } catch (const CommStatusError& e) {
            if (e.status == commstatus::kCancelled)
                return BlockEnd::Cancelled;
        } catch (...) {
        }
    }
    return BlockEnd::Failed;
}

struct MemoryRead {
    BlockEnd end = BlockEnd::Read;  // Read: every block was read
    std::size_t blocksRead = 0;
    std::size_t blocks = 0;
};

// The memory in requested blocks: whole blocks first, the remainder last. `take` gets each
// block with its requested offset and count. A block that failed three times, or a cancel,
// ends the reading; the caller tells the user.
template <typename Read, typename Take>
MemoryRead readMemory(std::size_t length, int blockSize, Read read, Take take)
{
    const std::size_t fullBlocks = length / static_cast<std::size_t>(blockSize);
    const std::size_t rest = length % static_cast<std::size_t>(blockSize);
    MemoryRead result;
    result.blocks = fullBlocks + (rest > 0 ? 1 : 0);
    for (std::size_t i = 0; i < result.blocks; ++i) {
        const auto offset = static_cast<std::uint32_t>(i * static_cast<std::size_t>(blockSize));
        const auto count = static_cast<std::uint8_t>(i < fullBlocks ? blockSize : rest);
        MemoryBlock block;
        result.end = readBlock(read, offset, count, block);
        if (result.end != BlockEnd::Read)
            return result;
        take(block, offset, count);
        ++result.blocksRead;
    }
    return result;
}

// Whatever leaves the download, the worker is told that no more bytes come and has ended before
// the buffer it takes from goes away.
class WorkerStop {
public:
    WorkerStop(boundedBuffer& buffer, LogDBThread& worker) : buffer_(buffer), worker_(worker) {}
    ~WorkerStop() { Stop(); }
    void Stop()
    {
        buffer_.Close();
        worker_.wait();
    }

private:
    boundedBuffer& buffer_;
    LogDBThread& worker_;
};

// The raw memory's length is its size; the database's archive memory length is the logon's
// figure for the archive capacities and stays as it is.
void freeArchiveMemory(DataBase* db)
{
    std::vector<std::uint8_t>().swap(db->archiveMemory);
    db->archiveFillPosition = 0;
}

}  // namespace

void ReadALog::Execute()
{
    if (frame()->GetBool(framecomm::kLoggingOn))
        return;
    status(frame(), "Reading Log...");
    frame()->SetInt(framecomm::kLocalPBarMax, 1);
    CommDBPointFacade* facade = CommDBPointFacade::Instance();
    DataBase* db = DataBase::Instance();
    freeArchiveMemory(db);

    std::optional<BusyScope> busy;
    busy.emplace(frame());
    MemoryInfo info;
    try {
        info = facade->ReadMemoryInfo();
    } catch (...) {
        DialogService::ask(QMessageBox::Warning, "Warning", "Read memory has exception", QMessageBox::Cancel);
        throw;
    }

    const std::size_t length = unitmemory::CappedLength(info.archiveLength);
    db->archiveMemory.assign(length, 0);
    db->archiveFillPosition = 0;
    frame()->SetInt(framecomm::kLocalPBarMax, static_cast<int>(length / kBlockSize));

    // The log configuration and the locale are read here, on this thread: the worker needs
    // neither the database nor the user interface.
    boundedBuffer buffer(db->archiveMemory.data(), length);
    LogDBThread worker(LogDBMgr::Instance(), &buffer, length, LogFrameLayout::FromLogRecords(db->LogRecords()),
                       &timestamp::toDateTime);
    // The worker lets go of the raw memory once it has taken its last byte; from the start of the
    // worker on this thread touches the memory only through the buffer.
    worker.SetImageRelease([db] { std::vector<std::uint8_t>().swap(db->archiveMemory); });
    worker.start();
    WorkerStop stop(buffer, worker);

    std::size_t put = 0;
    const MemoryRead read = readMemory(
        length, kBlockSize,
        [facade](std::uint32_t offset, std::uint8_t count) { return facade->ReadArchiveBlock(offset, count); },
        [&](const MemoryBlock& block, std::uint32_t, std::uint8_t) {
            const std::size_t n = std::min<std::size_t>(block.count, length - put);
            const std::size_t stored = buffer.Put(block.data.data(), n);
            put += stored;
            db->archiveFillPosition = static_cast<std::uint32_t>(put);
        });
    const bool whole = read.end == BlockEnd::Read && put == length;
    if (whole)
        status(frame(), "Read Log Successful");

    stop.Stop();
    const bool complete = whole && worker.Complete() && !worker.Failed();
    frame()->SetState(framecomm::kUpdateLogView, true);
    bool save = complete;
    if (!complete) {
        // What went wrong and what was kept, said once, in the question that offers to keep it.
        QString why = logdownload::kIncompleteText;
        if (read.end == BlockEnd::Cancelled)
            why = logdownload::kStoppedText;
        else if (read.end == BlockEnd::Failed)
            why = kBlockFailText;
        else if (worker.Failed())
            why = QString::fromStdString(logdownload::kWorkerErrorText + worker.ErrorText());
        save = DialogService::ask(
                   QMessageBox::Warning, "Warning",
                   logdownload::SaveQuestion(why, LogDBMgr::Instance()->RecordCount(), read.blocksRead, read.blocks),
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
    }
    if (save)
        frame()->SetState(framecomm::kSaveLogFile, true);
    busy.reset();
    status(frame(), "");
}

void ReadALog2::Execute()
{
    status(frame(), "Reading Log from file...");
    frame()->SetInt(framecomm::kLocalPBarMax, 1);
    {
        BusyScope busy(frame());
        frame()->SetState(framecomm::kReadALog2, true);
    }
    status(frame(), "");
}

void ReadAuditCommand::Execute()
{
    if (frame()->GetBool(framecomm::kLoggingOn))
        return;
    status(frame(), "Reading Event Log...");
    frame()->SetInt(framecomm::kLocalPBarMax, 1);
    CommDBPointFacade* facade = CommDBPointFacade::Instance();
    DataBase* db = DataBase::Instance();
    std::vector<std::uint8_t>().swap(db->eventMemory);

    {
        BusyScope busy(frame(), BusyScope::Wait::NotShown);
        const MemoryInfo info = facade->ReadMemoryInfo();
        const std::size_t length = unitmemory::CappedLength(info.eventLength);
        db->eventMemory.assign(length, 0);
        frame()->SetInt(framecomm::kLocalPBarMax, static_cast<int>(length / kBlockSize));
        const MemoryRead read = readMemory(
            length, kBlockSize,
            [facade](std::uint32_t offset, std::uint8_t count) { return facade->ReadEventBlock(offset, count); },
            [db](const MemoryBlock& block, std::uint32_t offset, std::uint8_t) {
                // A short block leaves zeros behind it: every block's bytes land at its own
                // offset, so no later event is shifted out of place.
                std::copy_n(block.data.begin(), block.count, db->eventMemory.begin() + offset);
            });
        if (read.end == BlockEnd::Failed)
            inform(kBlockFailText);
        else if (read.end == BlockEnd::Cancelled)
            inform(logdownload::kEventStoppedText);
        if (read.end == BlockEnd::Read) {
            status(frame(), "Processing Event Data...");
            frame()->SetState(framecomm::kAuditFinish, true);
        }
    }
    status(frame(), "");
}
