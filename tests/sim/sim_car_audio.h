// A car-audio processor on top of the simulated processor: it holds the
// settings a QVB540 (or a QVA440 with 6 outputs, a QVB440 with 8) keeps, answers
// every text command of the product API (message types 10 and 11) from that
// table, keeps 16 preset slots, sends unsolicited reports, and refuses, stays
// silent or answers late per command key when a test asks it to.
#ifndef TESTS_SIM_SIM_CAR_AUDIO_H
#define TESTS_SIM_SIM_CAR_AUDIO_H

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "sim/sim_processor.h"

namespace sim {

struct CarXover {
    int enable = 1;
    int family = 0;
    float freq = 20000.0f;
    int slope = 1;
};

struct CarOutput {
    int mute = 0;
    float gainDb = 0.0f;
    int phaseInvert = 0;
    float delaySeconds = 0.0f;
    CarXover hpf;
    CarXover lpf;
    int speakerPosition = 0;
    int speakerBand = 0;
    int speakerThird = 0;
    int eqType = 0;
    float phaseDegrees = 0.0f;
};

enum { kCarPresetSlots = 16, kCarSwcFunctions = 7 };

// One firmware image as the processor received it.
struct CarFirmware {
    std::string target;
    int id = 0;
    int size = 0;  // announced in the head record
    Bytes image;
};

// What the processor holds; every field is reachable by a command key.
struct CarAudioState {
    std::string model;
    bool linked = false;  // between a shake-hand and a good-bye
    int noisegate = 5;
    int inVol[7] = {50, 50, 50, 50, 15, 15, 15};
    int defaultInSrc = 0;
    int inSrc = 3;
    int mixSrc = 0;
    int mainSrcDecay = 50;
    float mainVolDb = 0.0f;
    int mainMute = 0;
    int startupDelay[2] = {1, 2};    // enable, tenths of a second
    int shutdownDelay[2] = {1, 15};  // enable, tenths of a second
    int powersave[2] = {0, 10};      // enable, seconds
    int carback[3] = {1, 1, 0};      // enable, type, value
    int outJoint = 0;
    int voice = 0;
    int encrypt = 0;
    std::string password;
    int musicEffect = 0;
    float tone[3] = {0.0f, 0.0f, 0.0f};
    std::string prdType;
    std::string version;
    std::vector<CarOutput> outputs;
    std::string presets[kCarPresetSlots];
    int presetCur = 0;
    int swc[kCarSwcFunctions] = {};  // packed: index << 24 | state << 20 | value << 16 | key code
    int swcLearning = 0;
    std::string wifiName;
    std::string wifiPassword;
    int wifiState = 0;
    int wifiSignal = 0;
    int resets = 0;
    std::vector<int> eqResets;
    std::vector<int> eqRecoveries;
    // Device files (type 4): served for an upload, replaced by a download.
    std::map<std::string, Bytes> files;
    std::vector<CarFirmware> firmware;
    // The update percent each poll answers after a firmware download; the
    // last one repeats.
    std::vector<int> otaPercents = {100};
    size_t otaPolls = 0;
};

class CarAudio {
public:
    // "QVB540" (10 outputs), "QVB440" (8) or "QVA440" (6).
    explicit CarAudio(const std::string& model = "QVB540", int relayTimeoutMs = testsupport::kReplyTimeoutMs);
    CarAudio(const CarAudio&) = delete;
    CarAudio& operator=(const CarAudio&) = delete;

    Processor& processor() { return processor_; }
    // The send callback of a transport: tRuntimeCfg{&CarAudio::send, &car, timeout}.
    static int send(void* carAudio, const uint8_t* frame, int length);
    // The processor's USB receive (Processor::receive), its frames going to send().
    static int receive(void* carAudio, const uint8_t* bytes, int length);

    CarAudioState state() const;
    template <typename F>
    void edit(F&& change) {
        std::lock_guard<std::mutex> lock(mutex_);
        change(state_);
    }
    // The factory settings of the model.
    static CarAudioState defaults(const std::string& model);

    // Faults per command key (sets and queries alike). A refusal answers with
    // the given negative status and changes nothing; a silent key gets no
    // answer at all; a late key is answered after `ms`.
    void refuse(const std::string& key, int status);
    void silence(const std::string& key, bool silent = true);
    void answerLate(const std::string& key, int ms);
    // Every query of key is answered with exactly this reply text.
    void replyWith(const std::string& key, const std::string& reply);
    void clearFaults();
    // The file record (download or upload, counted from now, 0 first) number
    // `index` is answered with the error status instead of being served.
    void failFileRecord(int index, int status);

    // The command texts received, in order, without their leading sub byte.
    std::vector<std::string> sets() const;
    std::vector<std::string> queries() const;
    void clearLog();

    // Unsolicited reports (type 0x8C): a report type and its text.
    int report(int type, const std::string& text);
    int reportItems(const std::string& items) { return report(1, items); }
    int reportSwcStudy(int a, int b, int c);

private:
    struct Command {
        int prefix = -1;
        std::string key;
        std::string values;
    };
    struct KeyRow {
        int prefix;
        const char* key;
        int (CarAudio::*set)(const std::string& values);
        int (CarAudio::*get)(const std::string& values, std::string& reply);
    };
    struct Fault {
        int status = 0;
        bool silent = false;
        int lateMs = 0;
        bool hasReply = false;
        std::string reply;
    };
    static const KeyRow kKeys[];

    static bool parse(const std::string& text, Command& command);
    const KeyRow* find(const Command& command, bool set) const;
    // Applies the fault of a key; true when the command goes no further.
    bool faulted(const std::string& key, int& status);
    int onSet(const std::string& text);
    int onGet(const std::string& text, std::string& reply);

    // Set handlers (run under mutex_).
    int setShakehand(const std::string& v);
    int setReset(const std::string& v);
    int setPair(const std::string& v, int* pair);
    int setStartupDelay(const std::string& v) { return setPair(v, state_.startupDelay); }
    int setShutdownDelay(const std::string& v) { return setPair(v, state_.shutdownDelay); }
    int setPowersave(const std::string& v) { return setPair(v, state_.powersave); }
    int setCarback(const std::string& v);
    int setOutJoint(const std::string& v);
    int setOutphase(const std::string& v);
    int setVoice(const std::string& v);
    int setEncrypt(const std::string& v);
    int setSwc(const std::string& v);
    int setWifiap(const std::string& v);
    int setPresetSave(const std::string& v);
    int setPresetLoad(const std::string& v);
    int setPresetDel(const std::string& v);
    int setPresetRename(const std::string& v);
    int setNoisegate(const std::string& v);
    int setInVol(const std::string& v);
    int setDefaultInSrc(const std::string& v);
    int setInSrc(const std::string& v);
    int setMixSrc(const std::string& v);
    int setMainSrcDecay(const std::string& v);
    int setMainVol(const std::string& v);
    int setSpeaker(const std::string& v);
    int setSpeakerV2(const std::string& v);
    int setSpeakerReset(const std::string& v);
    int setSpeakerClear(const std::string& v);
    int setOutEqType(const std::string& v);
    int setOutEqReset(const std::string& v);
    int setOutEqRecovery(const std::string& v);
    int setMusicEffect(const std::string& v);
    int setTone(const std::string& v);
    int setDelayGroup(const std::string& v);

    // Query handlers: the values after "key=".
    int getPrdType(const std::string& a, std::string& r);
    int getVersion(const std::string& a, std::string& r);
    int getStartupDelay(const std::string& a, std::string& r);
    int getShutdownDelay(const std::string& a, std::string& r);
    int getPowersave(const std::string& a, std::string& r);
    int getCarback(const std::string& a, std::string& r);
    int getOutJoint(const std::string& a, std::string& r);
    int getVoice(const std::string& a, std::string& r);
    int getEncrypt(const std::string& a, std::string& r);
    int getSwc(const std::string& a, std::string& r);
    int getWifinet(const std::string& a, std::string& r);
    int getPresetList(const std::string& a, std::string& r);
    int getPresetCur(const std::string& a, std::string& r);
    int getNoisegate(const std::string& a, std::string& r);
    int getInVol(const std::string& a, std::string& r);
    int getDefaultInSrc(const std::string& a, std::string& r);
    int getInSrc(const std::string& a, std::string& r);
    int getMixSrc(const std::string& a, std::string& r);
    int getMainSrcDecay(const std::string& a, std::string& r);
    int getMainVol(const std::string& a, std::string& r);
    int getOutphase(const std::string& a, std::string& r);
    int getSpeaker(const std::string& a, std::string& r);
    int getOutEqType(const std::string& a, std::string& r);
    int getMusicEffect(const std::string& a, std::string& r);
    int getTone(const std::string& a, std::string& r);
    int getOutChan(const std::string& a, std::string& r);

    bool validChannel(int channel) const;

    int onFileRead(const std::string& name, int type, Bytes& data);
    int onFileWritten(int type, const Bytes& data, const std::string& name);
    int onOtaFrame(const std::string& name, int size, int id, int kind, const Bytes& data);
    int onOtaPercent();

    Processor processor_;
    std::mutex sendMutex_;  // a planted file-record answer goes to that record
    int fileFaultIndex_ = -1;
    int fileFaultStatus_ = 0;
    mutable std::mutex mutex_;
    CarAudioState state_;
    std::map<std::string, Fault> faults_;
    std::vector<std::string> sets_;
    std::vector<std::string> queries_;
};

}  // namespace sim

#endif
