/*
 * Builds the raw bytes of stored records: each record is framed with a leading 0xDE and a
 * CRC-16/Modbus, and its time is packed into a 32-bit token. events() drives the chain: each
 * record's time goes through token(), the record through eventFrame() and frame(), then
 * inMemoryOrder() rotates the list and padded() fills the rest with 0xFF up to the plan's length.
 */
#include "memoryframes.h"

#include "crc16.h"

#include <iterator>

namespace memoryframes {

namespace {

// Every 0xDE after the leading one is followed by 0xAD, so a stored 0xDE is never a lone marker;
// the 0xAD counts nowhere in the CRC.
void appendStored(QByteArray& out, std::uint8_t byte)
{
    out.append(static_cast<char>(byte));
    if (byte == 0xDE)
        out.append(static_cast<char>(0xAD));
}

}  // namespace

QByteArray frame(const QByteArray& covered)
{
    // The CRC covers the unstuffed bytes; stuffing applies to those bytes and to the CRC, which is
    // stored low byte first.
    const std::uint16_t crc = Crc16Modbus::compute(reinterpret_cast<const std::uint8_t*>(covered.constData()),
                                                   static_cast<std::size_t>(covered.size()));
    QByteArray out(1, static_cast<char>(0xDE));
    for (char c : covered)
        appendStored(out, static_cast<std::uint8_t>(c));
    appendStored(out, static_cast<std::uint8_t>(crc & 0xFF));
    appendStored(out, static_cast<std::uint8_t>(crc >> 8));
    return out;
}

QByteArray logFrame(std::uint8_t logId, const QByteArray& payload)
{
    QByteArray covered;
    covered.append(static_cast<char>(logId));
    // The length byte is the payload size plus two and is truncated to eight bits, so payloads
    // over 253 bytes wrap it.
    covered.append(static_cast<char>(payload.size() + 2));
    covered.append(payload);
    return frame(covered);
}

QByteArray eventFrame(std::uint32_t token, std::uint8_t type, std::uint8_t subCode, std::uint8_t condition)
{
    QByteArray covered;
    // The token is stored low byte first, ahead of type, sub-code and condition: seven covered
    // bytes in all.
    for (int i = 0; i < 4; ++i)
        covered.append(static_cast<char>((token >> (8 * i)) & 0xFF));
    covered.append(static_cast<char>(type));
    covered.append(static_cast<char>(subCode));
    covered.append(static_cast<char>(condition));
    return frame(covered);
}

std::uint32_t token(const QDateTime& time)
{
    const QDate d = time.date();
    const QTime t = time.time();
    // Fields are taken as they stand, with no time-zone conversion. Example: 10:20:30 packs its
    // low bits as (10<<12)|(20<<6)|30 = 42270.
    return (static_cast<std::uint32_t>(d.year() - 2000) << 26) | (static_cast<std::uint32_t>(d.month()) << 22) |
           (static_cast<std::uint32_t>(d.day()) << 17) | (static_cast<std::uint32_t>(t.hour()) << 12) |
           (static_cast<std::uint32_t>(t.minute()) << 6) | static_cast<std::uint32_t>(t.second());
}

QDateTime timeOf(std::uint32_t token)
{
    const QDate date(static_cast<int>(2000 + (token >> 26)), static_cast<int>((token >> 22) & 0xF),
                     static_cast<int>((token >> 17) & 0x1F));
    const QTime time(static_cast<int>((token >> 12) & 0x1F), static_cast<int>((token >> 6) & 0x3F),
                     static_cast<int>(token & 0x3F));
    // A token whose fields make no real date or time, such as month 0, gives a null QDateTime.
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, Qt::UTC);
}

QDateTime wallClockNow()
{
    const QDateTime local = QDateTime::currentDateTime();
    const QTime t = local.time();
    // Milliseconds are dropped and the local fields are relabelled UTC, so token() and timeOf()
    // round-trip them unchanged.
    return QDateTime(local.date(), QTime(t.hour(), t.minute(), t.second()), Qt::UTC);
}

QByteArray inMemoryOrder(const std::vector<QByteArray>& frames, int wrap)
{
    const int n = static_cast<int>(frames.size());
    // The last w frames come first. Example: n=5, wrap=2 gives order 3,4,0,1,2. An empty list
    // gives empty output.
    const int w = n > 0 ? wrap % n : 0;
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out.append(frames[static_cast<std::size_t>((n - w + i) % n)]);
    return out;
}

QByteArray padded(QByteArray frames, const Plan& plan)
{
    // Only pads; a block already longer than plan.length is returned whole.
    if (plan.length > frames.size())
        frames.append(QByteArray(plan.length - frames.size(), static_cast<char>(0xFF)));
    return frames;
}

QByteArray events(const Plan& plan)
{
    struct Event {
        std::uint8_t type, subCode, condition;
    };
    // One round of a working unit's day: type, sub-code, condition. Runs are started on the four
    // streams with the H2S run type; the alarms are known ones ("Low Tape", "Stream 2 H2S High Alarm")
    // that come on and go off again.
    static const Event kRound[] = {
        {9, 0, 0},  {9, 1, 0}, {9, 2, 0},  {9, 3, 0},  {4, 16, 0}, {10, 0, 0}, {9, 0, 0}, {9, 1, 0}, {4, 72, 0},
        {9, 2, 0},  {9, 3, 0}, {4, 72, 1}, {10, 0, 1}, {2, 0, 0},  {2, 0, 1},  {9, 0, 4}, {9, 1, 0}, {11, 0, 0},
        {11, 0, 1}, {9, 2, 0}, {9, 3, 5},  {4, 16, 1}, {3, 0, 0},  {1, 0, 0},  {7, 0, 0}, {7, 0, 1}, {9, 0, 0},
        {5, 0, 0},  {5, 0, 1}, {6, 0, 0},  {6, 0, 1},  {8, 0, 0},  {8, 0, 1},  {0, 0, 0}, {9, 1, 0}, {9, 2, 0},
    };
    std::vector<QByteArray> frames;
    for (int i = 0; i < plan.records; ++i) {
        const std::uint32_t at = token(plan.start.addSecs(std::int64_t{i} * plan.interval));
        if (plan.history) {
            // History mode cycles through the 36 entries of kRound; otherwise type runs 1 to 12,
            // sub-code 0 to 3 and condition alternates 0/1.
            const Event& e = kRound[static_cast<std::size_t>(i) % std::size(kRound)];
            frames.push_back(eventFrame(at, e.type, e.subCode, e.condition));
        } else {
            frames.push_back(eventFrame(at, static_cast<std::uint8_t>(1 + i % 12), static_cast<std::uint8_t>(i % 4),
                                        static_cast<std::uint8_t>(i % 2)));
        }
    }
    return padded(inMemoryOrder(frames, plan.wrap), plan);
}

}  // namespace memoryframes
