// Firmware containers built byte by byte for tests: an 8-byte header (image
// count, payload CRC-8 at byte 3, payload length little-endian at 4..7), then
// each image's 8-byte header (type, 24-bit data length, 16-bit version, data
// CRC-8 at byte 7) and its data. CRC-8 is Dallas/Maxim with initial value 0.
#ifndef TESTS_SIM_FIRMWARE_CONTAINER_H
#define TESTS_SIM_FIRMWARE_CONTAINER_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/wire.h"

namespace fwbin {

using wire::Bytes;

struct Image {
    uint8_t type;
    uint16_t version;
    Bytes data;
};

inline void putLe(Bytes& out, size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

// One image as it stands in a container: its header, then its data.
inline Bytes imageBytes(const Image& image) {
    Bytes out(8 + image.data.size());
    out[0] = image.type;
    putLe(out, 1, static_cast<uint32_t>(image.data.size()), 3);
    putLe(out, 4, image.version, 2);
    out[7] = wire::crc8Bitwise(image.data.data(), image.data.size());
    std::copy(image.data.begin(), image.data.end(), out.begin() + 8);
    return out;
}

// Count, payload CRC and length written over whatever payload is given.
inline Bytes containerOf(size_t count, const Bytes& payload) {
    Bytes out(8 + payload.size());
    out[0] = static_cast<uint8_t>(count);
    out[3] = wire::crc8Bitwise(payload.data(), payload.size());
    putLe(out, 4, static_cast<uint32_t>(payload.size()), 4);
    std::copy(payload.begin(), payload.end(), out.begin() + 8);
    return out;
}

inline Bytes container(const std::vector<Image>& images) {
    Bytes payload;
    for (const Image& image : images) {
        Bytes b = imageBytes(image);
        payload.insert(payload.end(), b.begin(), b.end());
    }
    return containerOf(images.size(), payload);
}

// n bytes that differ from image to image.
inline Bytes pattern(size_t n, int seed) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(i * 17 + seed);
    return b;
}

}  // namespace fwbin

#endif
