/*
 * Console test commands for the car audio product, kept in one table of names, min_args counts,
 * handlers and help texts that tdsp_register_test_commands hands to aef_cmd_register. Each handler
 * reads its words through number and word, where a missing word gives 0 or a null pointer. It
 * calls one or more tdsp functions, prints the outcome with rvk_log_console and returns 0 whatever
 * happened. The upgrade command reads a whole file, splits it with tdsp_otaBin_parse and sends the
 * chosen images one by one. It names the image in progress through g_otaTarget so that the
 * progress callback can print it.
 */
#include "sonarith/product/car_audio/tdsp_console.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "sonarith/aef_cmd.h"
#include "sonarith/flow_file.h"
#include "sonarith/internal/text.h"
#include "sonarith/product/car_audio/tdsp_extra.h"
#include "sonarith/product/car_audio/tdsp_firmware.h"
#include "sonarith/product/car_audio/tdsp_output.h"
#include "sonarith/product/car_audio/tdsp_preset.h"
#include "sonarith/product/car_audio/tdsp_product.h"
#include "sonarith/product/car_audio/tdsp_speaker.h"
#include "sonarith/product/car_audio/tdsp_sys.h"
#include "sonarith/rvk_log.h"

namespace {

// ---- helpers ----

// A decimal word as an int; a word that is not a number, or a missing one, is 0.
int number(int argc, char** argv, int i) {
    if (i >= argc || !argv[i])
        return 0;
    return sonarith::wordToInt(argv[i]);
}

// Past argc this is nullptr, and callers such as cmdWifiap pass it on unchanged.
const char* word(int argc, char** argv, int i) {
    return i < argc ? argv[i] : nullptr;
}

// Indexed by an image's type; cmdUpgrade skips any type not below kOtaTargetCount before indexing.
constexpr const char* kOtaTargets[] = {"OTA_DSP", "OTA_BT", "DSP_WIFI", "DSP_LINE", "DSP_DSD"};
constexpr int kOtaTargetCount = sizeof kOtaTargets / sizeof kOtaTargets[0];
constexpr const char* kSwcStates[] = {"empty", "lock", "study", "unsave"};

// Set before each tdsp_dev_ota call, because otaProgress receives only a percent and reads the
// image name from here.
const char* g_otaTarget = "";

void otaProgress(int percent) {
    rvk_log_console("ota [%s] percent:%d\n", g_otaTarget, percent);
}

void printSwc(const tSwcFunc& f) {
    // Only four states have names; the others must not index past the table.
    const char* state = f.state >= 0 && f.state < 4 ? kSwcStates[f.state] : "?";
    // The code packs a 3-bit key type above a 13-bit key id: 0x2005 prints as 1:5.
    rvk_log_console("\t %d\t%s\t %d\t %d:%d\n", f.func, state, f.value, (f.code >> 13) & 0x7,
                    f.code & 0x1FFF);
}

// ---- the commands ----

int cmdTone(tAefCmd*, int argc, char** argv, char*) {
    // A missing band gives 0 and a missing gain gives 0.0; the gain is then read back, so the
    // console shows what the device holds after the set.
    int band = number(argc, argv, 1);
    const char* g = word(argc, argv, 2);
    float gain = g ? sonarith::wordToFloat(g) : 0.0f;
    int rc = tdsp_audio_tone_set(band, gain);
    // Numbers as the console takes them, with "." whatever the locale.
    rvk_log_console(rc == 0 ? "tone set: %d/%s OK\n" : "tone set: %d/%s failed\n", band,
                    sonarith::formatG(gain).c_str());
    float back = 0.0f;
    rc = tdsp_audio_tone_get(band, &back);
    rvk_log_console(rc == 0 ? "tone get: %d/%s OK\n" : "tone get: %d/%s failed\n", band,
                    sonarith::formatG(back).c_str());
    return 0;
}

int cmdJoint(tAefCmd*, int argc, char** argv, char*) {
    tdsp_output_joint_set(number(argc, argv, 1));
    return 0;
}

int cmdCopy(tAefCmd*, int argc, char** argv, char*) {
    (void)number(argc, argv, 1);
    (void)number(argc, argv, 2);
    return 0;
}

int cmdCarback(tAefCmd*, int argc, char** argv, char*) {
    (void)number(argc, argv, 1);
    tdsp_carback_set(number(argc, argv, 2), number(argc, argv, 3));
    return 0;
}

// The whole file, or an empty buffer when it cannot be read.
std::vector<uint8_t> readFile(const char* path, long* size) {
    // The buffer gets 4 zero bytes past the file, and size reports the bytes fread actually
    // returned, which may be fewer than the length found by seeking.
    std::vector<uint8_t> data;
    *size = 0;
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        RVK_PLOG(1, "can not open file[%s] to read\n\r", path);
        return data;
    }
    // Stays -1 when seeking fails, so neither that case nor an empty file reads anything and size
    // stays 0.
    long length = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        length = std::ftell(f);
        std::fseek(f, 0, SEEK_SET);
    }
    if (length > 0) {
        data.assign(static_cast<size_t>(length) + 4, 0);
        *size = static_cast<long>(std::fread(data.data(), 1, static_cast<size_t>(length), f));
    }
    std::fclose(f);
    return data;
}

// An id of -1 sends every valid image, and any other id sends only the image at that index; flag
// is passed through to each tdsp_dev_ota call.
int cmdUpgrade(tAefCmd*, int argc, char** argv, char*) {
    const char* path = word(argc, argv, 1);
    int flag = number(argc, argv, 2);
    int id = number(argc, argv, 3);
    long size = 0;
    std::vector<uint8_t> file = readFile(path, &size);
    // Covers a file that cannot be opened, an empty file and a read that returned nothing.
    if (size <= 0) {
        rvk_log_console("read file:%s failed\n", path);
        return 0;
    }
    rvk_log_console("upgrade file:%s\n", path);
    tOtaBin bin{};
    int count = tdsp_otaBin_parse(file.data(), static_cast<unsigned>(size), &bin);
    if (count < 0) {
        rvk_log_console("tdsp bin parse failed\n");
        return 0;
    }
    // Bounded by both the parsed count and the table size, so a larger count cannot index past
    // bin.items.
    for (int i = 0; i < count && i < TDSP_OTA_MAX_IMAGES; ++i) {
        const tOtaBinItem& item = bin.items[i];
        if ((id != -1 && id != i) || !item.valid)
            continue;
        // The parser vouches for type and extent; checked anyway before reading.
        if (item.type >= kOtaTargetCount || item.offset > static_cast<unsigned long>(size) ||
            item.size > static_cast<unsigned long>(size) - item.offset)
            continue;
        // The extent check above compares against size minus offset to avoid overflowing offset
        // plus size: with size 1000 and offset 900, an image of 200 bytes is skipped.
        g_otaTarget = kOtaTargets[item.type];
        int rc = tdsp_dev_ota(g_otaTarget, flag, file.data() + item.offset, static_cast<int>(item.size),
                              otaProgress);
        // The first failing image stops the loop, so later images are not sent.
        if (rc < 0) {
            rvk_log_console("ota[%s] failed:%d\n", g_otaTarget, rc);
            return 0;
        }
    }
    return 0;
}

// With one word after the name, the delay is set with enable fixed at 1; with none, the setting is
// read; other counts do nothing.
int cmdShutdown(tAefCmd*, int argc, char** argv, char*) {
    if (argc == 1) {
        int enable = 0, delay = 0;
        tdsp_dev_sys_get_shutdown_delay(&enable, &delay);
    } else if (argc == 2) {
        tdsp_dev_sys_set_shutdown_delay(1, number(argc, argv, 1));
    }
    return 0;
}

// With no words, it prints level and mute; with exactly two, it sets them; any other count does
// nothing.
int cmdSubwf(tAefCmd*, int argc, char** argv, char*) {
    if (argc == 1) {
        int level = 0, mute = 0;
        tdsp_dev_sys_get_subwoofer_volume_linear(&level, &mute);
        rvk_log_console("get subwf:%d,%d\n", level, mute);
    } else if (argc == 3) {
        tdsp_dev_sys_set_subwoofer_volume_linear(number(argc, argv, 1), number(argc, argv, 2));
    }
    return 0;
}

int cmdVersion(tAefCmd*, int, char**, char*) {
    // The getter may write a text of up to its full 512 bytes.
    char version[TDSP_VERSION_TEXT_SIZE] = {};
    // The zero fill keeps the text terminated even if the getter writes less than the buffer.
    if (tdsp_dev_get_mcu_version(version) < 0)
        rvk_log_console("get device version failed\n");
    else
        rvk_log_console("all mcu version:\n%s\n", version);
    return 0;
}

int cmdPreset(tAefCmd*, int argc, char** argv, char*) {
    // A missing word gives 0, so preset 0 is loaded; ids outside 0 to 5 are ignored without a
    // message.
    int id = number(argc, argv, 1);
    if (id >= 0 && id <= 5)
        tdsp_dev_preset_load(id);
    return 0;
}

int cmdBeat(tAefCmd*, int, char**, char*) {
    rvk_log_console("ret:%d\n", tdsp_dev_set_beat());
    return 0;
}

int cmdLink(tAefCmd*, int argc, char** argv, char*) {
    rvk_log_console("link ret:%d\n", tdsp_dev_link(number(argc, argv, 1), 0));
    return 0;
}

// "set v" calls tdsp_swc_set(v), and "set a b c" calls tdsp_swc_setFunc(b, a, c), with the second
// number first. "get" alone lists all TDSP_SWC_FUNCS entries and "get k" shows one. A failed get
// prints nothing, and "set" with fewer than three words falls through to the format message.
int cmdSwc(tAefCmd*, int argc, char** argv, char*) {
    const char* what = word(argc, argv, 1);
    if (what && std::strcmp(what, "set") == 0 && argc >= 3) {
        if (argc == 3)
            tdsp_swc_set(number(argc, argv, 2));
        else
            tdsp_swc_setFunc(number(argc, argv, 3), number(argc, argv, 2), number(argc, argv, 4));
        return 0;
    }
    if (what && std::strcmp(what, "get") == 0) {
        if (argc == 2) {
            tSwcFunc all[TDSP_SWC_FUNCS] = {};
            if (tdsp_swc_get_all(all) < 0)
                return 0;
            rvk_log_console("swc show [%d]:\n", TDSP_SWC_FUNCS);
            rvk_log_console("\tfunc\tstat key-type key-id\n");
            for (const tSwcFunc& f : all)
                printSwc(f);
        } else {
            int key = number(argc, argv, 2);
            tSwcFunc f{};
            if (tdsp_swc_getFunc(key, &f) < 0)
                return 0;
            rvk_log_console("swc func [%d]:\n", key);
            rvk_log_console("\tfunc\tstat key-type key-id\n");
            printSwc(f);
        }
        return 0;
    }
    rvk_log_console("wrong format\n");
    return 0;
}

int cmdWifiap(tAefCmd*, int argc, char** argv, char*) {
    rvk_log_console("ret:%d\n", tdsp_set_wifiap(word(argc, argv, 1), word(argc, argv, 2)));
    return 0;
}

int cmdWifinet(tAefCmd*, int, char**, char*) {
    int state = 0, rssi = 0;
    int rc = tdsp_check_wifiap(&state, &rssi);
    if (rc < 0)
        rvk_log_console("ret:%d\n", rc);
    else
        rvk_log_console("wifi state:%d, rssi:%d\n", state, rssi);
    return 0;
}

int cmdVoice(tAefCmd*, int argc, char** argv, char*) {
    rvk_log_console("voice ret:%d\n", tdsp_voiceEnhance_set(number(argc, argv, 1)));
    return 0;
}

// One console entry; min_args and help are handed to aef_cmd_register unchanged.
struct ConsoleCommand {
    const char* name;
    int min_args;
    tAefCmdHandler handler;
    const char* help;
};

// Entries are registered in this order.
constexpr ConsoleCommand kCommands[] = {
    {"tone", 2, cmdTone, "tone\t\t tone band gaindB"},
    {"joint", 1, cmdJoint, "joint\t\t joint flag #flag:0/1/2 "},
    {"copy", 2, cmdCopy, "copy\t\t copy srcCh dstCh #joint copy gain/hpf/lpf/peq"},
    {"carback", 3, cmdCarback, "carback\t\t carback enable chanelID decay"},
    {"upgrade", 3, cmdUpgrade, "upgrade\t\t upgrade file-path flag id"},
    {"shutdown", 0, cmdShutdown, "shutdown\t\t shutdown delay"},
    {"subwf", 0, cmdSubwf, "subwf\t\t subwf [vol_int(0-60) mute ]"},
    {"version", 0, cmdVersion, "version\t\t version #show all mcu-versions"},
    {"preset", 1, cmdPreset, "preset\t\t preset ID(0~5)"},
    {"beat", 0, cmdBeat, "beat\t\t beat"},
    {"link", 1, cmdLink, "link\t\t link 0/1"},
    {"swc", 0, cmdSwc, "swc\t\t swc set/get "},
    {"wifiap", 2, cmdWifiap, "wifiap\t\t wifiap ssid pwd"},
    {"wifinet", 0, cmdWifinet, "wifinet\t\t wifinet #show state"},
    {"voice", 1, cmdVoice, "voice\t\t voice 0~10"},
};

}  // namespace

extern "C" void tdsp_register_test_commands(void) {
    // Without a console instance, nothing is registered.
    if (!aef_cmd_get())
        return;
    for (const ConsoleCommand& c : kCommands)
        aef_cmd_register(c.name, c.min_args, c.handler, c.help);
}
