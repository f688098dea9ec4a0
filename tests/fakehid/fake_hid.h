// A fake of the hidapi functions the application calls, linked into test
// programs in place of the real hidraw back end (same declarations, from
// <hidapi/hidapi.h>). One processor with the IDs 0x1F3A:0x0201 sits behind it.
//
// Host to device: every written report is checked (65 bytes, report ID 0,
// length byte 1..63, zero padding) and recorded with its thread; the frame
// bytes it carries go to the report sink, one call per report, for example
// sim::Processor::receive, whose scanner finds the frames.
// Device to host: bytes given to deviceBytes() come back from hid_read_timeout
// as 64-byte input reports [L][up to 63 bytes][zeros].
//
// hid_enumerate lists the processor while it is plugged in, nothing while not.
//
// It flags overlapping calls and calls on a closed handle, and can be
// unplugged (reads and writes give -1, hid_open gives null, hid_enumerate
// lists nothing) and plugged again, also between two reports of one frame.
// An enumeration touches no handle, so it overlaps only with an hid_open
// (which enumerates itself in hidapi). Every function here is thread-safe.
#ifndef TESTS_FAKEHID_FAKE_HID_H
#define TESTS_FAKEHID_FAKE_HID_H

#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace fakehid {

using Bytes = std::vector<uint8_t>;

struct Report {
    Bytes bytes;             // as handed to hid_write, report ID first
    std::thread::id thread;  // the thread that wrote it
};

// Back to a plugged processor with nothing recorded, no sink and no handle
// open (handles still held by the code under test count as closed).
void reset();

// The frame bytes of each well-formed report the host writes (the L bytes
// after its length byte), one call per report, on the writing thread. Null
// drops them.
void setReportSink(std::function<void(const uint8_t* bytes, int length)> sink);
// Bytes from the device, cut into input reports of up to 63 bytes.
void deviceBytes(const uint8_t* data, int length);
// One raw 64-byte input report, as the device sent it (no report ID).
void inputReport(const Bytes& report64);

void plug();
void unplug();
// Pulls the cable in the middle of the writes: `cut` is asked about every
// report before it goes out ([L][bytes], report ID removed); on the first
// true the processor is unplugged, so that report and all after it are lost,
// while those before it have reached the sink. It runs inside the fake and
// must not call it. Null, or reset(), drops it.
void unplugAt(std::function<bool(const Bytes& piece)> cut);
bool plugged();
// Every read gives -1 while set, as a removed hidraw node does.
void failReads(bool fail);

// What the fake saw.
std::vector<Report> writes();
void clearWrites();
// Report format faults, one text each.
std::vector<std::string> faults();
int overlaps();          // calls that ran while another call was inside the fake
int closedHandleUses();  // reads, writes or closes on a closed handle
int opens();             // successful hid_open calls
int closes();            // hid_close calls on an open handle
int readCalls();         // hid_read_timeout calls
int enumerations();      // hid_enumerate calls
std::vector<std::thread::id> closeThreads();
int openHandles();  // handles opened and not yet closed

}  // namespace fakehid

#endif
