/*
 * Builds reference frames without the library's own code. crc8Bitwise computes the checksum one
 * bit at a time, and frame wraps a type and payload in start byte, length, checksum and end byte.
 * bytes turns text into bytes, and concat joins several frames into one input stream.
 */
#include "sim/wire.h"

namespace wire {

uint8_t crc8Bitwise(const uint8_t* data, size_t length) {
    uint8_t crc = 0;
    for (size_t i = 0; i < length; ++i) {
        uint8_t byte = data[i];
        for (int bit = 0; bit < 8; ++bit) {
            // Reflected form: the low bit of register xor data decides whether the polynomial is
            // applied after the shift, and 0x8C is 0x31 with its eight bits reversed.
            bool mix = ((crc ^ byte) & 0x01) != 0;
            crc >>= 1;
            if (mix)
                crc ^= 0x8C;
            byte >>= 1;
        }
    }
    return crc;
}

Bytes frame(uint8_t type, const Bytes& payload) {
    // The checksum covers the type byte and the payload but not the length, so both are gathered
    // into one body first.
    Bytes body;
    body.reserve(payload.size() + 1);
    body.push_back(type);
    for (uint8_t b : payload)
        body.push_back(b);
    Bytes out;
    out.reserve(body.size() + 5);
    out.push_back(0xFA);
    // The length counts the payload only, not the type byte, and goes low byte first.
    out.push_back(static_cast<uint8_t>(payload.size() & 0xFF));
    out.push_back(static_cast<uint8_t>(payload.size() >> 8));
    out.push_back(crc8Bitwise(body.data(), body.size()));
    for (uint8_t b : body)
        out.push_back(b);
    out.push_back(0xFB);
    return out;
}

Bytes frame(uint8_t type, const std::string& payload) {
    return frame(type, bytes(payload));
}

Bytes bytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        for (uint8_t b : p)
            out.push_back(b);
    return out;
}

}  // namespace wire
