// Frames written out by hand for tests, independently of the library's CRC
// table and packet code, so that a mistake shared by both roles still shows.
#ifndef TESTS_SIM_WIRE_H
#define TESTS_SIM_WIRE_H

#include <cstdint>
#include <string>
#include <vector>

namespace wire {

using Bytes = std::vector<uint8_t>;

// Bitwise CRC-8/MAXIM: reflected polynomial 0x31, initial 0, no final xor.
uint8_t crc8Bitwise(const uint8_t* data, size_t length);

// 0xFA, length LE, CRC over type and payload, type, payload, 0xFB.
Bytes frame(uint8_t type, const Bytes& payload);
Bytes frame(uint8_t type, const std::string& payload);

Bytes bytes(const std::string& text);
Bytes concat(std::initializer_list<Bytes> parts);

}  // namespace wire

#endif
