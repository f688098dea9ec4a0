// Frames of the processor's stream as the HID tests feed them, written out by
// hand with the test wire helpers.
#ifndef TESTS_SUPPORT_HID_FRAMES_H
#define TESTS_SUPPORT_HID_FRAMES_H

#include <QByteArray>

#include <string>

#include "sim/wire.h"
#include "sonarith/msgCom.h"

namespace testsupport {

inline QByteArray bytesOf(const wire::Bytes& frame) {
    return QByteArray(reinterpret_cast<const char*>(frame.data()), static_cast<int>(frame.size()));
}

// A query, a reply to it and a report of the processor's own.
inline const QByteArray kQuery = bytesOf(wire::frame(MSG_AEF_GET, std::string("Gain1,0,")));
inline const QByteArray kReply = bytesOf(wire::frame(MSG_AEF_GET, wire::Bytes{0, '-', '3'}));
inline const QByteArray kOwnReport =
    bytesOf(wire::frame(MSG_REPORT_NOREPLY, wire::bytes("\x01mainVol=-10&0")));
// A reply longer than one report (107 bytes), and a report of the processor's
// own long enough to complete such a reply's frame length behind a short reply.
inline const QByteArray kLongReply =
    bytesOf(wire::frame(MSG_AEF_GET, wire::concat({wire::Bytes{0}, wire::bytes(std::string(100, '7'))})));
inline const QByteArray kLongReport =
    bytesOf(wire::frame(MSG_REPORT_NOREPLY, wire::bytes("\x01mainVol=-10&0;insrc=3;udisk=1;beat=7")));

}  // namespace testsupport

#endif
