/*
 * Decodes the unit's event memory. TAuditParser walks a raw buffer byte by byte: a DeEscaper
 * strips escapes, Step hunts for the marker byte, fills data_, then reads a two-byte CRC, and
 * MakeRecord keeps each frame whose CRC-16 Modbus matches. DecodeAuditEvent turns the frame's
 * bytes into texts through the tables below, with the type from byte 4, the sub-code from byte 5
 * and the condition from byte 6. Parse resets every counter and the scan state first, so one
 * parser can be reused; it owns the records it keeps and deletes them on the next Parse or on
 * destruction.
 */
#include "auditevent.h"

#include "analyzer.h"
#include "crc16.h"

#include <memory>

namespace {

// Indexed by the event type byte: types 0 to 11 have a text, and any higher type reads kUnknown.
const char* const kEventTexts[] = {
    "Power Up",
    "Time Changed",
    "Bypass",
    "Configuration Changed",
    "Alarm",
    "Exceeded low temperature limit",
    "Exceeded high temperature limit",
    "Direct Control",
    "Bypass Timeout",
    "Run initiated",
    "Latch change",
    "Automatic Temperature Calibrate",
};

struct GeneralAlarm {
    std::uint8_t subCode;
    const char* text;
};

// Sub-codes are not contiguous, so alarmText searches this table linearly before trying the stream
// formula.
const GeneralAlarm kGeneralAlarms[] = {
    {0, "No Alarm"},
    {10, "Battery"},
    {11, "Sensor Communication"},
    {12, "High Temperature"},
    {13, "Sensor LED Current"},
    {14, "Maximum Tape Advance"},
    {15, "Maximum Analysis Time"},
    {16, "Low Tape"},
    {17, "Tape Length"},
    {18, "Tape Movement"},
    {19, "Low Temperature"},
    {20, "Sensor Calibration"},
    {21, "Bypass"},
    {22, "AC Power"},
    {23, "DC Power"},
    {30, "Digital Input 1-(DRY)"},
    {31, "Digital Input 2-(DRY)"},
    {32, "Digital Input 3-(DRY)"},
    {33, "Digital Input 4-(DRY)"},
    {34, "Digital Input 1-(WET)"},
    {35, "Digital Input 2-(WET)"},
    {36, "Digital Input 3-(WET)"},
    {37, "Digital Input 4-(WET)"},
    {38, "Analog Input 1 > limit"},
    {39, "Analog Input 2 > limit"},
    {40, "Analog Input 3 > limit"},
    {41, "Analog Input 4 > limit"},
    {42, "Analog Input 1 < limit"},
    {43, "Analog Input 2 < limit"},
    {44, "Analog Input 3 < limit"},
    {45, "Analog Input 4 < limit"},
};

// Each stream has sixteen alarms at 50 + 20 * (stream - 1) + k.
constexpr int kFirstStreamAlarm = 50;
// A stride of 20 with sixteen texts leaves four unused codes per stream. Sub-code 73 gives offset
// 23, stream 1 and k 3, so "Stream 2 Total Sulphur High High Alarm"; sub-code 87 gives k 17, past
// the table, so "unknown".
constexpr int kStreamAlarmStride = 20;
const char* const kStreamAlarms[] = {
    " High High Alarm",         " H2S Deviation",
    " H2S High Alarm",          " Total Sulphur High High Alarm",
    " Total Sulphur Deviation", " Total Sulphur High Alarm",
    " Reference 1 Deviation",   " Reference 1 High Alarm",
    " Reference 2 Deviation",   " Reference 2 High Alarm",
    " Zero Deviation",          " Zero High Alarm",
    " Calibration Deviation",   " Calibration High Alarm",
    " H2S Lock Alarm",          " Total Sulphur Lock Alarm",
};

// A code the tables do not know reads "Unknown" ("unknown" for an alarm), whatever its value.
constexpr const char* kUnknown = "Unknown";

std::string alarmText(std::uint8_t subCode)
{
    for (const auto& alarm : kGeneralAlarms)
        if (alarm.subCode == subCode)
            return alarm.text;
    if (subCode >= kFirstStreamAlarm) {
        const int offset = subCode - kFirstStreamAlarm;
        const int stream = offset / kStreamAlarmStride;
        const int k = offset % kStreamAlarmStride;
        // Streams beyond analyzer::kStreams also fall through to "unknown".
        if (stream < analyzer::kStreams && k < static_cast<int>(std::size(kStreamAlarms)))
            return "Stream " + std::to_string(stream + 1) + kStreamAlarms[k];
    }
    return "unknown";
}

std::string conditionText(std::uint8_t condition)
{
    switch (condition) {
    case 0:
        return "Condition On";
    case 1:
        return "Condition Off";
    default:
        return kUnknown;
    }
}

// An out-of-range stream gives an empty text, not kUnknown.
std::string streamText(std::uint8_t subCode)
{
    return subCode < analyzer::kStreams ? "Stream " + std::to_string(subCode + 1) : std::string();
}

std::string runTypeText(std::uint8_t condition)
{
    if (analyzer::isRunType(condition))
        return analyzer::runTypeText(static_cast<analyzer::RunType>(condition));
    // The condition one past the run types stands for the runs as a whole.
    if (condition == analyzer::kRunTypes)
        return "Runs";
    // Besides the run types and "Runs", only 250 has a text.
    return condition == 250 ? "Unset" : kUnknown;
}

std::string latchText(std::uint8_t subCode)
{
    // Sixteen latches, numbered from 1: sub-code 0 reads "Latch 1".
    return subCode < 16 ? "Latch " + std::to_string(subCode + 1) : kUnknown;
}

}  // namespace

AUDITRECORD DecodeAuditEvent(AuditEventBytes record, TokenToDateFn toDate)
{
    AUDITRECORD out;
    // The date comes from the record's leading bytes, through the caller's token-to-date function.
    out.date = DTLogPoint::ToDateTime(record.data(), toDate);
    const std::uint8_t type = record[4];
    const std::uint8_t subCode = record[5];
    const std::uint8_t condition = record[6];
    out.eventText = type < std::size(kEventTexts) ? std::string(kEventTexts[type]) : kUnknown;
    switch (type) {
    case 0:
    case 1:
    case 3:
        break;
    case 9:
        out.description1 = streamText(subCode);
        out.description2 = runTypeText(condition);
        break;
    case 10:
        out.description1 = latchText(subCode);
        out.description2 = conditionText(condition);
        break;
    case 2:
    case 5:
    case 6:
    case 7:
    case 8:
    case 11:
        out.description2 = conditionText(condition);
        break;
    // Any type not listed gets the alarm and condition texts, even when its event text is
    // kUnknown.
    default:  // 4, and the types the unit may add later
        out.description1 = alarmText(subCode);
        out.description2 = conditionText(condition);
        break;
    }
    return out;
}

// Orders records by token alone; equal tokens compare as 0.
int AAUDITPOINTRECORD::Compare(const AAUDITPOINTRECORD& other) const
{
    if (token > other.token)
        return 1;
    return token == other.token ? 0 : -1;
}

TAuditParser::TAuditParser(TokenToDateFn toDate, IAuditProgress* progress) : toDate_(toDate), progress_(progress) {}

TAuditParser::~TAuditParser()
{
    ClearRecords();
}

void TAuditParser::ClearRecords()
{
    for (AAUDITPOINTRECORD* record : records_)
        delete record;
    records_.clear();
}

void TAuditParser::Parse(const std::uint8_t* buffer, std::size_t length)
{
    escapeCount_ = 0;
    badCrc_ = 0;
    usedBytes_ = 0;
    frameEscapes_ = 0;
    ClearRecords();
    state_ = kHunting;
    deEscaper_.Reset();
    dataIndex_ = 0;
    cursor_ = buffer;
    ScanBuffer(length);

    // The kept records are replaced by the list's sorted result, which Compare orders by token.
    orderedArrayListType<AAUDITPOINTRECORD> list;
    list.SetList(records_);
    records_ = list.SortedList();
}

void TAuditParser::ScanBuffer(std::size_t length)
{
    // One Step comes every eleventh byte, so a 110-byte buffer begins at 11 and steps 10 times.
    if (progress_)
        progress_->Begin(static_cast<int>(std::min<std::size_t>(length / 10, 0x7FFFFFFF)));
    int countdown = 10;
    for (std::size_t i = 0; i < length; ++i) {
        if (countdown > 0) {
            --countdown;
        } else {
            countdown = 10;
            if (progress_)
                progress_->Step();
        }
        const std::uint8_t byte = *cursor_++;
        // Put is told whether a frame is open, which lets it treat a marker inside a frame as a
        // new frame.
        const DeEscaper::Result result = deEscaper_.Put(byte, state_ != kHunting);
        if (result.newFrame) {
            // The 0xDE was no escape but the start byte of a frame that cut this one short:
            // the frame it starts is read from this byte on.
            state_ = kData;
            dataIndex_ = 0;
            frameEscapes_ = 0;
        }
        // Escapes are counted for the whole buffer and for the current frame; the frame count
        // feeds usedBytes_.
        if (result.escaped) {
            ++escapeCount_;
            ++frameEscapes_;
        }
        if (result.hasByte)
            Step(result.byte);
    }
}

void TAuditParser::Step(std::uint8_t byte)
{
    switch (state_) {
    case kHunting:
        if (byte == DeEscaper::kMarker) {
            dataIndex_ = 0;
            frameEscapes_ = 0;
            state_ = kData;
        }
        break;
    case kData:
        data_[dataIndex_++] = byte;
        // Once data_ is full, the next two decoded bytes are the CRC.
        if (dataIndex_ == data_.size())
            state_ = kCrcLow;
        break;
    case kCrcLow:
        receivedCrc_ = byte;
        state_ = kCrcHigh;
        break;
    case kCrcHigh:
        // The CRC arrives low byte first.
        receivedCrc_ = static_cast<std::uint16_t>(receivedCrc_ | (byte << 8));
        state_ = kHunting;
        // The CRC covers only the data bytes, not the marker. A mismatch drops the frame, counts
        // it in badCrc_ and goes back to hunting.
        if (Crc16Modbus::compute(data_.data(), data_.size()) == receivedCrc_)
            MakeRecord();
        else
            ++badCrc_;
        break;
    default:
        state_ = kHunting;
        break;
    }
}

void TAuditParser::MakeRecord()
{
    AuditEventBytes bytes{};
    std::copy(data_.begin(), data_.end(), bytes.begin());
    // The received CRC is stored into bytes 7 and 8 after the data copy, so a record carries its
    // check value.
    bytes[7] = static_cast<std::uint8_t>(receivedCrc_ & 0xFF);
    bytes[8] = static_cast<std::uint8_t>(receivedCrc_ >> 8);
    const AUDITRECORD decoded = DecodeAuditEvent(bytes, toDate_);

    // The record is released only after push_back succeeds, so a throwing push_back cannot leak
    // it.
    auto record = std::make_unique<AAUDITPOINTRECORD>();
    record->date = decoded.date;
    record->token = DTLogPoint::ToInt(data_.data());
    record->eventText = decoded.eventText;
    record->description1 = decoded.description1;
    record->description2 = decoded.description2;
    records_.push_back(record.get());
    record.release();
    // Counts 10 bytes per kept frame plus the escapes that frame contained.
    usedBytes_ += 10 + static_cast<std::size_t>(frameEscapes_);
}
