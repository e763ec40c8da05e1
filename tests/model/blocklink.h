/*
 * Test doubles and builders for the unit link. unitMessage frames a message, entry, header and
 * recordBytes build Modbus map records, and BlockLink stands in for the unit. Each SendReceive
 * records the request, then takes the next scripted item: it throws CommStatusError for a status
 * or copies a scripted reply. Only when the script is empty does it fall back to defaultAnswer.
 * That fallback keeps the map header and entries written by requests 0x16 and 0x18 and answers
 * reads 0x12 and 0x14 from them, so a read after a write sees what was written.
 */
#pragma once

#include "commdbpointfacade.h"
#include "communications.h"
#include "modmapadapterimage.h"

#include <QByteArray>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <map>
#include <variant>
#include <vector>

// A unit message: length byte, type, payload.
inline QByteArray unitMessage(int type, const QByteArray& payload = {})
{
    QByteArray m;
    // The length byte counts the whole message, so a 17-byte payload gives 19.
    m.append(static_cast<char>(payload.size() + 2));
    m.append(static_cast<char>(type));
    m.append(payload);
    return m;
}

inline ModmapEntry entry(int lsms, int format, int access, int id)
{
    return ModmapEntry{static_cast<std::uint8_t>(lsms), static_cast<std::uint8_t>(format),
                       static_cast<std::uint8_t>(access), static_cast<std::uint16_t>(id)};
}

// A Modbus map header with the (Address, BlockSize) pairs of blocks 0, 1, ... in turn.
inline ModmapHeader header(int mode, std::initializer_list<std::pair<int, int>> blocks)
{
    // Value-initialized, so blocks not listed stay zero.
    ModmapHeader h{};
    h.mode = static_cast<std::uint8_t>(mode);
    int b = 0;
    for (const auto& [address, size] : blocks)
        h.Blocks[b++] = {static_cast<std::uint16_t>(address), static_cast<std::uint16_t>(size)};
    return h;
}

template <typename Record>
QByteArray recordBytes(const Record& record)
{
    return QByteArray(reinterpret_cast<const char*>(&record), static_cast<int>(sizeof record));
}

// A unit that records every request. Scripted answers (or link statuses) are taken first; else
// block reads answer from the fields below, which a Modbus map write answered so fills, and every
// other request with its type plus one.
class BlockLink : public MessageLink {
public:
    int SendReceive(const std::uint8_t* message, std::uint8_t* answer, int capacity, bool) override
    {
        // Only message[0] bytes are kept, so each request is recorded as long as its own length
        // byte says.
        sent.emplace_back(reinterpret_cast<const char*>(message), message[0]);
        QByteArray reply;
        if (!script.empty()) {
            const auto next = script.front();
            script.pop_front();
            // A scripted status throws before anything is copied into the answer buffer.
            if (const int* status = std::get_if<int>(&next))
                throw CommStatusError(*status);
            reply = std::get<QByteArray>(next);
        } else {
            reply = defaultAnswer(message);
        }
        // A reply larger than the caller's buffer is reported as an unexpected response instead of
        // being copied.
        if (reply.size() > capacity)
            throw CommStatusError(commstatus::kUnexpectedResponse);
        std::memcpy(answer, reply.constData(), static_cast<std::size_t>(reply.size()));
        return static_cast<int>(reply.size());
    }

    void answer(const QByteArray& reply) { script.emplace_back(reply); }
    void fail(int status) { script.emplace_back(status); }

    std::vector<QByteArray> sent;
    std::deque<std::variant<int, QByteArray>> script;
    // A header read made before any 0x16 write answers with 17 zero bytes.
    QByteArray modmapHeader = QByteArray(17, '\0');
    std::map<int, QByteArray> modmapEntries;  // 5 bytes each by entry index; zero when absent

private:
    QByteArray defaultAnswer(const std::uint8_t* message)
    {
        const int type = message[1];
        switch (type) {
        case 0x16:
            modmapHeader = QByteArray(reinterpret_cast<const char*>(message + 2), 17);
            return unitMessage(type + 1);
        case 0x12:
            return unitMessage(type + 1, modmapHeader);
        case 0x14: {
            // The entry index is little-endian in bytes 2 and 3: bytes 0x05, 0x01 give 261.
            const int index = message[2] | (message[3] << 8);
            const auto found = modmapEntries.find(index);
            // The answer echoes the two index bytes, then the five stored bytes, or five zeros for
            // an index never written.
            return unitMessage(type + 1, QByteArray(reinterpret_cast<const char*>(message + 2), 2) +
                                             (found != modmapEntries.end() ? found->second : QByteArray(5, '\0')));
        }
        case 0x18:
            // The five bytes after the index are kept under that index, so a later 0x14 read of
            // the same index returns them.
            modmapEntries[message[2] | (message[3] << 8)] = QByteArray(reinterpret_cast<const char*>(message + 4), 5);
            return unitMessage(type + 1, QByteArray(2, '\0'));
        case 0x3C:
            return unitMessage(type + 1, QByteArray(228, '\0'));
        case 0x40:
            return unitMessage(type + 1, QByteArray(144, '\0'));
        default:
            return unitMessage(type + 1);
        }
    }
};
