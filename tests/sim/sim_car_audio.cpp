/*
 * Simulates a car audio processor on top of a Processor, so tests can see and disturb what it
 * holds. The constructor gives the Processor lambdas that send text sets and queries, scene file
 * reads and writes, and firmware frames into CarAudio, which keeps all of it in a CarAudioState
 * guarded by mutex_. A set or query of the form "prefix=P;key=values" is logged, parsed, matched
 * in kKeys by group digit, key and direction, passed through any fault planted for its key, and
 * then run by the member that row names. send and receive are static so they can serve as
 * callbacks with the CarAudio as context, and send can plant an error answer on a chosen file
 * frame under sendMutex_.
 */
#include "sim/sim_car_audio.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "sonarith/internal/api_fmt.h"
#include "sonarith/msgCom_records.h"

namespace sim {

namespace {

// Pieces between separators, empty ones included.
std::vector<std::string> pieces(const std::string& text, char sep) {
    // Adjacent or trailing separators give empty pieces: "a&&b" gives {"a", "", "b"}, "1&2&" gives
    // three pieces, and "" gives one empty piece.
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        size_t end = text.find(sep, start);
        // With no separator left, substr with npos takes the rest of the text.
        out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return out;
        start = end + 1;
    }
}

// A whole decimal int, nothing before or after it.
bool toInt(const std::string& text, int& value) {
    const char* begin = text.data();
    const char* end = begin + text.size();
    // from_chars takes no leading '+' or space, so "+3" and " 3" fail; ptr == end rejects trailing
    // text such as "3x", and a value outside int fails with result_out_of_range.
    auto [ptr, ec] = std::from_chars(begin, end, value);
    return ec == std::errc() && ptr == end && !text.empty();
}

bool toFloat(const std::string& text, float& value) {
    // A leading '+' is stripped once because from_chars rejects it: "+2.5" parses, "++2.5" does
    // not.
    std::string t = !text.empty() && text[0] == '+' ? text.substr(1) : text;
    const char* begin = t.data();
    const char* end = begin + t.size();
    auto [ptr, ec] = std::from_chars(begin, end, value);
    return ec == std::errc() && ptr == end && !t.empty();
}

// Exactly n "&" fields, all ints.
bool ints(const std::string& text, size_t n, int* out) {
    // The field count must match exactly: "1&2&3" passes for n = 3 but fails for n = 2, and so
    // does "1&2&" because of its empty third piece.
    std::vector<std::string> f = pieces(text, '&');
    if (f.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        if (!toInt(f[i], out[i]))
            return false;
    }
    return true;
}

// g and fixed hand off to sonarith's formatters, so the numbers in query replies are written the
// same way that code writes them.
std::string g(double v) {
    return sonarith::formatG(v);
}
std::string fixed(double v, int precision) {
    return sonarith::formatFixed(v, precision);
}
std::string num(int v) {
    return std::to_string(v);
}

// One row per band number 0..6: the high-pass corner, then the low-pass corner, in Hz.
constexpr float kBandCorners[7][2] = {
    {70, 20000}, {3400, 20000}, {600, 1900}, {70, 320}, {600, 20000}, {70, 1900}, {27, 80},
};

// A band outside 0..6 stores the position and band but leaves the old filters as they were. A band
// in range turns on both filters (enable 1, family 0, slope 1) at that band's corners: band 3
// gives a high-pass at 70 Hz and a low-pass at 320 Hz.
void applyRole(CarOutput& out, int position, int band, bool surroundWide) {
    out.speakerPosition = position;
    out.speakerBand = band;
    if (band < 0 || band > 6)
        return;
    out.hpf = CarXover{1, 0, kBandCorners[band][0], 1};
    out.lpf = CarXover{1, 0, kBandCorners[band][1], 1};
    // Position 0 with band 0, the pair setSpeakerClear writes, leaves both filters off at 20 Hz
    // and 20000 Hz.
    if (position == 0 && band == 0) {
        out.hpf = CarXover{0, 0, 20.0f, 1};
        out.lpf = CarXover{0, 0, 20000.0f, 1};
    }
    // For a QVB540, position 7 or 8 with band 0 gets a 250 Hz high-pass instead of 70 Hz; the
    // low-pass stays at 20000 Hz.
    if (surroundWide && (position == 7 || position == 8) && band == 0)
        out.hpf.freq = 250.0f;
}

// Position and band for each output, in output order; defaults() makes one output per pair.
struct ModelRoles {
    const char* name;
    std::vector<std::pair<int, int>> roles;
};

// These lists give 6, 8 and 10 outputs, and that count bounds every channel number validChannel
// accepts.
const ModelRoles kModels[] = {
    {"QVA440", {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {3, 6}, {4, 6}}},
    {"QVB440", {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {0, 0}, {3, 6}, {4, 6}}},
    {"QVB540", {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {0, 0}, {0, 0}, {0, 0}, {3, 6}, {4, 6}}},
};

// A model name not in kModels falls back to the last entry, QVB540.
const ModelRoles& modelRoles(const std::string& model) {
    for (const ModelRoles& m : kModels) {
        if (model == m.name)
            return m;
    }
    return kModels[2];
}

}  // namespace

// The key table: group digit, key, and what a set or a query of it does.
const CarAudio::KeyRow CarAudio::kKeys[] = {
    {0, "shakehand", &CarAudio::setShakehand, nullptr},
    {0, "reset", &CarAudio::setReset, nullptr},
    {0, "prdType", nullptr, &CarAudio::getPrdType},
    {0, "version", nullptr, &CarAudio::getVersion},
    {0, "startupDelay", &CarAudio::setStartupDelay, &CarAudio::getStartupDelay},
    {0, "shutdownDelay", &CarAudio::setShutdownDelay, &CarAudio::getShutdownDelay},
    {0, "powersave", &CarAudio::setPowersave, &CarAudio::getPowersave},
    {0, "carback", &CarAudio::setCarback, &CarAudio::getCarback},
    {0, "outJoint", &CarAudio::setOutJoint, &CarAudio::getOutJoint},
    {0, "outphase", &CarAudio::setOutphase, nullptr},
    {0, "voice", &CarAudio::setVoice, &CarAudio::getVoice},
    {0, "encrypt", &CarAudio::setEncrypt, &CarAudio::getEncrypt},
    {0, "swc", &CarAudio::setSwc, &CarAudio::getSwc},
    {0, "wifiap", &CarAudio::setWifiap, nullptr},
    {0, "wifinet", nullptr, &CarAudio::getWifinet},
    {1, "presetList", nullptr, &CarAudio::getPresetList},
    {1, "presetCur", nullptr, &CarAudio::getPresetCur},
    {1, "presetSave", &CarAudio::setPresetSave, nullptr},
    {1, "presetLoad", &CarAudio::setPresetLoad, nullptr},
    {1, "presetDel", &CarAudio::setPresetDel, nullptr},
    {1, "presetRename", &CarAudio::setPresetRename, nullptr},
    {2, "noisegt", &CarAudio::setNoisegate, &CarAudio::getNoisegate},
    {2, "inVol", &CarAudio::setInVol, &CarAudio::getInVol},
    {2, "defaultInSrc", &CarAudio::setDefaultInSrc, &CarAudio::getDefaultInSrc},
    {2, "inSrc", &CarAudio::setInSrc, &CarAudio::getInSrc},
    {2, "mixSrc", &CarAudio::setMixSrc, &CarAudio::getMixSrc},
    {2, "mainSrcDecay", &CarAudio::setMainSrcDecay, &CarAudio::getMainSrcDecay},
    {2, "mainVol", &CarAudio::setMainVol, &CarAudio::getMainVol},
    {2, "outphase", nullptr, &CarAudio::getOutphase},
    {2, "speaker", &CarAudio::setSpeaker, &CarAudio::getSpeaker},
    {2, "speakerV2", &CarAudio::setSpeakerV2, nullptr},
    {2, "speakerReset", &CarAudio::setSpeakerReset, nullptr},
    {2, "speakerClear", &CarAudio::setSpeakerClear, nullptr},
    {2, "outEqType", &CarAudio::setOutEqType, &CarAudio::getOutEqType},
    {2, "outEqReset", &CarAudio::setOutEqReset, nullptr},
    {2, "outEqRecovery", &CarAudio::setOutEqRecovery, nullptr},
    {2, "musicEffect", &CarAudio::setMusicEffect, &CarAudio::getMusicEffect},
    {2, "tone", &CarAudio::setTone, &CarAudio::getTone},
    {2, "outChan", nullptr, &CarAudio::getOutChan},
    {2, "delayGroup", &CarAudio::setDelayGroup, nullptr},
};

// processor_ is built first with the relay timeout; state_ starts from the model's defaults. The
// handler lambdas capture this, so they call into this CarAudio for as long as processor_ holds
// them.
CarAudio::CarAudio(const std::string& model, int relayTimeoutMs)
    : processor_(relayTimeoutMs), state_(defaults(model)) {
    Handlers h;
    h.prdSet = [this](const std::string& text) { return onSet(text); };
    h.prdGet = [this](const std::string& text, std::string& reply) { return onGet(text, reply); };
    h.version = [this] { return state().version; };
    // The unnamed int parameters are dropped; only the name, type and data reach the handlers.
    h.fileRead = [this](const std::string& name, int, int type, Bytes& data) {
        return onFileRead(name, type, data);
    };
    h.fileWritten = [this](int, int type, const Bytes& data, const std::string& name) {
        return onFileWritten(type, data, name);
    };
    h.otaFrame = [this](const std::string& name, int size, int id, int kind, const Bytes& data) {
        return onOtaFrame(name, size, id, kind, data);
    };
    h.otaPercent = [this] { return onOtaPercent(); };
    processor_.setHandlers(h);
}

// Static with an opaque context so it can serve as a plain callback; carAudio must point to a
// CarAudio.
int CarAudio::send(void* carAudio, const uint8_t* frame, int length) {
    auto* car = static_cast<CarAudio*>(carAudio);
    // Frames of other threads (the heartbeat) must not take the planted answer.
    std::lock_guard<std::mutex> lock(car->sendMutex_);
    // The message type sits at byte 4 of a frame; shorter frames are never counted as file frames.
    constexpr int kTypeAt = 4;
    // fileFaultIndex_ counts down over file download and upload frames only. After
    // failFileRecord(2, s), the first two file frames take it from 2 to 1 and then to 0. The third
    // sees 0 and gets an MSG_ERROR answer carrying s, and the index ends at -1, so no later frame
    // is touched.
    if (length > kTypeAt && (frame[kTypeAt] == MSG_FILE_DOWNLOAD || frame[kTypeAt] == MSG_FILE_UPLOAD) &&
        car->fileFaultIndex_ >= 0) {
        if (car->fileFaultIndex_-- == 0)
            car->processor_.answerNextWith(MSG_ERROR, Bytes{static_cast<uint8_t>(car->fileFaultStatus_)});
    }
    return Processor::send(&car->processor_, frame, length);
}

// Replies the processor makes while receiving go back through send, so they take the same lock and
// file-fault countdown as any other frame.
int CarAudio::receive(void* carAudio, const uint8_t* bytes, int length) {
    auto* car = static_cast<CarAudio*>(carAudio);
    return car->processor_.receive(bytes, length, [car](const uint8_t* f, int n) { return send(car, f, n); });
}

// Taken under sendMutex_ because send reads and counts down the same two fields.
void CarAudio::failFileRecord(int index, int status) {
    std::lock_guard<std::mutex> lock(sendMutex_);
    fileFaultIndex_ = index;
    fileFaultStatus_ = status;
}

// Only FILE_TYPE_OTHER and a name already in state_.files can be read, as "scence" and
// "wholeScence" from defaults(); any other request gives -1 and leaves data alone.
int CarAudio::onFileRead(const std::string& name, int type, Bytes& data) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = state_.files.find(name);
    if (type != FILE_TYPE_OTHER || it == state_.files.end())
        return -1;
    data = it->second;
    return 0;
}

// Only overwrites an existing name; a write to an unknown name, or of another type, gives -1 and
// creates nothing.
int CarAudio::onFileWritten(int type, const Bytes& data, const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = state_.files.find(name);
    if (type != FILE_TYPE_OTHER || it == state_.files.end())
        return -1;
    it->second = data;
    return 0;
}

// Head, data and end records of a firmware image; the answer is the percent
// received so far.
int CarAudio::onOtaFrame(const std::string& name, int size, int id, int kind, const Bytes& data) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (kind == DOWNLOAD_HEAD) {
        state_.firmware.push_back(CarFirmware{name, id, size, {}});
        state_.otaPolls = 0;
        return 0;
    }
    if (state_.firmware.empty())
        return -1;
    CarFirmware& fw = state_.firmware.back();
    fw.image.insert(fw.image.end(), data.begin(), data.end());
    return fw.size > 0 ? static_cast<int>(fw.image.size() * 100 / static_cast<size_t>(fw.size)) : 0;
}

// Hands out the planted percents one poll at a time and then repeats the last: {10, 60, 100} gives
// 10, 60, 100, 100 and so on. With nothing planted the answer is -1.
int CarAudio::onOtaPercent() {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::vector<int>& p = state_.otaPercents;
    if (p.empty())
        return -1;
    int percent = p[std::min(state_.otaPolls, p.size() - 1)];
    ++state_.otaPolls;
    return percent;
}

// Version is the model name plus a fixed suffix. Each role gives one output, and only QVB540 gets
// the wider surround high-pass.
CarAudioState CarAudio::defaults(const std::string& model) {
    const ModelRoles& m = modelRoles(model);
    CarAudioState s;
    s.model = m.name;
    s.prdType = m.name;
    s.version = std::string(m.name) + "_V1.0.7";
    for (const auto& role : m.roles) {
        CarOutput out;
        applyRole(out, role.first, role.second, s.model == "QVB540");
        s.outputs.push_back(out);
    }
    s.presets[0] = "Default";
    // Scene data of the processor's own making: bytes of every value, over
    // more than one upload chunk.
    for (const char* file : {"scence", "wholeScence"}) {
        // Because the length is part of each byte's value, the two files differ even where their
        // indexes match.
        Bytes data(std::string(file) == "scence" ? 450 : 1234);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<uint8_t>(i * 7 + data.size());
        s.files[file] = data;
    }
    // The same layout setSwc writes: index in the top byte, and mode, value and low bits all zero.
    for (int i = 0; i < kCarSwcFunctions; ++i)
        s.swc[i] = i << 24;
    return s;
}

// Returns a copy taken under the lock, so the caller gets a consistent snapshot that later sets
// don't change.
CarAudioState CarAudio::state() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return state_;
}

void CarAudio::refuse(const std::string& key, int status) {
    std::lock_guard<std::mutex> lock(mutex_);
    // operator[] creates a default Fault the first time, and faults are keyed by key alone.
    // "outphase" therefore shares one fault across groups 0 and 2.
    faults_[key].status = status;
}

void CarAudio::silence(const std::string& key, bool silent) {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_[key].silent = silent;
}

void CarAudio::answerLate(const std::string& key, int ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_[key].lateMs = ms;
}

void CarAudio::replyWith(const std::string& key, const std::string& reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The planted text is sent as the whole reply, with no "key=" in front; see onGet.
    faults_[key].hasReply = true;
    faults_[key].reply = reply;
}

void CarAudio::clearFaults() {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.clear();
}

std::vector<std::string> CarAudio::sets() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Every set text as received, including ones that later fail to parse or are refused.
    return sets_;
}

std::vector<std::string> CarAudio::queries() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return queries_;
}

void CarAudio::clearLog() {
    std::lock_guard<std::mutex> lock(mutex_);
    sets_.clear();
    queries_.clear();
}

int CarAudio::report(int type, const std::string& text) {
    // One type byte and then the text's bytes, with no terminator; an empty text gives a 1-byte
    // payload.
    Bytes payload(text.size() + 1);
    payload[0] = static_cast<uint8_t>(type);
    std::memcpy(payload.data() + 1, text.data(), text.size());
    return processor_.report(payload);
}

int CarAudio::reportSwcStudy(int a, int b, int c) {
    // The three numbers are joined with '&' after type 3, for example "swcStudy=1&2&3".
    return report(3, "swcStudy=" + num(a) + "&" + num(b) + "&" + num(c));
}

// "prefix=2;mainVol=-10&0" gives prefix 2, key "mainVol" and values "-10&0". The prefix is one
// digit; size >= 10 makes sure bytes 8 and 9 exist. The key must not be empty, so an '=' right at
// byte 9 fails. Values may be empty, as in "prefix=0;reset=", but "prefix=0;reset" with no '='
// fails.
bool CarAudio::parse(const std::string& text, Command& command) {
    // "prefix=P;key=values"
    if (text.compare(0, 7, "prefix=") != 0 || text.size() < 10 || text[8] != ';')
        return false;
    if (text[7] < '0' || text[7] > '9')
        return false;
    command.prefix = text[7] - '0';
    size_t equals = text.find('=', 9);
    if (equals == std::string::npos || equals == 9)
        return false;
    command.key = text.substr(9, equals - 9);
    command.values = text.substr(equals + 1);
    return true;
}

// A key can appear in both directions under different groups: "outphase" can be set only under
// group 0 and queried only under group 2, so a set under group 2 finds no row.
const CarAudio::KeyRow* CarAudio::find(const Command& command, bool set) const {
    for (const KeyRow& row : kKeys) {
        if (row.prefix == command.prefix && command.key == row.key &&
            (set ? row.set != nullptr : row.get != nullptr))
            return &row;
    }
    return nullptr;
}

// Runs with mutex_ held. Silence wins over everything: the reply is dropped and -1 is returned,
// and a lateMs or status on the same key is ignored. A delay only slows the next reply while
// handling goes on. Only a negative planted status refuses; 0 or above lets the command run.
bool CarAudio::faulted(const std::string& key, int& status) {
    auto it = faults_.find(key);
    if (it == faults_.end())
        return false;
    const Fault& f = it->second;
    if (f.silent) {
        processor_.dropThisReply();
        status = -1;
        return true;
    }
    if (f.lateMs > 0)
        processor_.delayNextReply(f.lateMs);
    if (f.status < 0) {
        status = f.status;
        return true;
    }
    return false;
}

// The text is logged before parsing, so even malformed sets appear in sets(); unparsable text and
// unknown keys both give -5.
int CarAudio::onSet(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    sets_.push_back(text);
    Command c;
    if (!parse(text, c))
        return -5;
    const KeyRow* row = find(c, true);
    if (!row)
        return -5;
    int status = 0;
    if (faulted(c.key, status))
        return status;
    return (this->*row->set)(c.values);
}

// A planted reply applies only after faulted() lets the query through, so refusal or silence takes
// precedence over it. A getter's negative code is passed on with no reply, and success gives
// "key=values".
int CarAudio::onGet(const std::string& text, std::string& reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    queries_.push_back(text);
    Command c;
    if (!parse(text, c))
        return -5;
    const KeyRow* row = find(c, false);
    if (!row)
        return -5;
    int status = 0;
    if (faulted(c.key, status))
        return status;
    auto it = faults_.find(c.key);
    if (it != faults_.end() && it->second.hasReply) {
        reply = it->second.reply;
        return 0;
    }
    std::string values;
    int rc = (this->*row->get)(c.values, values);
    if (rc < 0)
        return rc;
    reply = c.key + "=" + values;
    return rc;
}

// The valid range follows the model: 0..5, 0..7 or 0..9 for the three known models.
bool CarAudio::validChannel(int channel) const {
    return channel >= 0 && channel < static_cast<int>(state_.outputs.size());
}

// ---- sets ----

int CarAudio::setShakehand(const std::string& v) {
    // Only these two exact texts are accepted; "0&2" or "0&1&" gives -6 and leaves linked
    // unchanged.
    if (v == "0&1")
        state_.linked = true;
    else if (v == "0&0")
        state_.linked = false;
    else
        return -6;
    return 0;
}

// Everything except the link flag goes back to defaults, including files, firmware, presets and
// faults-free output roles, and resets counts how often this happened.
int CarAudio::setReset(const std::string& v) {
    if (!v.empty())
        return -6;
    CarAudioState fresh = defaults(state_.model);
    fresh.linked = state_.linked;
    fresh.resets = state_.resets + 1;
    state_ = fresh;
    return 0;
}

// Both ints must parse before either is stored, so a failure leaves pair unchanged.
int CarAudio::setPair(const std::string& v, int* pair) {
    int f[2];
    if (!ints(v, 2, f))
        return -6;
    pair[0] = f[0];
    pair[1] = f[1];
    return 0;
}

int CarAudio::setCarback(const std::string& v) {
    int f[3];
    if (!ints(v, 3, f))
        return -6;
    // All three values must parse before anything is copied, so "1&2" leaves the old carback
    // whole.
    std::memcpy(state_.carback, f, sizeof f);
    return 0;
}

int CarAudio::setOutJoint(const std::string& v) {
    int mode;
    if (!toInt(v, mode) || mode < 0 || mode > 2)
        return -6;
    state_.outJoint = mode;
    return 0;
}

// "1&180" sets channel 1 to 180 degrees; getOutphase reads this back.
int CarAudio::setOutphase(const std::string& v) {
    std::vector<std::string> f = pieces(v, '&');
    int channel;
    float degrees;
    if (f.size() != 2 || !toInt(f[0], channel) || !validChannel(channel) || !toFloat(f[1], degrees))
        return -6;
    state_.outputs[static_cast<size_t>(channel)].phaseDegrees = degrees;
    return 0;
}

int CarAudio::setVoice(const std::string& v) {
    int level;
    if (!toInt(v, level) || level < 0 || level > 10)
        return -6;
    state_.voice = level;
    return 0;
}

// Only the first '&' splits, so the password may be empty or contain '&'. While encrypted, any
// call must give the stored password: locked with "ab", "0&ab" unlocks and "0&x" gives -7. Locking
// stores the password, and unlocking clears it.
int CarAudio::setEncrypt(const std::string& v) {
    size_t amp = v.find('&');
    int flag;
    if (amp == std::string::npos || !toInt(v.substr(0, amp), flag))
        return -6;
    std::string password = v.substr(amp + 1);
    // Unlocking needs the password the data was locked with.
    if (state_.encrypt && password != state_.password)
        return -7;
    state_.encrypt = flag ? 1 : 0;
    state_.password = flag ? password : std::string();
    return 0;
}

int CarAudio::setSwc(const std::string& v) {
    int f[3];
    if (!ints(v, 3, f))
        return -6;
    int mode = f[0], index = f[1], value = f[2];
    // Modes 2 to 4 only set the learning mode; index and value must still parse as ints but are
    // not range-checked or stored.
    if (mode >= 2 && mode <= 4) {
        state_.swcLearning = mode;
        return 0;
    }
    if ((mode != 0 && mode != 1) || index < 0 || index >= kCarSwcFunctions)
        return -6;
    int& packed = state_.swc[index];
    // Index 2, mode 1, value 5 over 0x02000000 gives 0x02150000: only the low four bits of value
    // are kept, and the low 16 bits survive.
    packed = (index << 24) | (mode << 20) | ((value & 0xF) << 16) | (packed & 0xFFFF);
    return 0;
}

// "name\npassword" with a non-empty name; the password may be empty. The state 1 and signal -48
// set here are what getWifinet reports.
int CarAudio::setWifiap(const std::string& v) {
    size_t lf = v.find('\n');
    if (lf == std::string::npos || lf == 0)
        return -6;
    state_.wifiName = v.substr(0, lf);
    state_.wifiPassword = v.substr(lf + 1);
    state_.wifiState = 1;
    state_.wifiSignal = -48;
    return 0;
}

// The name is everything after the first '&' and may be empty; slots run from 0 to kCarPresetSlots
// - 1.
int CarAudio::setPresetSave(const std::string& v) {
    size_t amp = v.find('&');
    int id;
    if (amp == std::string::npos || !toInt(v.substr(0, amp), id) || id < 0 || id >= kCarPresetSlots)
        return -6;
    state_.presets[id] = v.substr(amp + 1);
    return 0;
}

int CarAudio::setPresetLoad(const std::string& v) {
    int id;
    if (!toInt(v, id) || id < 0 || id >= kCarPresetSlots)
        return -6;
    state_.presetCur = id;
    return 0;
}

// Only empties the slot's name; presetCur is not changed, even if it points at that slot.
int CarAudio::setPresetDel(const std::string& v) {
    int id;
    if (!toInt(v, id) || id < 0 || id >= kCarPresetSlots)
        return -6;
    state_.presets[id].clear();
    return 0;
}

int CarAudio::setPresetRename(const std::string& v) {
    size_t amp = v.find('&');
    int id;
    if (amp == std::string::npos || !toInt(v.substr(0, amp), id) || id < 0 || id >= kCarPresetSlots)
        return -6;
    state_.presets[id] = v.substr(amp + 1);
    return 0;
}

int CarAudio::setNoisegate(const std::string& v) {
    // Any int is accepted, with no range check.
    return toInt(v, state_.noisegate) ? 0 : -6;
}

// "source&level" with source 1..6 and level 0..50. Slot 0 of the seven that getInVol prints is
// never set here.
int CarAudio::setInVol(const std::string& v) {
    int f[2];
    if (!ints(v, 2, f) || f[0] < 1 || f[0] > 6 || f[1] < 0 || f[1] > 50)
        return -6;
    state_.inVol[f[0]] = f[1];
    return 0;
}

int CarAudio::setDefaultInSrc(const std::string& v) {
    int s;
    if (!toInt(v, s) || s < 0 || s > 6)
        return -6;
    state_.defaultInSrc = s;
    return 0;
}

// Unlike defaultInSrc and mixSrc, which take 0..6, the current source cannot be 0.
int CarAudio::setInSrc(const std::string& v) {
    int s;
    if (!toInt(v, s) || s < 1 || s > 6)
        return -6;
    state_.inSrc = s;
    return 0;
}

int CarAudio::setMixSrc(const std::string& v) {
    int s;
    if (!toInt(v, s) || s < 0 || s > 6)
        return -6;
    state_.mixSrc = s;
    return 0;
}

int CarAudio::setMainSrcDecay(const std::string& v) {
    return toInt(v, state_.mainSrcDecay) ? 0 : -6;
}

// "dB&mute", for example "-12.5&0"; mute takes any int.
int CarAudio::setMainVol(const std::string& v) {
    std::vector<std::string> f = pieces(v, '&');
    float db;
    int mute;
    if (f.size() != 2 || !toFloat(f[0], db) || !toInt(f[1], mute))
        return -6;
    state_.mainVolDb = db;
    state_.mainMute = mute;
    return 0;
}

// "channel&position&band" with position 0..8 and band 0..6; the filters change as applyRole sets
// them.
int CarAudio::setSpeaker(const std::string& v) {
    int f[3];
    if (!ints(v, 3, f) || !validChannel(f[0]) || f[1] < 0 || f[1] > 8 || f[2] < 0 || f[2] > 6)
        return -6;
    applyRole(state_.outputs[static_cast<size_t>(f[0])], f[1], f[2], state_.model == "QVB540");
    return 0;
}

int CarAudio::setSpeakerV2(const std::string& v) {
    int f[4];
    if (!ints(v, 4, f) || !validChannel(f[0]) || f[1] < 0 || f[1] > 8 || f[2] < 0 || f[2] > 6)
        return -6;
    CarOutput& out = state_.outputs[static_cast<size_t>(f[0])];
    applyRole(out, f[1], f[2], state_.model == "QVB540");
    // The fourth field is stored as given, with no range check.
    out.speakerThird = f[3];
    return 0;
}

int CarAudio::setSpeakerReset(const std::string& v) {
    if (!v.empty())
        return -6;
    const ModelRoles& m = modelRoles(state_.model);
    // Restores the model's roles output by output, stopping at the shorter of the two lists.
    for (size_t i = 0; i < state_.outputs.size() && i < m.roles.size(); ++i)
        applyRole(state_.outputs[i], m.roles[i].first, m.roles[i].second, state_.model == "QVB540");
    return 0;
}

int CarAudio::setSpeakerClear(const std::string& v) {
    if (!v.empty())
        return -6;
    // Position 0 with band 0 turns every output's filters off; the surround rule is never applied
    // here.
    for (CarOutput& out : state_.outputs)
        applyRole(out, 0, 0, false);
    return 0;
}

int CarAudio::setOutEqType(const std::string& v) {
    int f[2];
    if (!ints(v, 2, f) || !validChannel(f[0]) || f[1] < 0 || f[1] > 1)
        return -6;
    state_.outputs[static_cast<size_t>(f[0])].eqType = f[1];
    return 0;
}

int CarAudio::setOutEqReset(const std::string& v) {
    int channel;
    if (!toInt(v, channel) || !validChannel(channel))
        return -6;
    // Only appends the channel in order, duplicates included, so tests can see which resets
    // arrived; no EQ value changes.
    state_.eqResets.push_back(channel);
    return 0;
}

int CarAudio::setOutEqRecovery(const std::string& v) {
    int channel;
    if (!toInt(v, channel) || !validChannel(channel))
        return -6;
    state_.eqRecoveries.push_back(channel);
    return 0;
}

int CarAudio::setMusicEffect(const std::string& v) {
    int effect;
    if (!toInt(v, effect) || effect < 0 || effect > 5)
        return -6;
    state_.musicEffect = effect;
    return 0;
}

int CarAudio::setTone(const std::string& v) {
    std::vector<std::string> f = pieces(v, '&');
    int band;
    float db;
    if (f.size() != 2 || !toInt(f[0], band) || band < 0 || band > 2 || !toFloat(f[1], db))
        return -6;
    // Band 0..2 matches the three values getTone prints.
    state_.tone[band] = db;
    return 0;
}

// "ch&seconds,ch&seconds". Every item is checked before any is stored, so one bad item leaves all
// delays unchanged; a channel given twice ends with its last value.
int CarAudio::setDelayGroup(const std::string& v) {
    std::vector<std::pair<int, float>> items;
    // A group whose other members are all gone still sends the key alone.
    if (v.empty())
        return 0;
    for (const std::string& item : pieces(v, ',')) {
        std::vector<std::string> f = pieces(item, '&');
        int channel;
        float seconds;
        if (f.size() != 2 || !toInt(f[0], channel) || !validChannel(channel) || !toFloat(f[1], seconds))
            return -6;
        items.emplace_back(channel, seconds);
    }
    for (const auto& item : items)
        state_.outputs[static_cast<size_t>(item.first)].delaySeconds = item.second;
    return 0;
}

// ---- queries ----

int CarAudio::getPrdType(const std::string&, std::string& r) {
    r = state_.prdType;
    return 0;
}

int CarAudio::getVersion(const std::string&, std::string& r) {
    r = state_.version;
    return 0;
}

int CarAudio::getStartupDelay(const std::string&, std::string& r) {
    r = num(state_.startupDelay[0]) + "&" + num(state_.startupDelay[1]);
    return 0;
}

int CarAudio::getShutdownDelay(const std::string&, std::string& r) {
    r = num(state_.shutdownDelay[0]) + "&" + num(state_.shutdownDelay[1]);
    return 0;
}

int CarAudio::getPowersave(const std::string&, std::string& r) {
    r = num(state_.powersave[0]) + "&" + num(state_.powersave[1]);
    return 0;
}

int CarAudio::getCarback(const std::string&, std::string& r) {
    r = num(state_.carback[0]) + "&" + num(state_.carback[1]) + "&" + num(state_.carback[2]);
    return 0;
}

int CarAudio::getOutJoint(const std::string&, std::string& r) {
    r = num(state_.outJoint);
    return 0;
}

int CarAudio::getVoice(const std::string&, std::string& r) {
    r = num(state_.voice);
    return 0;
}

int CarAudio::getEncrypt(const std::string&, std::string& r) {
    r = num(state_.encrypt) + "&" + state_.password;
    return 0;
}

int CarAudio::getSwc(const std::string& a, std::string& r) {
    // "all" gives every packed value, comma-joined; otherwise the text must be a single index in
    // range.
    if (a == "all") {
        for (int i = 0; i < kCarSwcFunctions; ++i)
            r += (i ? "," : "") + num(state_.swc[i]);
        return 0;
    }
    int index;
    if (!toInt(a, index) || index < 0 || index >= kCarSwcFunctions)
        return -6;
    r = num(state_.swc[index]);
    return 0;
}

int CarAudio::getWifinet(const std::string&, std::string& r) {
    r = num(state_.wifiState) + "&" + num(state_.wifiSignal);
    return 0;
}

int CarAudio::getPresetList(const std::string&, std::string& r) {
    // Names are joined with ';', and empty slots give empty fields, so the default list starts
    // "Default;" and is followed by empty ones.
    for (int i = 0; i < kCarPresetSlots; ++i)
        r += (i ? ";" : "") + state_.presets[i];
    return 0;
}

int CarAudio::getPresetCur(const std::string&, std::string& r) {
    r = num(state_.presetCur);
    return 0;
}

int CarAudio::getNoisegate(const std::string&, std::string& r) {
    r = num(state_.noisegate);
    return 0;
}

int CarAudio::getInVol(const std::string&, std::string& r) {
    for (int i = 0; i < 7; ++i)
        r += (i ? "," : "") + num(state_.inVol[i]);
    return 0;
}

int CarAudio::getDefaultInSrc(const std::string&, std::string& r) {
    r = num(state_.defaultInSrc);
    return 0;
}

int CarAudio::getInSrc(const std::string&, std::string& r) {
    r = num(state_.inSrc);
    return 0;
}

int CarAudio::getMixSrc(const std::string&, std::string& r) {
    r = num(state_.mixSrc);
    return 0;
}

int CarAudio::getMainSrcDecay(const std::string&, std::string& r) {
    r = num(state_.mainSrcDecay);
    return 0;
}

int CarAudio::getMainVol(const std::string&, std::string& r) {
    r = g(state_.mainVolDb) + "&" + num(state_.mainMute);
    return 0;
}

int CarAudio::getOutphase(const std::string&, std::string& r) {
    // Each output's phase with three decimals, comma-joined in output order.
    for (size_t i = 0; i < state_.outputs.size(); ++i)
        r += (i ? "," : "") + fixed(state_.outputs[i].phaseDegrees, 3);
    return 0;
}

int CarAudio::getSpeaker(const std::string&, std::string& r) {
    for (size_t i = 0; i < state_.outputs.size(); ++i)
        r += (i ? "," : "") + num(state_.outputs[i].speakerPosition) + "&" +
             num(state_.outputs[i].speakerBand);
    return 0;
}

int CarAudio::getOutEqType(const std::string&, std::string& r) {
    for (size_t i = 0; i < state_.outputs.size(); ++i)
        r += (i ? "," : "") + num(state_.outputs[i].eqType);
    return 0;
}

int CarAudio::getMusicEffect(const std::string&, std::string& r) {
    r = num(state_.musicEffect);
    return 0;
}

int CarAudio::getTone(const std::string&, std::string& r) {
    r = g(state_.tone[0]) + "&" + g(state_.tone[1]) + "&" + g(state_.tone[2]);
    return 0;
}

// "outChan=<ch>;gain=<mute>,<dB>,<phase>;delay=<s>;hpf=<en>,<family>,<Hz>,<slope>;lpf=..."
int CarAudio::getOutChan(const std::string& a, std::string& r) {
    int channel;
    if (!toInt(a, channel) || !validChannel(channel))
        return -6;
    const CarOutput& o = state_.outputs[static_cast<size_t>(channel)];
    auto xover = [](const CarXover& x) {
        return num(x.enable) + "," + num(x.family) + "," + fixed(x.freq, 1) + "," + num(x.slope);
    };
    r = num(channel) + ";gain=" + num(o.mute) + "," + fixed(o.gainDb, 1) + "," + num(o.phaseInvert) +
        ";delay=" + fixed(o.delaySeconds, 6) + ";hpf=" + xover(o.hpf) + ";lpf=" + xover(o.lpf);
    return 0;
}

}  // namespace sim
