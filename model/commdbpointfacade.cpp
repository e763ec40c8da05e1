/*
 * Builds every request sent to the unit in one fixed 230-byte request area and checks the answer
 * that comes back into a second area of the same size. Each operation clears both areas with Begin
 * and writes its payload from byte 2 with the low-byte-first Put helpers. It then calls Send,
 * which stamps the length and type into bytes 0 and 1, reports the request to the shared
 * RequestWatch and exchanges it over the link. The answer is tested with ExpectLength and, for
 * most types, ExpectType before its fields are read. One facade and one watch are kept
 * process-wide in file-scope pointers.
 */
#include "commdbpointfacade.h"

#include "communications.h"
#include "linkrepeats.h"
#include "ridovaz.h"
#include "unitrequests.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

// The process-wide facade, created by Instance and owned here until ReleaseInstance or
// InstallInstance deletes it.
CommDBPointFacade* gFacade = nullptr;
// Shared by every facade and never deleted here: the caller that set it keeps ownership.
RequestWatch* gWatch = nullptr;

// Four bytes of offset at request bytes 2-5 and one byte of count at byte 6.
constexpr int kBlockHeader = 5;  // offset and count before a block's data

std::uint8_t typeByte(UnitMessageType type)
{
    return static_cast<std::uint8_t>(type);
}

// The width of an entry's value in a multi-read answer; 0 for an index the map does not hold.
int multiReadWidth(std::uint16_t index)
{
    // The map is built anew on each call. An index at or past its count adds no width, so
    // MultiRead's length check then asks for fewer bytes.
    const Ridovaz17041417 map;
    return index < map.GetCount() ? map.GetValueSize(index) : 0;
}

}  // namespace

CommDBPointFacade* CommDBPointFacade::Instance()
{
    // Created on first use over the process-wide Communications; after ReleaseInstance the next
    // call builds a fresh one.
    if (!gFacade)
        gFacade = new CommDBPointFacade(*Communications::Instance());
    return gFacade;
}

void CommDBPointFacade::ReleaseInstance()
{
    delete gFacade;
    gFacade = nullptr;
}

void CommDBPointFacade::SetRequestWatch(RequestWatch* watch)
{
    gWatch = watch;
}

void CommDBPointFacade::InstallInstance(std::unique_ptr<CommDBPointFacade> facade)
{
    // The old facade is deleted before the new one is taken over, so only one is ever held as the
    // instance.
    ReleaseInstance();
    gFacade = facade.release();
}

CommDBPointFacade::CommDBPointFacade(MessageLink& link) : link_(link) {}

CommDBPointFacade::~CommDBPointFacade() = default;

// --- the exchange -----------------------------------------------------------------------------

void CommDBPointFacade::Begin()
{
    request_.fill(0);
    answer_.fill(0);
    // Resetting the length makes every ExpectLength fail until a Send has stored a new answer.
    answerLength_ = 0;
}

void CommDBPointFacade::Send(UnitMessageType type, int payloadLength, bool notify)
{
    // The length byte counts the two header bytes. A ReadEntry with its 2-byte payload goes out as
    // 4, and the longest WriteString (225 characters, payload 228) goes out as 230, the whole
    // area.
    request_[0] = static_cast<std::uint8_t>(payloadLength + 2);
    request_[1] = typeByte(type);
    // Sending comes before the exchange, so a watch that raises keeps the request from going.
    // Answered is reached only when SendReceive returns, never when it throws.
    if (gWatch)
        gWatch->Sending(type);
    // The area size is passed as the capacity, so the link reports at most what the answer area
    // holds.
    answerLength_ = link_.SendReceive(request_.data(), answer_.data(), kAreaSize, notify);
    if (gWatch)
        gWatch->Answered(type);
    // Never after a write: a pass that ends early is read again, and a write must go once.
    if (unitrequests::onlyReads(request_[1]))
        linkrepeats::ReadEnded();
}

void CommDBPointFacade::ExpectLength(int length) const
{
    if (answerLength_ < length)
        throw CommStatusError(commstatus::kUnexpectedResponse);
}

bool CommDBPointFacade::AnswerTypeIs(UnitMessageType request) const
{
    // An answer of fewer than 2 bytes raises instead of returning false. A ReadEntry (0x01) must
    // come back typed 0x02.
    ExpectLength(2);
    return answer_[1] == static_cast<std::uint8_t>(typeByte(request) + 1);
}

void CommDBPointFacade::ExpectType(UnitMessageType request) const
{
    if (!AnswerTypeIs(request))
        throw CommStatusError(commstatus::kUnexpectedResponse);
}

bool CommDBPointFacade::SendConfirmedWrite(UnitMessageType type, int payloadLength)
{
    // The link takes no answer of another type for a request: one that got only such answers ends
    // as unexpected, which these writes tell as not confirmed, as an answer of another type is.
    try {
        Send(type, payloadLength);
    } catch (const CommStatusError& e) {
        // Any other status, such as a cancel or a port error, still reaches the caller as raised.
        if (e.status != commstatus::kUnexpectedResponse)
            throw;
        return false;
    }
    // An answer too short to hold a type still raises here, outside the catch.
    return AnswerTypeIs(type);
}

void CommDBPointFacade::PutU16(int at, std::uint16_t value)
{
    // Low byte first: 0x1234 written at 2 puts 0x34 in byte 2 and 0x12 in byte 3.
    request_[at] = static_cast<std::uint8_t>(value);
    request_[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void CommDBPointFacade::PutU32(int at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        request_[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint16_t CommDBPointFacade::AnswerU16(int at) const
{
    return static_cast<std::uint16_t>(answer_[at] | (answer_[at + 1] << 8));
}

std::uint32_t CommDBPointFacade::AnswerU32(int at) const
{
    std::uint32_t v = 0;
    // Walks from the highest byte down, so byte at+3 ends up most significant; the bytes 01 00 00
    // 00 read as 1.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | answer_[at + i];
    return v;
}

// --- single entries ---------------------------------------------------------------------------

void CommDBPointFacade::ReadEntry(std::uint16_t index)
{
    Begin();
    PutU16(2, index);
    // The payload is the 2-byte index. The answer must be at least 4 bytes long, and its echoed
    // index must be this one or 0.
    Send(UnitMessageType::ReadEntry, 2);
    // The answer names its entry: another entry's value is not this one's. Index 0 is entry 0's or
    // left out by a unit that never names one, as the link has found.
    ExpectLength(4);
    if (const std::uint16_t named = AnswerU16(2); named != index && named != 0)
        throw CommStatusError(commstatus::kIndexMismatch);
}

const std::uint8_t* CommDBPointFacade::EntryValue(std::uint16_t index, int width)
{
    // The result points into the answer area and stays valid only until the next request's Begin
    // clears it. A float needs 4 + 4 = 8 answer bytes.
    ReadEntry(index);
    ExpectLength(4 + width);
    return &answer_[4];
}

float CommDBPointFacade::ReadFloat(std::uint16_t index)
{
    float v;
    // The four bytes are copied as they lie into a float, so no alignment of the answer area is
    // needed.
    std::memcpy(&v, EntryValue(index, 4), 4);
    return v;
}

bool CommDBPointFacade::ReadBool(std::uint16_t index)
{
    return *EntryValue(index, 1) != 0;
}

std::uint8_t CommDBPointFacade::ReadU8(std::uint16_t index)
{
    return *EntryValue(index, 1);
}

std::uint16_t CommDBPointFacade::ReadU16(std::uint16_t index)
{
    // The pointer is not used; AnswerU16 reads the same two bytes low byte first.
    EntryValue(index, 2);
    return AnswerU16(4);
}

std::uint32_t CommDBPointFacade::ReadU32(std::uint16_t index)
{
    EntryValue(index, 4);
    return AnswerU32(4);
}

std::int8_t CommDBPointFacade::ReadS8(std::uint16_t index)
{
    // The signed reads reinterpret the unsigned ones, so 0xFF reads as -1.
    return static_cast<std::int8_t>(ReadU8(index));
}

std::int16_t CommDBPointFacade::ReadS16(std::uint16_t index)
{
    return static_cast<std::int16_t>(ReadU16(index));
}

std::int32_t CommDBPointFacade::ReadS32(std::uint16_t index)
{
    return static_cast<std::int32_t>(ReadU32(index));
}

int CommDBPointFacade::ReadString(std::uint16_t index, std::string& text)
{
    ReadEntry(index);
    ExpectLength(5);
    // Byte 4 is the text length and the text starts at byte 5: a 3-character text needs 8 answer
    // bytes.
    const int n = answer_[4];
    // Returns 0 before the second length check, so text is left untouched.
    if (n > kMaxReadText)
        return 0;
    ExpectLength(5 + n);
    text.assign(reinterpret_cast<const char*>(&answer_[5]), static_cast<std::size_t>(n));
    return n;
}

void CommDBPointFacade::WriteEntry(std::uint16_t index, const std::array<std::uint8_t, 4>& valueField)
{
    Begin();
    PutU16(2, index);
    std::copy(valueField.begin(), valueField.end(), request_.begin() + 4);
    // Payload 6: 2 bytes of index followed by the 4-byte value field.
    Send(UnitMessageType::WriteEntry, 6);
    ExpectType(UnitMessageType::WriteEntry);
}

namespace {
// The value field of a write: the value's little-endian bytes first, the rest zero.
template <typename T>
std::array<std::uint8_t, 4> valueField(T value)
{
    static_assert(sizeof(T) <= 4);
    std::array<std::uint8_t, 4> field{};
    // The value's bytes are copied in memory order and the unused bytes stay zero. An int16_t of
    // -1 gives two 0xFF bytes and two zero bytes, not four 0xFF.
    std::memcpy(field.data(), &value, sizeof(T));
    return field;
}
}  // namespace

void CommDBPointFacade::WriteFloat(std::uint16_t index, float value)
{
    WriteEntry(index, valueField(value));
}

void CommDBPointFacade::WriteBool(std::uint16_t index, bool value)
{
    // True sends 1 and false sends 0 in the first byte of the field.
    WriteEntry(index, valueField<std::uint8_t>(value ? 1 : 0));
}

void CommDBPointFacade::WriteU8(std::uint16_t index, std::uint8_t value)
{
    WriteEntry(index, valueField(value));
}

void CommDBPointFacade::WriteU16(std::uint16_t index, std::uint16_t value)
{
    WriteEntry(index, valueField(value));
}

void CommDBPointFacade::WriteU32(std::uint16_t index, std::uint32_t value)
{
    WriteEntry(index, valueField(value));
}

void CommDBPointFacade::WriteS8(std::uint16_t index, std::int8_t value)
{
    WriteEntry(index, valueField(value));
}

void CommDBPointFacade::WriteS16(std::uint16_t index, std::int16_t value)
{
    WriteEntry(index, valueField(value));
}

void CommDBPointFacade::WriteS32(std::uint16_t index, std::int32_t value)
{
    WriteEntry(index, valueField(value));
}

void CommDBPointFacade::WriteString(std::uint16_t index, std::string text)
{
    // Checked before Begin, so an over-long text leaves both areas alone and sends nothing. 225 is
    // what fits after the five bytes of length, type, index and text length.
    if (text.size() > static_cast<std::size_t>(kMaxWriteText))
        throw std::invalid_argument("A text of " + std::to_string(text.size()) +
                                    " characters cannot be sent to the unit (at most " + std::to_string(kMaxWriteText) +
                                    ").");
    const int n = static_cast<int>(text.size());
    Begin();
    PutU16(2, index);
    // n is at most 225 here, so the length fits in one byte.
    request_[4] = static_cast<std::uint8_t>(n);
    std::memcpy(&request_[5], text.data(), text.size());
    // Payload 3 + n: 2 bytes of index, 1 of length and then the text.
    Send(UnitMessageType::WriteStringEntry, 3 + n);
    ExpectType(UnitMessageType::WriteStringEntry);
}

// --- unit actions -----------------------------------------------------------------------------

void CommDBPointFacade::WriteFlash()
{
    Begin();
    Send(UnitMessageType::WriteFlash, 0);
    ExpectType(UnitMessageType::WriteFlash);
}

bool CommDBPointFacade::FlashStatus()
{
    Begin();
    Send(UnitMessageType::FlashStatus, 0);
    ExpectType(UnitMessageType::FlashStatus);
    // The flag is answer byte 2, so the answer needs at least 3 bytes.
    ExpectLength(3);
    return answer_[2] != 0;
}

void CommDBPointFacade::SetFactoryDefaults()
{
    Begin();
    Send(UnitMessageType::SetFactoryDefaults, 0);
    ExpectType(UnitMessageType::SetFactoryDefaults);
}

void CommDBPointFacade::Reboot()
{
    Begin();
    Send(UnitMessageType::Reboot, 0);
    ExpectType(UnitMessageType::Reboot);
}

void CommDBPointFacade::WipeEventLog()
{
    Begin();
    Send(UnitMessageType::WipeEventLog, 0);
    ExpectType(UnitMessageType::WipeEventLog);
}

void CommDBPointFacade::WipeArchive()
{
    Begin();
    Send(UnitMessageType::WipeArchive, 0);
    ExpectType(UnitMessageType::WipeArchive);
}

// --- Modbus map -------------------------------------------------------------------------------

ModmapHeaderBytes CommDBPointFacade::ReadModmapHeader()
{
    Begin();
    Send(UnitMessageType::ReadModmapHeader, 0);
    ModmapHeaderBytes header;
    // Only the length is checked: 2 header bytes + 17 = 19.
    ExpectLength(2 + static_cast<int>(header.size()));
    std::copy_n(answer_.begin() + 2, header.size(), header.begin());
    return header;
}

ModmapEntryAnswer CommDBPointFacade::ReadModmapEntry(std::uint16_t entryIndex)
{
    Begin();
    PutU16(2, entryIndex);
    Send(UnitMessageType::ReadModmapEntry, 2);
    ModmapEntryAnswer result;
    // Needs 2 + 2 + 5 = 9 bytes; the echoed index is returned as the unit sent it.
    ExpectLength(4 + static_cast<int>(result.entry.size()));
    result.index = AnswerU16(2);
    std::copy_n(answer_.begin() + 4, result.entry.size(), result.entry.begin());
    return result;
}

bool CommDBPointFacade::WriteModmapHeader(const ModmapHeaderBytes& header)
{
    Begin();
    std::copy(header.begin(), header.end(), request_.begin() + 2);
    Send(UnitMessageType::WriteModmapHeader, static_cast<int>(header.size()));
    ExpectType(UnitMessageType::WriteModmapHeader);
    // Returns true whenever it returns at all; every failure raises instead.
    return true;
}

std::uint16_t CommDBPointFacade::WriteModmapEntry(std::uint16_t entryIndex, const ModmapEntryBytes& entry)
{
    Begin();
    PutU16(2, entryIndex);
    std::copy(entry.begin(), entry.end(), request_.begin() + 4);
    Send(UnitMessageType::WriteModmapEntry, 2 + static_cast<int>(entry.size()));
    ExpectType(UnitMessageType::WriteModmapEntry);
    ExpectLength(4);
    // The unit's echoed entry index, taken from answer bytes 2-3.
    return AnswerU16(2);
}

// --- log configuration ------------------------------------------------------------------------

LogRecordBytes CommDBPointFacade::ReadLogRecord(std::uint8_t logNumber)
{
    Begin();
    request_[2] = logNumber;
    Send(UnitMessageType::ReadLogConfig, 1);
    ExpectType(UnitMessageType::ReadLogConfig);
    LogRecordBytes record;
    // Needs 24 bytes. The copied record starts at answer byte 2, so it includes the log number as
    // its first byte.
    ExpectLength(2 + static_cast<int>(record.size()));
    // The record names its log first: an answer naming another is another read's (a gateway's
    // repeat, a late answer), not the unit's record of this log. A zeroed record names none, and
    // fits any log.
    if (answer_[2] != logNumber && answer_[2] != 0)
        throw CommStatusError(commstatus::kIndexMismatch);
    std::copy_n(answer_.begin() + 2, record.size(), record.begin());
    return record;
}

bool CommDBPointFacade::WriteLogRecord(const LogRecordBytes& record)
{
    Begin();
    std::copy(record.begin(), record.end(), request_.begin() + 2);
    // False only for an answer of another type or an unexpected-response status; any other failure
    // raises.
    return SendConfirmedWrite(UnitMessageType::WriteLogConfig, static_cast<int>(record.size()));
}

// --- memories and the firmware image ----------------------------------------------------------

MemoryInfo CommDBPointFacade::ReadMemoryInfo()
{
    Begin();
    Send(UnitMessageType::ReadMemoryInfo, 0);
    ExpectType(UnitMessageType::ReadMemoryInfo);
    // 14 bytes: the 2 header bytes plus three 4-byte values at bytes 2, 6 and 10.
    ExpectLength(14);
    MemoryInfo info;
    info.reserved = AnswerU32(2);
    info.archiveLength = AnswerU32(6);
    info.eventLength = AnswerU32(10);
    return info;
}

MemoryBlock CommDBPointFacade::ReadBlock(UnitMessageType type, std::uint32_t offset, std::uint8_t count)
{
    // Checked before Begin, so nothing is sent for a count above 200.
    if (count > MemoryBlock::kDataSize)
        throw std::invalid_argument("A block holds at most 200 bytes.");
    Begin();
    PutU32(2, offset);
    request_[6] = count;
    Send(type, kBlockHeader);
    ExpectType(type);
    // The offset and count must have arrived before the count can be trusted.
    ExpectLength(2 + kBlockHeader);
    MemoryBlock block;
    block.offset = AnswerU32(2);
    block.count = answer_[6];
    // The count says how many data bytes are valid: they must all have arrived.
    if (block.count > MemoryBlock::kDataSize)
        throw CommStatusError(commstatus::kUnexpectedResponse);
    // A count of 50 needs 2 + 5 + 50 = 57 answer bytes.
    ExpectLength(2 + kBlockHeader + block.count);
    // Copies every data byte that arrived, up to 200, even past the count. With 57 bytes, 50 are
    // copied and the rest of data stays zero.
    const int available = std::min(answerLength_ - 2 - kBlockHeader, MemoryBlock::kDataSize);
    std::copy_n(answer_.begin() + 2 + kBlockHeader, available, block.data.begin());
    return block;
}

MemoryBlock CommDBPointFacade::ReadArchiveBlock(std::uint32_t offset, std::uint8_t count)
{
    return ReadBlock(UnitMessageType::ReadArchiveBlock, offset, count);
}

MemoryBlock CommDBPointFacade::ReadEventBlock(std::uint32_t offset, std::uint8_t count)
{
    return ReadBlock(UnitMessageType::ReadEventBlock, offset, count);
}

MemoryBlock CommDBPointFacade::ReadImageBlock(std::uint32_t offset, std::uint8_t count)
{
    return ReadBlock(UnitMessageType::ReadImageBlock, offset, count);
}

BlockHeader CommDBPointFacade::WriteImageBlock(const MemoryBlock& block)
{
    if (block.count > MemoryBlock::kDataSize)
        throw std::invalid_argument("A block holds at most 200 bytes.");
    Begin();
    PutU32(2, block.offset);
    request_[6] = block.count;
    std::copy(block.data.begin(), block.data.end(), request_.begin() + 2 + kBlockHeader);
    // All 200 data bytes are sent whatever the count says; payload 205 makes the length byte 207.
    Send(UnitMessageType::WriteImageBlock, kBlockHeader + MemoryBlock::kDataSize);
    ExpectType(UnitMessageType::WriteImageBlock);
    ExpectLength(2 + kBlockHeader);
    BlockHeader header;
    header.offset = AnswerU32(2);
    // The unit's echoed offset and count are returned as sent, not compared with the block
    // written.
    header.count = answer_[6];
    return header;
}

bool CommDBPointFacade::FinishImageWrite()
{
    Begin();
    // The only request here sent with notify false.
    Send(UnitMessageType::FinishImageWrite, 0, false);
    ExpectType(UnitMessageType::FinishImageWrite);
    ExpectLength(3);
    return answer_[2] != 0;
}

// --- multi-read -------------------------------------------------------------------------------

MultiReadAnswer CommDBPointFacade::MultiRead(const MultiReadRequest& request)
{
    // Checked before Begin, so nothing is sent for a bad count.
    if (request.count < 1 || request.count > MultiReadRequest::kMaxIndexes)
        throw std::invalid_argument("A multi-read asks for 1 to 20 entries.");
    Begin();
    request_[2] = request.count;
    // The slots past the count stay 0 whatever the caller left in them.
    for (int k = 0; k < request.count; ++k)
        PutU16(3 + 2 * k, request.indexes[k]);
    // The payload is always 41 bytes whatever the count. A count of 3 puts the indexes at bytes 3,
    // 5 and 7.
    Send(UnitMessageType::MultiRead, 1 + 2 * MultiReadRequest::kMaxIndexes);
    ExpectType(UnitMessageType::MultiRead);
    ExpectLength(3);
    MultiReadAnswer result;
    result.count = answer_[2];
    // The unit may answer fewer entries than were asked for, never more.
    if (result.count > request.count)
        throw CommStatusError(commstatus::kUnexpectedResponse);
    int needed = 3;
    // Widths are summed for the first result.count indexes only: widths 4, 1 and 2 need 3 + 7 = 10
    // bytes.
    for (int k = 0; k < result.count; ++k)
        needed += multiReadWidth(request.indexes[k]);
    ExpectLength(needed);
    // Copies whatever arrived past byte 3, up to the 80 value bytes.
    const int available = std::min(answerLength_ - 3, static_cast<int>(result.values.size()));
    std::copy_n(answer_.begin() + 3, available, result.values.begin());
    return result;
}

// --- sequencer and timers ---------------------------------------------------------------------

SequencerBytes CommDBPointFacade::ReadSequencerConfig()
{
    Begin();
    Send(UnitMessageType::ReadSequencerConfig, 0);
    ExpectType(UnitMessageType::ReadSequencerConfig);
    SequencerBytes config;
    // 2 + 228 = 230 bytes, the whole answer area.
    ExpectLength(2 + static_cast<int>(config.size()));
    std::copy_n(answer_.begin() + 2, config.size(), config.begin());
    return config;
}

bool CommDBPointFacade::WriteSequencerConfig(const SequencerBytes& config)
{
    Begin();
    std::copy(config.begin(), config.end(), request_.begin() + 2);
    // Payload 228 makes the length byte 230, filling the request area.
    return SendConfirmedWrite(UnitMessageType::WriteSequencerConfig, static_cast<int>(config.size()));
}

TimerBytes CommDBPointFacade::ReadTimerConfig()
{
    Begin();
    Send(UnitMessageType::ReadTimerConfig, 0);
    ExpectType(UnitMessageType::ReadTimerConfig);
    TimerBytes config;
    // Needs 2 + 144 = 146 answer bytes.
    ExpectLength(2 + static_cast<int>(config.size()));
    std::copy_n(answer_.begin() + 2, config.size(), config.begin());
    return config;
}

bool CommDBPointFacade::WriteTimerConfig(const TimerBytes& config)
{
    Begin();
    std::copy(config.begin(), config.end(), request_.begin() + 2);
    // Like the sequencer write, false only for an answer of another type or an unexpected-response
    // status.
    return SendConfirmedWrite(UnitMessageType::WriteTimerConfig, static_cast<int>(config.size()));
}
