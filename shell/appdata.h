// Process-wide state of the application and the texts and values that the
// main window, the channel widgets and the dialogs share.
//
// The g_* variables live from program start to exit. g_hidDevice is used only
// under g_hidMutex; the pending band lists only under g_bqfMutex, the pending
// crossover values and requests only under g_xoverMutex. Every other variable
// is written on the GUI thread and read without a lock.
#ifndef SHELL_APPDATA_H
#define SHELL_APPDATA_H

#include <QColor>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QQueue>
#include <QString>
#include <QVector>

#include <compare>

#include <hidapi/hidapi.h>

// USB identifiers of the processor, as texts read with base 16.
extern const QString g_hidVendorId;   // "0x1F3A"
extern const QString g_hidProductId;  // "0x0201"
// Punctuation that a scene or preset name may not contain (30 characters).
extern const QString g_sceneNameForbiddenChars;

extern int g_currentChannel;    // selected output channel, 0-based
extern int g_modelType;         // model index 0..11, see AppData::modelName
extern int g_inputSource;       // tInType 1..6, 3 (high level) at start
extern bool g_deviceConnected;  // from the USB open until removal, a failed link or the link button

// The open processor or null. Open, read, write and close only under g_hidMutex.
extern hid_device* g_hidDevice;
extern QMutex g_hidMutex;

// The last band change {channel, band, enable, type} and {frequency, gain, Q}.
extern QList<int> g_pendingBqfInts;
extern QList<float> g_pendingBqfFloats;
extern QMutex g_bqfMutex;
// One crossover filter: an output's high-pass or low-pass filter.
struct XoverFilter {
    int channel = 0;
    bool highPass = false;
    auto operator<=>(const XoverFilter&) const = default;
};
// What a tick sets a filter to.
struct XoverValue {
    int enable = 0;
    int family = 0;
    float freq = 0.0f;
    int slope = 0;
    bool operator==(const XoverValue&) const = default;
};
// The plot's crossover changes for the worker: the last tick's value of each
// filter, and the filter of each request queued to the worker, oldest first.
// A request sends its filter's value as it stands when the worker gets to it,
// so each filter keeps its own latest value however the requests interleave;
// a panel write of the filter drops it. The worker's write leaves it.
extern QMap<XoverFilter, XoverValue> g_pendingXovers;
extern QQueue<XoverFilter> g_xoverRequests;
extern QMutex g_xoverMutex;
// Orders the crossover writes of a drag (worker) and of the panel (GUI
// thread): each holds it from reading what it sends until the write has
// returned, so the later edit of a filter reaches the processor last.
// Taken before g_xoverMutex.
extern QMutex g_xoverWriteMutex;

// The delay-group button 0..5 of each channel; empty until the window sizes it.
extern QVector<int> g_delayGroups;

// Where the scene being saved goes; the worker's write callback reads it.
extern QString g_sceneSavePath;
// Last-used paths of the file dialogs, the home folder until one is chosen.
extern QString g_upgradeFileName;
extern QString g_loadLocalSceneFileName;
extern QString g_loadWholeSceneFileName;
extern QString g_saveLocalSceneFileName;
extern QString g_saveWholeSceneFileName;

// Shared functions. They hold no state; the ones that read g_* variables or
// the product API (matrixSourceName, modelName, isPeqFlat, partnerChannel)
// belong to the GUI thread. Texts are translated in the context "AppData".
class AppData : public QObject {
    Q_OBJECT

public:
    // The message of a result code; empty for 0, -2, -9 and positive codes.
    static QString errorText(int code);
    // Curve and label colour of an output channel; white outside 0..15.
    static QColor channelColor(int channel);
    // Name of g_inputSource; empty for codes outside 1..6.
    static QString matrixSourceName();
    // 1 simplified Chinese, 2 traditional Chinese, 3 English; 0 when boot.ini
    // has no number under Language/type.
    static int languageType();
    // 1-2, 3-4 and 7-8 swap; any other position gives -1.
    static int mirrorPosition(int position);
    // The lowest other output whose role is the mirrored position with the
    // same kind, or -1.
    static int partnerChannel(int channel);
    // Product-table name of g_modelType ("unkown" outside 0..11); untranslated.
    static QString modelName();
    // Firmware image type as shown: "DSP", "BT", "WIFI", "LINE", "DSD", "MAX".
    static QString otaTargetName(int type);
    // Output count of the open product; 0 while the product API is closed.
    static int mainChannelCount();
    // Name of a speaker role (tSpeakerIdx, tSpeakerType).
    static QString speakerName(int position, int kind);
    // Appends every output's position and kind (0, 0 for a refused read).
    static void dumpChannelSpeakers(QList<int>& positions, QList<int>& kinds);
    // Upper edge of every frequency axis and field: 20000 at any sample rate.
    static int maxFrequency();
    // True when the equaliser of g_currentChannel has no effective band.
    static bool isPeqFlat();

    static void setCurrentChannel(int channel);
    static void setModelType(int type);
    static void setMatrixSource(int source);
    static void setConnected(bool connected);

    // A USB identifier text read with base 16, "0x" optional; 0 when it does
    // not convert or exceeds 16 bits.
    static int hidIdValue(const QString& text);
    // The settings file boot.ini: FileData beside the program when that folder
    // is writable or can be made, else the per-user configuration folder.
    // Every reader and writer of the file takes the path from here.
    static QString bootIniPath();
    // Points bootIniPath elsewhere (tests); an empty path restores the rule above.
    static void setBootIniPath(const QString& path);
};

#endif
