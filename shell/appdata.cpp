/*
 * Holds the application's shared state: HID ids, current channel, model and input source, the HID
 * handle, pending filter data with its mutexes, and the last-used file paths. AppData's static
 * methods turn codes into translated texts, colours and names, query the product layer about
 * channels and speakers, and locate boot.ini. The setters only store into the globals that the
 * getters read, so each getter reflects the last setter call. partnerChannel and
 * dumpChannelSpeakers both walk the mainChannelCount channels through
 * tdsp_audio_output_speaker_get.
 */
#include "shell/appdata.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <cmath>
#include <iterator>

#include "sonarith/product/car_audio/tdsp_output.h"
#include "sonarith/product/car_audio/tdsp_product.h"
#include "sonarith/product/car_audio/tdsp_speaker.h"

// The ids are kept as text; hidIdValue turns them into numbers, for example "0x1F3A" into 7994.
const QString g_hidVendorId = QStringLiteral("0x1F3A");
const QString g_hidProductId = QStringLiteral("0x0201");
const QString g_sceneNameForbiddenChars = QString::fromUtf16(
    u"\u2013\u2014\u2018\u2019\u201C\u201D\u2026\u3001\u3002\u3008\u3009\u300A\u300B\u300C\u300D"
    u"\u300E\u300F\u3010\u3011\u3014\u3015\uFF01\uFF08\uFF09\uFF0C\uFF0E\uFF1A\uFF1B\uFF1F\uFFE5");

int g_currentChannel = 0;
// Starts at index 10 of kModelNames, which modelName returns as "QVB980".
int g_modelType = 10;
// Starts at 3, which matrixSourceName reads from kSourceNames[2].
int g_inputSource = 3;
bool g_deviceConnected = false;

hid_device* g_hidDevice = nullptr;
QMutex g_hidMutex;

QList<int> g_pendingBqfInts;
QList<float> g_pendingBqfFloats;
QMutex g_bqfMutex;
QMap<XoverFilter, XoverValue> g_pendingXovers;
QQueue<XoverFilter> g_xoverRequests;
QMutex g_xoverMutex;
QMutex g_xoverWriteMutex;

QVector<int> g_delayGroups;

QString g_sceneSavePath;
// Each last-used path starts as the home folder with a trailing slash.
QString g_upgradeFileName = QDir::homePath() + "/";
QString g_loadLocalSceneFileName = QDir::homePath() + "/";
QString g_loadWholeSceneFileName = QDir::homePath() + "/";
QString g_saveLocalSceneFileName = QDir::homePath() + "/";
QString g_saveWholeSceneFileName = QDir::homePath() + "/";

namespace {

struct CodeText {
    int code;
    const char* text;
};

// Codes not listed here, such as -2 and -9, get an empty text from errorText. Codes -5 and -7
// share one message, as do -6 and -8.
const CodeText kErrorTexts[] = {
    {-1, QT_TRANSLATE_NOOP("AppData", "当前PC软件版本不匹配")},
    {-3, QT_TRANSLATE_NOOP("AppData", "数据错误")},
    {-4, QT_TRANSLATE_NOOP("AppData", "数据校验失败")},
    {-5, QT_TRANSLATE_NOOP("AppData", "不允许的操作")},
    {-6, QT_TRANSLATE_NOOP("AppData", "参数超出范围")},
    {-7, QT_TRANSLATE_NOOP("AppData", "不允许的操作")},
    {-8, QT_TRANSLATE_NOOP("AppData", "参数超出范围")},
    {-10, QT_TRANSLATE_NOOP("AppData", "超时")},
    {-11, QT_TRANSLATE_NOOP("AppData", "设备被占用")},
    {-12, QT_TRANSLATE_NOOP("AppData", "设备未连接到电脑！")},
    {-13, QT_TRANSLATE_NOOP("AppData", "该型号不可使用！")},
    {-14, QT_TRANSLATE_NOOP("AppData", "数据已加密！")},
};

// Sixteen colours, one for each channel index from 0 to 15.
const QRgb kChannelColors[] = {
    0x00AAF6, 0xA1DDFF, 0x00BE4E, 0x9CB413, 0xFF971C, 0xFFC2A2, 0xEA2F94, 0xFA9E4C,
    0x00D3B3, 0x0070ED, 0xA22ADC, 0xEE6DA6, 0xF2512A, 0xD10A15, 0xFEFA14, 0x28FF30,
};

// tInType 1..6.
const char* const kSourceNames[] = {
    QT_TRANSLATE_NOOP("AppData", "AUX"),    QT_TRANSLATE_NOOP("AppData", "BT"),
    QT_TRANSLATE_NOOP("AppData", "高电平"), QT_TRANSLATE_NOOP("AppData", "OPT"),
    QT_TRANSLATE_NOOP("AppData", "同轴"),   QT_TRANSLATE_NOOP("AppData", "USB"),
};

// Index 0 and 4 both name the QVB540 row of the product table.
const char* const kModelNames[] = {
    "QVB540", "QVA440", "QVB440", "QVB460", "QVB540", "QVB740",
    "QVB760", "QVB780", "QVB940", "QVB960", "QVB980", "QVC460",
};

// Indexed directly by OTA target type, from 0 to 5.
const char* const kOtaTargets[] = {"DSP", "BT", "WIFI", "LINE", "DSD", "MAX"};

// Positions 1..6 by kind 0..6; null is an empty name.
const char* const kSpeakerNames[6][7] = {
    {QT_TRANSLATE_NOOP("AppData", "前左全频"), QT_TRANSLATE_NOOP("AppData", "前左高频"),
     QT_TRANSLATE_NOOP("AppData", "前左中频"), QT_TRANSLATE_NOOP("AppData", "前左低频"),
     QT_TRANSLATE_NOOP("AppData", "前左中高频"), QT_TRANSLATE_NOOP("AppData", "前左中低频"), nullptr},
    {QT_TRANSLATE_NOOP("AppData", "前右全频"), QT_TRANSLATE_NOOP("AppData", "前右高频"),
     QT_TRANSLATE_NOOP("AppData", "前右中频"), QT_TRANSLATE_NOOP("AppData", "前右低频"),
     QT_TRANSLATE_NOOP("AppData", "前右中高频"), QT_TRANSLATE_NOOP("AppData", "前右中低频"), nullptr},
    {QT_TRANSLATE_NOOP("AppData", "后左全频"), QT_TRANSLATE_NOOP("AppData", "后左高频"),
     QT_TRANSLATE_NOOP("AppData", "后左中频"), QT_TRANSLATE_NOOP("AppData", "后左低频"),
     QT_TRANSLATE_NOOP("AppData", "后左中高频"), QT_TRANSLATE_NOOP("AppData", "后左中低频"),
     QT_TRANSLATE_NOOP("AppData", "左超低频")},
    {QT_TRANSLATE_NOOP("AppData", "后右全频"), QT_TRANSLATE_NOOP("AppData", "后右高频"),
     QT_TRANSLATE_NOOP("AppData", "后右中频"), QT_TRANSLATE_NOOP("AppData", "后右低频"),
     QT_TRANSLATE_NOOP("AppData", "后右中高频"), QT_TRANSLATE_NOOP("AppData", "后右中低频"),
     QT_TRANSLATE_NOOP("AppData", "右超低频")},
    {QT_TRANSLATE_NOOP("AppData", "中置全频"), QT_TRANSLATE_NOOP("AppData", "中置高频"), nullptr,
     QT_TRANSLATE_NOOP("AppData", "中置低频"), nullptr, nullptr, nullptr},
    {nullptr, QT_TRANSLATE_NOOP("AppData", "后中置高频"), QT_TRANSLATE_NOOP("AppData", "后中置中频"), nullptr,
     nullptr, nullptr, QT_TRANSLATE_NOOP("AppData", "超低频")},
};
// Positions 7 and 8; speakerName ignores the kind for these.
const char* const kSurroundNames[2] = {QT_TRANSLATE_NOOP("AppData", "左环绕"),
                                       QT_TRANSLATE_NOOP("AppData", "右环绕")};
const char* const kNoSpeaker = QT_TRANSLATE_NOOP("AppData", "空");

// Filter types that carry a gain: LS1, HS1, LS2, HS2, PEAK.
bool hasGain(int type) {
    return type == 3 || type == 4 || type == 7 || type == 8 || type == 9;
}

// Gains within ±0.01 dB count as flat.
constexpr float kFlatGainDb = 0.01f;

// When not empty, this replaces the computed boot.ini path.
QString g_bootIniOverride;

}  // namespace

QString AppData::errorText(int code) {
    // Linear search; a code missing from the table gives an empty string.
    for (const CodeText& row : kErrorTexts)
        if (row.code == code)
            return tr(row.text);
    return QString();
}

QColor AppData::channelColor(int channel) {
    // Channels out of range, such as -1 or 16, get white.
    if (channel < 0 || channel >= static_cast<int>(std::size(kChannelColors)))
        return QColor("white");
    return QColor(kChannelColors[channel]);
}

QString AppData::matrixSourceName() {
    // The source numbers start at 1, so source 3 reads kSourceNames[2]. Source 0 and values above
    // 6 give an empty string.
    if (g_inputSource < 1 || g_inputSource > static_cast<int>(std::size(kSourceNames)))
        return QString();
    return tr(kSourceNames[g_inputSource - 1]);
}

int AppData::languageType() {
    QSettings settings(bootIniPath(), QSettings::IniFormat);
    bool ok = false;
    // The value is read as text and then parsed, so a missing key or a non-number gives 0.
    int type = settings.value("Language/type").toString().toInt(&ok);
    return ok ? type : 0;
}

int AppData::mirrorPosition(int position) {
    // Swaps left and right: 1↔2, 3↔4 and 7↔8. Positions 5, 6 and any other value have no mirror
    // and give -1.
    switch (position) {
    case 1:
        return 2;
    case 2:
        return 1;
    case 3:
        return 4;
    case 4:
        return 3;
    case 7:
        return 8;
    case 8:
        return 7;
    default:
        return -1;
    }
}

int AppData::partnerChannel(int channel) {
    int position = 0, kind = 0;
    // position starts at 0, which mirrorPosition maps to -1.
    tdsp_audio_output_speaker_get(channel, &position, &kind);
    int mirrored = mirrorPosition(position);
    if (mirrored < 0)
        return -1;
    int count = mainChannelCount();
    for (int i = 0; i < count; ++i) {
        if (i == channel)
            continue;
        int p = 0, k = 0;
        if (tdsp_audio_output_speaker_get(i, &p, &k) != 0)
            continue;
        // The first other channel with the mirrored position and the same kind wins. For example,
        // channel 0 at position 1, kind 2 finds the first channel at position 2, kind 2.
        if (p == mirrored && k == kind)
            return i;
    }
    return -1;
}

QString AppData::modelName() {
    if (g_modelType < 0 || g_modelType >= static_cast<int>(std::size(kModelNames)))
        return QStringLiteral("unkown");
    return QString::fromLatin1(kModelNames[g_modelType]);
}

QString AppData::otaTargetName(int type) {
    if (type < 0 || type >= static_cast<int>(std::size(kOtaTargets)))
        return QString();
    return QString::fromLatin1(kOtaTargets[type]);
}

int AppData::mainChannelCount() {
    int inputs = 0, outputs = 0;
    // A failed product query counts as zero channels, so loops over the channels run no times.
    if (tdsp_get_product_mainChannels(&inputs, &outputs) != 0)
        return 0;
    return outputs;
}

QString AppData::speakerName(int position, int kind) {
    // Surround positions are handled before the range check, so 7 and 8 never fall through to
    // kNoSpeaker.
    if (position == 7 || position == 8)
        return tr(kSurroundNames[position - 7]);
    if (position < 1 || position > 6 || kind < 0 || kind > 6)
        return tr(kNoSpeaker);
    const char* name = kSpeakerNames[position - 1][kind];
    // An empty cell, such as position 5, kind 2, gives an empty string, while an out-of-range
    // position or kind gives the kNoSpeaker text.
    return name ? tr(name) : QString();
}

void AppData::dumpChannelSpeakers(QList<int>& positions, QList<int>& kinds) {
    int count = mainChannelCount();
    for (int i = 0; i < count; ++i) {
        qDebug().nospace() << "channel_id = " << i;
        int position = 0, kind = 0;
        int ret = tdsp_audio_output_speaker_get(i, &position, &kind);
        qDebug().nospace() << "ret = " << ret << "  index = " << position << "  speakertype = " << kind
                           << "\n";
        // A channel whose query fails is recorded as position 0, kind 0.
        if (ret != 0)
            position = kind = 0;
        // Lists that come in filled get the values appended, never past the end.
        positions.insert(std::min(i, positions.size()), position);
        kinds.insert(std::min(i, kinds.size()), kind);
    }
}

int AppData::maxFrequency() {
    tdsp_get_srate();
    // The limit is 20000 whatever tdsp_get_srate returns.
    return 20000;
}

bool AppData::isPeqFlat() {
    // A band the API refuses leaves the previous band's values in place.
    int enable = 0, type = 0;
    float freq = 0.0f, q = 0.0f, gain = 0.0f;
    // Checks 31 bands, 0 to 30, of the current channel.
    for (int band = 0; band <= 30; ++band) {
        tdsp_audio_output_eq_get_bqf(g_currentChannel, band, &enable, &type, &freq, &q, &gain);
        // Disabled bands never make the curve count as not flat.
        if (!enable)
            continue;
        // An enabled band whose type has no gain makes the curve not flat, whatever its values.
        if (!hasGain(type))
            return false;
        // A NaN gain counts as not flat. A gain of 0.005 dB passes and 0.02 dB fails.
        if (std::isnan(gain) || std::fabs(gain) > kFlatGainDb)
            return false;
    }
    return true;
}

void AppData::setCurrentChannel(int channel) {
    g_currentChannel = channel;
}
void AppData::setModelType(int type) {
    g_modelType = type;
}
void AppData::setMatrixSource(int source) {
    g_inputSource = source;
}
void AppData::setConnected(bool connected) {
    g_deviceConnected = connected;
}

int AppData::hidIdValue(const QString& text) {
    QString digits = text.trimmed();
    // The "0x" prefix is optional and may be in any case.
    if (digits.startsWith("0x", Qt::CaseInsensitive))
        digits = digits.mid(2);
    bool ok = false;
    uint value = digits.toUInt(&ok, 16);
    // Values that cannot be parsed or are above 0xFFFF give 0, so "0x10000" returns 0.
    if (!ok || value > 0xFFFF)
        return 0;
    return static_cast<int>(value);
}

QString AppData::bootIniPath() {
    if (!g_bootIniOverride.isEmpty())
        return g_bootIniOverride;
    QString folder = QCoreApplication::applicationDirPath() + "/FileData";
    // Prefers FileData beside the executable when it can be created and written; otherwise uses
    // the per-user config folder.
    if (QDir().mkpath(folder) && QFileInfo(folder).isWritable())
        return folder + "/boot.ini";
    QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QDir().mkpath(config);
    return config + "/boot.ini";
}

// Setting an empty path goes back to the computed location.
void AppData::setBootIniPath(const QString& path) {
    g_bootIniOverride = path;
}
