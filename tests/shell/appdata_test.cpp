// The process-wide state and the shared texts, each function against a table
// written out from the product's documentation.
#include <QFile>
#include <QStringList>

#include <cmath>
#include <limits>

#include "gui/gui_test.h"
#include "shell/appdata.h"
#include "sonarith/product/car_audio/tdsp_output.h"
#include "sonarith/product/car_audio/tdsp_product.h"
#include "sonarith/product/car_audio/tdsp_speaker.h"

// Speaker-role reads go through this wrapper (linked with --wrap), so that a
// test can have the product API refuse them.
static int g_refuseSpeakerReads = 0;
// With the linker's --wrap option, calls to tdsp_audio_output_speaker_get land in the __wrap_
// function, and __real_ reaches the library's own function.
extern "C" int __real_tdsp_audio_output_speaker_get(int channel, int* position, int* band);
extern "C" int __wrap_tdsp_audio_output_speaker_get(int channel, int* position, int* band) {
    // While the flag is set, every read fails with -6 and the real function is not called, so the
    // outputs keep whatever the caller put there.
    if (g_refuseSpeakerReads)
        return -6;
    return __real_tdsp_audio_output_speaker_get(channel, position, band);
}

// QTest runs the private slots in the order declared here, so initialState runs after the tests
// that change model type and matrix source. Those tests put the globals back.
class AppDataTest : public tvtest::GuiTest {
    Q_OBJECT

private slots:
    void errorText_data();
    void errorText();
    void channelColor_data();
    void channelColor();
    void speakerName_data();
    void speakerName();
    void modelName_data();
    void modelName();
    void otaTargetName_data();
    void otaTargetName();
    void matrixSourceName_data();
    void matrixSourceName();
    void mirrorPosition_data();
    void mirrorPosition();
    void forbiddenCharacters();
    void initialState();
    void maxFrequency_data();
    void maxFrequency();
    void mainChannelCount();
    void partnerChannel();
    void isPeqFlat_data();
    void isPeqFlat();
    void isPeqFlatRepeatsLastBandOnFifteenBands_data();
    void isPeqFlatRepeatsLastBandOnFifteenBands();
    void languageType_data();
    void languageType();
    void bootIniBesideTheProgram();
    void dumpChannelSpeakers();
    void dumpChannelSpeakersRefused();
    void hidIdValue_data();
    void hidIdValue();
};

// Every negative code from -14 to -1 has a row. -9, -2, 0 and positive codes expect an empty text,
// -8 and -6 share a text, and so do -7 and -5.
void AppDataTest::errorText_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("-14") << -14 << "数据已加密！";
    QTest::newRow("-13") << -13 << "该型号不可使用！";
    QTest::newRow("-12") << -12 << "设备未连接到电脑！";
    QTest::newRow("-11") << -11 << "设备被占用";
    QTest::newRow("-10") << -10 << "超时";
    QTest::newRow("-9") << -9 << "";
    QTest::newRow("-8") << -8 << "参数超出范围";
    QTest::newRow("-7") << -7 << "不允许的操作";
    QTest::newRow("-6") << -6 << "参数超出范围";
    QTest::newRow("-5") << -5 << "不允许的操作";
    QTest::newRow("-4") << -4 << "数据校验失败";
    QTest::newRow("-3") << -3 << "数据错误";
    QTest::newRow("-2") << -2 << "";
    QTest::newRow("-1") << -1 << "当前PC软件版本不匹配";
    QTest::newRow("0") << 0 << "";
    QTest::newRow("1") << 1 << "";
    QTest::newRow("100") << 100 << "";
}

void AppDataTest::errorText() {
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(AppData::errorText(code), text);
}

void AppDataTest::channelColor_data() {
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("name");
    // One colour per channel 0..15, in channel order.
    const char* colours[] = {"#00aaf6", "#a1ddff", "#00be4e", "#9cb413", "#ff971c", "#ffc2a2",
                             "#ea2f94", "#fa9e4c", "#00d3b3", "#0070ed", "#a22adc", "#ee6da6",
                             "#f2512a", "#d10a15", "#fefa14", "#28ff30"};
    for (int i = 0; i < 16; ++i)
        QTest::addRow("%d", i) << i << colours[i];
    // Outside 0..15, above and below, the colour is white.
    QTest::newRow("16") << 16 << "#ffffff";
    QTest::newRow("-1") << -1 << "#ffffff";
}

void AppDataTest::channelColor() {
    QFETCH(int, channel);
    QFETCH(QString, name);
    QColor colour = AppData::channelColor(channel);
    QCOMPARE(colour.name(), name);
    // Every colour must be fully opaque.
    QCOMPARE(colour.alpha(), 255);
}

void AppDataTest::speakerName_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    // Positions 1..6, kinds 0..6; "" is an empty name.
    const char* table[6][7] = {
        {"前左全频", "前左高频", "前左中频", "前左低频", "前左中高频", "前左中低频", ""},
        {"前右全频", "前右高频", "前右中频", "前右低频", "前右中高频", "前右中低频", ""},
        {"后左全频", "后左高频", "后左中频", "后左低频", "后左中高频", "后左中低频", "左超低频"},
        {"后右全频", "后右高频", "后右中频", "后右低频", "后右中高频", "后右中低频", "右超低频"},
        {"中置全频", "中置高频", "", "中置低频", "", "", ""},
        {"", "后中置高频", "后中置中频", "", "", "", "超低频"},
    };
    // Covers positions -1..9 and kinds -1..7, giving 11 × 9 = 99 rows. Positions 7 and 8 expect
    // one name whatever the kind, even -1 or 7. Positions 1..6 with kinds 0..6 read the table, so
    // (3, 6) is table[2][6]. Everything else expects the fallback name.
    for (int position = -1; position <= 9; ++position) {
        for (int kind = -1; kind <= 7; ++kind) {
            QString name;
            if (position == 7)
                name = "左环绕";
            else if (position == 8)
                name = "右环绕";
            else if (position >= 1 && position <= 6 && kind >= 0 && kind <= 6)
                name = table[position - 1][kind];
            else
                name = "空";
            // Tags such as "(3,6)" name the pair.
            QTest::addRow("(%d,%d)", position, kind) << position << kind << name;
        }
    }
}

void AppDataTest::speakerName() {
    QFETCH(int, position);
    QFETCH(int, kind);
    QFETCH(QString, name);
    QCOMPARE(AppData::speakerName(position, kind), name);
    if (name.isEmpty())
        QVERIFY(AppData::speakerName(position, kind).isNull() ||
                AppData::speakerName(position, kind).isEmpty());
}

void AppDataTest::modelName_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    // Types below 0 or above 11 give the fallback name, and types 0 and 4 both give QVB540.
    QTest::newRow("-1") << -1 << "unkown";
    const char* names[] = {"QVB540", "QVA440", "QVB440", "QVB460", "QVB540", "QVB740",
                           "QVB760", "QVB780", "QVB940", "QVB960", "QVB980", "QVC460"};
    for (int i = 0; i < 12; ++i)
        QTest::addRow("%d", i) << i << names[i];
    QTest::newRow("12") << 12 << "unkown";
}

void AppDataTest::modelName() {
    QFETCH(int, type);
    QFETCH(QString, name);
    // Restored afterwards because initialState expects the starting value 10.
    int saved = g_modelType;
    AppData::setModelType(type);
    QCOMPARE(g_modelType, type);
    QCOMPARE(AppData::modelName(), name);
    AppData::setModelType(saved);
}

void AppDataTest::otaTargetName_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    // Target types 0..5 have names; -1 and 6 give an empty string.
    QTest::newRow("-1") << -1 << "";
    QTest::newRow("0") << 0 << "DSP";
    QTest::newRow("1") << 1 << "BT";
    QTest::newRow("2") << 2 << "WIFI";
    QTest::newRow("3") << 3 << "LINE";
    QTest::newRow("4") << 4 << "DSD";
    QTest::newRow("5") << 5 << "MAX";
    QTest::newRow("6") << 6 << "";
}

void AppDataTest::otaTargetName() {
    QFETCH(int, type);
    QFETCH(QString, name);
    QCOMPARE(AppData::otaTargetName(type), name);
}

void AppDataTest::matrixSourceName_data() {
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("name");
    // Sources 1..6 have names; 0, 7 and -1 give an empty string.
    QTest::newRow("0") << 0 << "";
    QTest::newRow("1") << 1 << "AUX";
    QTest::newRow("2") << 2 << "BT";
    QTest::newRow("3") << 3 << "高电平";
    QTest::newRow("4") << 4 << "OPT";
    QTest::newRow("5") << 5 << "同轴";
    QTest::newRow("6") << 6 << "USB";
    QTest::newRow("7") << 7 << "";
    QTest::newRow("-1") << -1 << "";
}

void AppDataTest::matrixSourceName() {
    QFETCH(int, source);
    QFETCH(QString, name);
    // Restored afterwards because initialState expects g_inputSource to still be 3.
    int saved = g_inputSource;
    AppData::setMatrixSource(source);
    QCOMPARE(g_inputSource, source);
    QCOMPARE(AppData::matrixSourceName(), name);
    AppData::setMatrixSource(saved);
}

void AppDataTest::mirrorPosition_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("mirror");
    // Indexed by position + 1. Positions 1 and 2, 3 and 4, and 7 and 8 mirror each other, so
    // position 3 reads mirrors[4] = 4. All other positions give -1.
    int mirrors[] = {-1, -1, 2, 1, 4, 3, -1, -1, 8, 7, -1};  // positions -1..9
    for (int p = -1; p <= 9; ++p)
        QTest::addRow("%d", p) << p << mirrors[p + 1];
}

void AppDataTest::mirrorPosition() {
    QFETCH(int, position);
    QFETCH(int, mirror);
    QCOMPARE(AppData::mirrorPosition(position), mirror);
}

void AppDataTest::forbiddenCharacters() {
    const char16_t expected[] = {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2026, 0x3001,
                                 0x3002, 0x3008, 0x3009, 0x300A, 0x300B, 0x300C, 0x300D, 0x300E,
                                 0x300F, 0x3010, 0x3011, 0x3014, 0x3015, 0xFF01, 0xFF08, 0xFF09,
                                 0xFF0C, 0xFF0E, 0xFF1A, 0xFF1B, 0xFF1F, 0xFFE5};
    // The list must hold exactly these 30 code points, in this order.
    QCOMPARE(g_sceneNameForbiddenChars.size(), 30);
    for (int i = 0; i < 30; ++i)
        QCOMPARE(g_sceneNameForbiddenChars.at(i).unicode(), static_cast<ushort>(expected[i]));
}

// Checks the defaults the process starts with, then that each setter writes its global, and resets
// what it changed.
void AppDataTest::initialState() {
    QCOMPARE(g_hidVendorId, QString("0x1F3A"));
    QCOMPARE(g_hidProductId, QString("0x0201"));
    // 0x1F3A is 31 × 256 + 58 = 7994, and 0x0201 is 2 × 256 + 1 = 513.
    QCOMPARE(AppData::hidIdValue(g_hidVendorId), 0x1F3A);
    QCOMPARE(AppData::hidIdValue(g_hidProductId), 513);
    QCOMPARE(g_currentChannel, 0);
    // Type 10 is the model the modelName table names QVB980.
    QCOMPARE(g_modelType, 10);
    QCOMPARE(AppData::modelName(), QString("QVB980"));
    QCOMPARE(g_inputSource, 3);
    QCOMPARE(g_deviceConnected, false);
    QVERIFY(g_hidDevice == nullptr);
    QVERIFY(g_delayGroups.isEmpty());
    QVERIFY(g_sceneSavePath.isEmpty());
    // Each remembered file path starts as the home folder with a trailing slash.
    QString home = QDir::homePath() + "/";
    for (const QString* path : {&g_upgradeFileName, &g_loadLocalSceneFileName, &g_loadWholeSceneFileName,
                                &g_saveLocalSceneFileName, &g_saveWholeSceneFileName})
        QCOMPARE(*path, home);
    AppData::setConnected(true);
    QCOMPARE(g_deviceConnected, true);
    AppData::setConnected(false);
    AppData::setCurrentChannel(4);
    QCOMPARE(g_currentChannel, 4);
    AppData::setCurrentChannel(0);
}

void AppDataTest::maxFrequency_data() {
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("srate");
    QTest::newRow("QVA440") << "QVA440" << 48000;
    QTest::newRow("QVB540") << "QVB540" << 96000;
}

void AppDataTest::maxFrequency() {
    QFETCH(QString, model);
    QFETCH(int, srate);
    // 20000 with no product open, and the same for the 48 kHz and 96 kHz products tested.
    QCOMPARE(AppData::maxFrequency(), 20000);  // closed
    tvtest::Product product(model);
    QVERIFY(product.isOpen());
    QCOMPARE(tdsp_get_srate(), srate);
    QCOMPARE(AppData::maxFrequency(), 20000);
}

// The count is 0 with no product. The inner product closes at the end of its block, which brings
// the count back to 0 before the QVA440 is opened.
void AppDataTest::mainChannelCount() {
    QCOMPARE(AppData::mainChannelCount(), 0);
    {
        tvtest::Product product("QVB540");
        QVERIFY(product.isOpen());
        QCOMPARE(AppData::mainChannelCount(), 10);
    }
    QCOMPARE(AppData::mainChannelCount(), 0);
    tvtest::Product product("QVA440");
    QVERIFY(product.isOpen());
    QCOMPARE(AppData::mainChannelCount(), 6);
}

void AppDataTest::partnerChannel() {
    // With no product open, channel 0 has no partner.
    QCOMPARE(AppData::partnerChannel(0), -1);  // closed
    tvtest::Product product("QVB540");
    QVERIFY(product.isOpen());
    QVERIFY(product.attachGraph());
    product.setConnected(true);
    // Cleared first so only the roles listed below are set; channels 3 and 5 get none.
    QCOMPARE(tdsp_audio_output_speaker_clear(), 0);
    struct Role {
        int channel, position, kind;
    };
    const Role roles[] = {
        {0, 1, 1},  // front-left tweeter
        {2, 2, 3},  // front-right woofer: same side, another band
        {4, 2, 1},  // the first front-right tweeter
        {6, 2, 1},  // a second one
        {7, 5, 0},  // centre
        {8, 7, 0},  // left surround
        {9, 8, 0},  // right surround
        {1, 3, 6},  // left subwoofer without a right one
    };
    for (const Role& r : roles)
        QCOMPARE(tdsp_audio_output_speaker_set(r.channel, r.position, r.kind), 0);

    struct Case {
        int channel, partner;
    };
    // A partner has the mirrored position and the same kind. Channel 0 at (1, 1) pairs with 4, the
    // first channel at (2, 1), not 6, and both 4 and 6 point back to 0. Channel 2 at (2, 3) has no
    // (1, 3) match. The centre has no mirror, and 8 and 9 pair through positions 7 and 8. The lone
    // subwoofer has none, 3 has no role, and 10 is past the last channel.
    const Case cases[] = {{0, 4}, {4, 0}, {6, 0},  {2, -1}, {7, -1},
                          {8, 9}, {9, 8}, {1, -1}, {3, -1}, {10, -1}};
    for (const Case& c : cases)
        QVERIFY2(
            AppData::partnerChannel(c.channel) == c.partner,
            qPrintable(QString("channel %1 gave %2").arg(c.channel).arg(AppData::partnerChannel(c.channel))));
}

void AppDataTest::isPeqFlat_data() {
    QTest::addColumn<int>("enable");
    QTest::addColumn<int>("type");
    QTest::addColumn<float>("gain");
    QTest::addColumn<bool>("flat");
    // A NaN gain is not counted as flat.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Peaks at ±0.01 dB count as flat and 0.02 dB does not, so the limit lies between those
    // magnitudes. Disabled bands are flat whatever their type and gain. Enabled shelf-2 types at 0
    // dB are flat, while enabled all-pass and low-pass types are not, even at 0 dB.
    QTest::newRow("peak +0.01 dB") << 1 << 9 << 0.01f << true;
    QTest::newRow("peak -0.01 dB") << 1 << 9 << -0.01f << true;
    QTest::newRow("peak +0.02 dB") << 1 << 9 << 0.02f << false;
    QTest::newRow("peak -3 dB") << 1 << 9 << -3.0f << false;
    QTest::newRow("peak 6 dB disabled") << 0 << 9 << 6.0f << true;
    QTest::newRow("LS1 2 dB") << 1 << 3 << 2.0f << false;
    QTest::newRow("HS1 2 dB") << 1 << 4 << 2.0f << false;
    QTest::newRow("LS2 0 dB") << 1 << 7 << 0.0f << true;
    QTest::newRow("HS2 -1 dB") << 1 << 8 << -1.0f << false;
    QTest::newRow("AP1 0 dB") << 1 << 0 << 0.0f << false;
    QTest::newRow("AP2 0 dB") << 1 << 11 << 0.0f << false;
    QTest::newRow("AP2 disabled") << 0 << 11 << 0.0f << true;
    QTest::newRow("peak NaN") << 1 << 9 << nan << false;
    QTest::newRow("LP2 enabled") << 1 << 5 << 0.0f << false;
}

void AppDataTest::isPeqFlat() {
    QFETCH(int, enable);
    QFETCH(int, type);
    QFETCH(float, gain);
    QFETCH(bool, flat);
    tvtest::Product product("QVB540");
    QVERIFY(product.isOpen());
    const int channel = 3;
    // All 31 bands start disabled at 0 dB, so only the three set below can matter.
    for (int band = 0; band < 31; ++band)
        QCOMPARE(tdsp_audio_output_eq_set_bqf(channel, band, 0, 9, 1000.0f, 1.0f, 0.0f), 0);
    // Two peaks at the edge of flat beside the band under test.
    QCOMPARE(tdsp_audio_output_eq_set_bqf(channel, 2, 1, 9, 100.0f, 1.0f, 0.01f), 0);
    QCOMPARE(tdsp_audio_output_eq_set_bqf(channel, 20, 1, 9, 8000.0f, 1.0f, -0.01f), 0);
    // Band 12 takes the row's enable, type and gain.
    QCOMPARE(tdsp_audio_output_eq_set_bqf(channel, 12, enable, type, 1000.0f, 2.0f, gain), 0);
    AppData::setCurrentChannel(channel);
    QCOMPARE(AppData::isPeqFlat(), flat);
    AppData::setCurrentChannel(0);
    // Channel 0 of the newly opened product was never set and reads as flat.
    QCOMPARE(AppData::isPeqFlat(), true);  // another channel, untouched
}

void AppDataTest::isPeqFlatRepeatsLastBandOnFifteenBands_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("flat");
    QTest::newRow("band 14 flat peak") << 9 << true;
    QTest::newRow("band 14 all-pass") << 0 << false;
}

// The QVA440 has bands 0..14 per channel, so the all-pass aimed at band 15 is refused. With only
// band 14 set, a flat peak leaves the channel flat and an all-pass does not, so the last band is
// counted.
void AppDataTest::isPeqFlatRepeatsLastBandOnFifteenBands() {
    QFETCH(int, type);
    QFETCH(bool, flat);
    tvtest::Product product("QVA440");
    QVERIFY(product.isOpen());
    for (int band = 0; band < 15; ++band)
        QCOMPARE(tdsp_audio_output_eq_set_bqf(1, band, 0, 9, 1000.0f, 1.0f, 0.0f), 0);
    QVERIFY(tdsp_audio_output_eq_set_bqf(1, 15, 1, 0, 1000.0f, 1.0f, 0.0f) < 0);  // no band 15
    QCOMPARE(tdsp_audio_output_eq_set_bqf(1, 14, 1, type, 1000.0f, 1.0f, 0.0f), 0);
    AppData::setCurrentChannel(1);
    QCOMPARE(AppData::isPeqFlat(), flat);
    AppData::setCurrentChannel(0);
}

void AppDataTest::languageType_data() {
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("language");
    // A missing file, an empty file, a non-number and a type in another group all give 0. type=3
    // and type=1 give their number.
    QTest::newRow("no file") << false << QByteArray() << 0;
    QTest::newRow("empty file") << true << QByteArray() << 0;
    QTest::newRow("type=3") << true << QByteArray("[Language]\ntype=3\n") << 3;
    QTest::newRow("type=1") << true << QByteArray("[Language]\ntype=1\n") << 1;
    QTest::newRow("type=x") << true << QByteArray("[Language]\ntype=x\n") << 0;
    QTest::newRow("other group") << true << QByteArray("[Other]\ntype=2\n") << 0;
}

void AppDataTest::languageType() {
    QFETCH(bool, exists);
    QFETCH(QByteArray, content);
    QFETCH(int, language);
    // A file of its own per row: QSettings caches a file by its size and time.
    QString path = tvtest::tempPath(QString("boot-%1.ini").arg(QTest::currentDataTag()).replace(' ', '_'));
    AppData::setBootIniPath(path);
    // "no file" leaves the path missing, while "empty file" creates a zero-length file. The QFile
    // closes at the end of the block, before languageType() reads the file.
    if (exists) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QCOMPARE(AppData::languageType(), language);
    // Back to the temporary file the other tests use.
    AppData::setBootIniPath(tvtest::tempPath("FileData/boot.ini"));
}

void AppDataTest::bootIniBesideTheProgram() {
    AppData::setBootIniPath(QString());
    // The test program's folder is writable, so the file goes beside it.
    QCOMPARE(AppData::bootIniPath(), QCoreApplication::applicationDirPath() + "/FileData/boot.ini");
    // The FileData folder must exist there after the call.
    QVERIFY(QFileInfo(QCoreApplication::applicationDirPath() + "/FileData").isDir());
    AppData::setBootIniPath(tvtest::tempPath("FileData/boot.ini"));
}

void AppDataTest::dumpChannelSpeakers() {
    tvtest::Product product("QVA440");
    QVERIFY(product.isOpen());
    QList<int> positions, kinds;
    // One entry per channel, six on a QVA440, each matching what the speaker read gives for that
    // channel.
    AppData::dumpChannelSpeakers(positions, kinds);
    QCOMPARE(positions.size(), 6);
    QCOMPARE(kinds.size(), 6);
    for (int i = 0; i < 6; ++i) {
        // Starting at -1 shows any read that writes nothing.
        int p = -1, k = -1;
        QCOMPARE(tdsp_audio_output_speaker_get(i, &p, &k), 0);
        QCOMPARE(positions[i], p);
        QCOMPARE(kinds[i], k);
    }
}

void AppDataTest::dumpChannelSpeakersRefused() {
    tvtest::Product product("QVA440");
    QVERIFY(product.isOpen());
    // Every speaker read now fails. The flag is cleared before any check, since a failed QCOMPARE
    // returns from the slot and would leave it set for later tests.
    g_refuseSpeakerReads = 1;
    QList<int> positions, kinds;
    AppData::dumpChannelSpeakers(positions, kinds);
    g_refuseSpeakerReads = 0;
    // Refused reads leave 0 for every channel in both lists.
    QCOMPARE(positions, QList<int>({0, 0, 0, 0, 0, 0}));
    QCOMPARE(kinds, QList<int>({0, 0, 0, 0, 0, 0}));
}

void AppDataTest::hidIdValue_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    // Hex is accepted with or without 0x or 0X, in any letter case and with leading zeros. Empty
    // text, a bare prefix, non-hex text and values above 0xFFFF (0x10000 = 65536) give 0.
    QTest::newRow("0x1F3A") << "0x1F3A" << 7994;
    QTest::newRow("1f3a") << "1f3a" << 7994;
    QTest::newRow("0X0201") << "0X0201" << 513;
    QTest::newRow("00001F3A") << "00001F3A" << 7994;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("0x") << "0x" << 0;
    QTest::newRow("zz") << "zz" << 0;
    QTest::newRow("over 16 bits") << "0x10000" << 0;
}

void AppDataTest::hidIdValue() {
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(AppData::hidIdValue(text), value);
}

TARVONDEL_GUI_TEST_MAIN(AppDataTest)
#include "appdata_test.moc"
