#pragma once

#include <cstdint>

// The unit's requests by what they do, for the link (which sends a request that changes the unit
// only once over TCP) and the program (which knows a change of the unit by what it sends).
namespace unitrequests {

// Requests that only read: asked again, they change nothing on the unit. Every other request may
// change something.
constexpr bool onlyReads(std::uint8_t type)
{
    switch (type) {
    case 0x01:  // entry
    case 0x0A:  // flash status
    case 0x12:  // Modbus map header
    case 0x14:  // Modbus map entry
    case 0x24:  // log configuration record
    case 0x28:  // archive block
    case 0x2A:  // memory information
    case 0x2C:  // event block
    case 0x30:  // firmware block stored?
    case 0x32:  // multi-read
    case 0x3A:  // firmware image block
    case 0x3C:  // sequencer block
    case 0x40:  // timer block
        return true;
    default:
        return false;
    }
}

}  // namespace unitrequests
