// Scene files through the main window: the remembered paths in ./info.txt,
// saving and loading scenes through the file dialogs against the simulated
// processor, their failures, and the preset and upgrade launchers.
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>

#include <unistd.h>

#include "app/ostrelaudio.h"
#include "dialogs/devscenedlg.h"
#include "dialogs/linkprocessdlg.h"
#include "dialogs/upgradedlg.h"
#include "shell/message_box.h"
#include "shell/msg_worker.h"
#include "sonarith/product/car_audio/tdsp_scene.h"
#include "support/file_size_limit.h"
#include "window_rig.h"

namespace {

// Two minutes: the longest a scene operation and its dialogs may take. It is the Watchdog's
// default and the wait of each modal driver below.
constexpr int kOperationTimeoutMs = 120000;

// None is -1 so that a data row can say "open the window and launch nothing". The others count
// from 0 and are stored in the test data as plain ints.
enum Launcher { None = -1, LoadLocal, LoadWhole, SaveLocal, SaveWhole, UpgradePath };

// Runs the window slot that matches the launcher. path is used only by UpgradePath, which hands it
// to sl_update_path. None and any value outside the enum fall to default and do nothing.
void launch(OstrelAudio& w, int launcher, const QString& path = QString()) {
    switch (launcher) {
    case LoadLocal:
        w.sl_load_local_preset_scene();
        break;
    case LoadWhole:
        w.sl_load_total_preset_scene();
        break;
    case SaveLocal:
        w.sl_saveas_local_preset_scene();
        break;
    case SaveWhole:
        w.sl_saveas_total_preset_scene();
        break;
    case UpgradePath:
        w.sl_update_path(path);
        break;
    default:
        break;
    }
}

// Swaps the "$HOME" placeholder in expected paths for the home folder. init points that folder
// into the per-test temporary folder, so the data rows do not depend on where the test runs.
QString withHome(QString text) {
    return text.replace(QLatin1String("$HOME"), QDir::homePath());
}

// The byte form for expected info.txt contents. It goes through QFile::encodeName so the home part
// has the same bytes the window writes for it.
QByteArray withHome(QByteArray text) {
    return text.replace("$HOME", QFile::encodeName(QDir::homePath()));
}

// A file that cannot be opened reads as empty. This makes a missing file and an empty one compare
// alike, so tests that care check QFile::exists separately.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QVERIFY and QCOMPARE return from this helper only. The failure is still recorded, but the
// calling test goes on running.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// Copies the simulator's byte buffer into a QByteArray so it can be compared with file contents
// and header-prefixed text.
QByteArray bytesOf(const sim::Bytes& b) {
    return QByteArray(reinterpret_cast<const char*>(b.data()), int(b.size()));
}

// Reads a snapshot of the simulated processor's state. A name that is absent gives empty bytes, so
// an absent device file and a cleared one look the same.
sim::Bytes deviceFile(tvtest::WindowRig& rig, const std::string& name) {
    const sim::CarAudioState s = rig.car().state();
    auto it = s.files.find(name);
    return it == s.files.end() ? sim::Bytes() : it->second;
}

// Stores the scene key in the boot settings under "Scene/key". init and cleanup set it empty so
// that one test's key never reaches the next.
void setSceneKey(const QString& key) {
    tvtest::writeBootSetting("Scene/key", key);
}

// AES-128 in ECB mode over the whole blocks, the tail as it is.
QByteArray crypt(const char* key, bool encrypt, QByteArray data) {
    // The key's strlen bytes go into a zero-filled buffer of TDSP_SCENE_KEY_SIZE, so a shorter key
    // is padded with zero bytes. A nonzero result from tdsp_scene_crypt yields an empty array
    // instead of the data.
    uint8_t k[TDSP_SCENE_KEY_SIZE] = {};
    std::memcpy(k, key, std::strlen(key));
    if (tdsp_scene_crypt(k, encrypt ? 1 : 0, reinterpret_cast<uint8_t*>(data.data()), data.size()) != 0)
        return QByteArray();
    return data;
}

// Counts the widgets of class T that were shown.
template <class T>
class ShowCounter : public QObject {
public:
    // Filters events of the whole application, so dialogs opened anywhere are seen. The destructor
    // removes the filter, so counting covers only the counter's scope.
    ShowCounter() { qApp->installEventFilter(this); }
    ~ShowCounter() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Each Show event of a T counts, so a dialog shown twice counts twice. Returning false
        // lets the event go on to the widget untouched.
        if (event->type() == QEvent::Show && qobject_cast<T*>(watched))
            ++count;
        return false;
    }
};

// A modal dialog still open after the time an operation may take fails the
// test and is closed, so that a hang shows as a failure, not a stuck run.
class Watchdog {
public:
    // The single-shot timer fires only while an event loop runs, which is the case while a modal
    // dialog's exec blocks the test. At timeout it keeps closing the active modal widget, logging
    // its class each time, until none is left.
    explicit Watchdog(int ms = kOperationTimeoutMs) {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [] {
            while (QWidget* modal = QApplication::activeModalWidget()) {
                qWarning().noquote() << "modal left open:" << modal->metaObject()->className();
                // Closes the dialog and hides it too, so the next pass of the while loop finds the
                // next modal, or none.
                modal->close();
                modal->hide();
            }
        });
        timer_.start(ms);
    }

private:
    // Owned by the Watchdog: destroying the watchdog stops the timer, so it only guards the scope
    // it is declared in.
    QTimer timer_;
};

using testsupport::FileSizeLimit;

// The names in a folder, the dot entries left out.
QStringList folderEntries(const QString& path) {
    // Hidden and system entries are included, so a temporary file left behind by a failed save
    // still shows up in the listing.
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// What the real file dialog showed before the test picked a file in it.
struct FileDialogSeen {
    // Filled in by pickInFileDialog before it picks the file. The filters are joined with ";;",
    // the form QFileDialog uses for a filter string.
    QString title;
    QString filters;
    QString folder;
};

// Picks `path` in the next real file dialog and accepts it.
tvtest::ModalDriver pickInFileDialog(const QString& path, FileDialogSeen* seen) {
    // The driver waits for the next QFileDialog to open. It records what the dialog shows first,
    // then selects path and accepts, just as a user choosing the file would.
    return tvtest::nextModalOf<QFileDialog>(
        [path, seen](QFileDialog* dialog) {
            seen->title = dialog->windowTitle();
            seen->filters = dialog->nameFilters().join(";;");
            seen->folder = dialog->directory().absolutePath();
            dialog->selectFile(path);
            static_cast<QDialog*>(dialog)->accept();  // QFileDialog's own, through the base
        },
        kOperationTimeoutMs);
}

}  // namespace

// Every test runs inside a fresh temporary folder: info.txt is written to its "work" folder and
// HOME points at its "home" folder. The five remembered paths are globals, so they are reset in
// init and before each second window.
class OstrelAudioSceneTest : public tvtest::GuiTest {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> folder_;
    // Captured once in initTestCase, before init moves the working directory and HOME. cleanup
    // restores both from here.
    QString baseDir_;
    QByteArray baseHome_;

    // Follows the HOME variable that init sets, so it names the per-test home folder.
    QString home() const { return QDir::homePath(); }

    // The five paths as the window uses them now: the upgrade path, and the
    // folders the four scene dialogs start in (each dialog cancelled).
    QStringList startPaths(OstrelAudio& w) {
        // The upgrade path is read straight from its global. Each scene dialog is launched with an
        // empty next file name, so it is cancelled, and FileDialog::lastDir gives the folder it
        // would have opened. The list keeps the order of info.txt's lines.
        QStringList out{g_upgradeFileName};
        for (int launcher : {LoadLocal, LoadWhole, SaveLocal, SaveWhole}) {
            FileDialog::setNextFileName(QString());
            launch(w, launcher);
            out << FileDialog::lastDir();
        }
        return out;
    }

    // The five paths as at program start.
    static void resetPaths() {
        // Puts every path back to home plus "/" and clears g_sceneSavePath. A second window then
        // shows only what it read from info.txt, not what the first window left in memory.
        for (QString* path : {&g_upgradeFileName, &g_loadLocalSceneFileName, &g_loadWholeSceneFileName,
                              &g_saveLocalSceneFileName, &g_saveWholeSceneFileName})
            *path = QDir::homePath() + "/";
        g_sceneSavePath.clear();
    }

private slots:
    void initTestCase() {
        // Runs once, before any init, so these are the runner's own directory and HOME.
        baseDir_ = QDir::currentPath();
        baseHome_ = qgetenv("HOME");
    }

    // A folder of its own per test: the working directory (./info.txt) and
    // the home folder (the dialogs' start) inside it.
    void init() {
        // The QTemporaryDir deletes its folder when cleanup resets the pointer.
        folder_ = std::make_unique<QTemporaryDir>();
        QVERIFY(folder_->isValid());
        QVERIFY(QDir(folder_->path()).mkpath("work"));
        QVERIFY(QDir(folder_->path()).mkpath("home"));
        // Makes the window's relative "info.txt" land in this test's work folder.
        QVERIFY(QDir::setCurrent(folder_->path() + "/work"));
        qputenv("HOME", QFile::encodeName(folder_->path() + "/home"));
        // The globals and the link state outlive each window, so they are reset before every test.
        resetPaths();
        setSceneKey(QString());
        LinkProcessDlg::resetLinkState();
    }

    void cleanup() {
        // The working directory is restored before the folder is removed, because it lies inside
        // that folder.
        QDir::setCurrent(baseDir_);
        qputenv("HOME", baseHome_);
        setSceneKey(QString());
        folder_.reset();
    }

    // The last-used paths, no processor linked: what the window reads at
    // start, what each dialog starts at, what a choice writes, and that a
    // new window reads the same paths back.
    void pathFile_data() {
        // When false, there is no info.txt before the window starts, and before is not written.
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<int>("launcher");
        QTest::addColumn<QString>("chosen");  // empty: the dialog is cancelled
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QStringList>("paths");  // upgrade path, then the four dialogs' start

        // Every path differs, so a path read into the wrong slot or written to the wrong line
        // fails the comparison.
        const QByteArray numbered =
            "upgradeFileName::/p0;\r\n"
            "load_local_sceneFileName::/p1;\r\n"
            "load_whole_sceneFileName::/p2;\r\n"
            "save_local_sceneFileName::/p3;\r\n"
            "save_whole_sceneFileName::/p4;\r\n";
        const QStringList numberedPaths{"/p0", "/p1", "/p2", "/p3", "/p4"};
        // Placeholders expanded by withHome in pathFile. A fresh window starts every path at home
        // plus "/".
        const QStringList homes{"$HOME/", "$HOME/", "$HOME/", "$HOME/", "$HOME/"};

        // With no file, the window creates an empty info.txt at start and writes nothing more
        // until a choice is made.
        QTest::newRow("fresh folder: empty file, dialogs at home")
            << false << QByteArray() << int(None) << QString() << QByteArray() << homes;
        // A single choice rewrites all five lines in fixed key order with CR LF ends. The lines
        // never chosen hold their home defaults.
        QTest::newRow("one load writes all five lines")
            << false << QByteArray() << int(LoadLocal) << "/data/a.vqe"
            << QByteArray(
                   "upgradeFileName::$HOME/;\r\n"
                   "load_local_sceneFileName::/data/a.vqe;\r\n"
                   "load_whole_sceneFileName::$HOME/;\r\n"
                   "save_local_sceneFileName::$HOME/;\r\n"
                   "save_whole_sceneFileName::$HOME/;\r\n")
            << QStringList{"$HOME/", "/data/a.vqe", "$HOME/", "$HOME/", "$HOME/"};
        // Only the fifth line changes; the other four are kept exactly as read.
        QTest::newRow("whole-device save") << true << numbered << int(SaveWhole) << "/data/all.vqh"
                                           << QByteArray(
                                                  "upgradeFileName::/p0;\r\n"
                                                  "load_local_sceneFileName::/p1;\r\n"
                                                  "load_whole_sceneFileName::/p2;\r\n"
                                                  "save_local_sceneFileName::/p3;\r\n"
                                                  "save_whole_sceneFileName::/data/all.vqh;\r\n")
                                           << QStringList{"/p0", "/p1", "/p2", "/p3", "/data/all.vqh"};
        // The upgrade path is set through sl_update_path with no dialog, and it takes the first
        // line.
        QTest::newRow("firmware path") << true << numbered << int(UpgradePath) << "/fw/new.bin"
                                       << QByteArray(
                                              "upgradeFileName::/fw/new.bin;\r\n"
                                              "load_local_sceneFileName::/p1;\r\n"
                                              "load_whole_sceneFileName::/p2;\r\n"
                                              "save_local_sceneFileName::/p3;\r\n"
                                              "save_whole_sceneFileName::/p4;\r\n")
                                       << QStringList{"/fw/new.bin", "/p1", "/p2", "/p3", "/p4"};
        // An empty path is kept empty on reading. It is not replaced by the home default, as the
        // expected start paths show.
        const QByteArray emptySecond =
            "upgradeFileName::/p0;\r\n"
            "load_local_sceneFileName::;\r\n"
            "load_whole_sceneFileName::/p2;\r\n"
            "save_local_sceneFileName::/p3;\r\n"
            "save_whole_sceneFileName::/p4;\r\n";
        QTest::newRow("empty second path") << true << emptySecond << int(None) << QString() << emptySecond
                                           << QStringList{"/p0", "", "/p2", "/p3", "/p4"};
        // The keys are in reverse order, but the values still go to slots by line position.
        const QByteArray reordered =
            "save_whole_sceneFileName::/a;\r\n"
            "save_local_sceneFileName::/b;\r\n"
            "load_whole_sceneFileName::/c;\r\n"
            "load_local_sceneFileName::/d;\r\n"
            "upgradeFileName::/e;\r\n";
        // "/a", written under save_whole, becomes the upgrade path. The rewrite puts the standard
        // keys back in their order, with the values by position and "/f.vqe" in the second line.
        QTest::newRow("other key order: read by position") << true << reordered << int(LoadLocal) << "/f.vqe"
                                                           << QByteArray(
                                                                  "upgradeFileName::/a;\r\n"
                                                                  "load_local_sceneFileName::/f.vqe;\r\n"
                                                                  "load_whole_sceneFileName::/c;\r\n"
                                                                  "save_local_sceneFileName::/d;\r\n"
                                                                  "save_whole_sceneFileName::/e;\r\n")
                                                           << QStringList{"/a", "/f.vqe", "/c", "/d", "/e"};
        // The cancelled dialog changes neither the file nor any start folder.
        QTest::newRow("cancelled load")
            << true << numbered << int(LoadWhole) << QString() << numbered << numberedPaths;
        QTest::newRow("cancelled save")
            << true << numbered << int(SaveLocal) << QString() << numbered << numberedPaths;
        // Non-ASCII paths are written as UTF-8 bytes, as the expected text shows.
        QTest::newRow("non-ASCII path")
            << false << QByteArray() << int(LoadWhole) << QString::fromUtf8("/数据/整机 场景é.vqh")
            << QByteArray(
                   "upgradeFileName::$HOME/;\r\n"
                   "load_local_sceneFileName::$HOME/;\r\n"
                   "load_whole_sceneFileName::/\xe6\x95\xb0\xe6\x8d\xae/"
                   "\xe6\x95\xb4\xe6\x9c\xba \xe5\x9c\xba\xe6\x99\xaf\xc3\xa9.vqh;\r\n"
                   "save_local_sceneFileName::$HOME/;\r\n"
                   "save_whole_sceneFileName::$HOME/;\r\n")
            << QStringList{"$HOME/", "$HOME/", QString::fromUtf8("/数据/整机 场景é.vqh"), "$HOME/", "$HOME/"};
        // The string holds an embedded NUL. It stands for a file whose text stops there, so the
        // second line never counts.
        static const char nulText[] = "upgradeFileName::/a;\r\n\0load_local_sceneFileName::/b;\r\n";
        // sizeof minus 1 drops only the literal's terminator. The embedded NUL and the text after
        // it stay in the array, whereas the const char* constructor would stop at the NUL.
        const QByteArray withNul(nulText, sizeof nulText - 1);
        // The line end after the NUL's cut is a section of its own without "::": an empty path.
        QTest::newRow("text ends at a NUL") << true << withNul << int(None) << QString() << withNul
                                            << QStringList{"/a", "", "$HOME/", "$HOME/", "$HOME/"};
        // Files from before the lines ended in CR LF: split at every ";".
        const QByteArray noLineEnds =
            "upgradeFileName::/a;load_local_sceneFileName::/b;load_whole_sceneFileName::/c;"
            "save_local_sceneFileName::/d;save_whole_sceneFileName::/e;";
        // With no line ends, every ";" closes a path, so the five paths still come out in order.
        QTest::newRow("old form: no line ends") << true << noLineEnds << int(None) << QString() << noLineEnds
                                                << QStringList{"/a", "/b", "/c", "/d", "/e"};
        // An older file with LF line ends. It is read as it is and only rewritten when a choice is
        // made.
        const QByteArray lfOnly =
            "upgradeFileName::/a;\n"
            "load_local_sceneFileName::/b;\n"
            "load_whole_sceneFileName::/c;\n"
            "save_local_sceneFileName::/d;\n"
            "save_whole_sceneFileName::/e;\n";
        // The LF-only file is rewritten with CR LF once a path is chosen.
        QTest::newRow("old form: LF line ends") << true << lfOnly << int(LoadLocal) << "/f.vqe"
                                                << QByteArray(
                                                       "upgradeFileName::/a;\r\n"
                                                       "load_local_sceneFileName::/f.vqe;\r\n"
                                                       "load_whole_sceneFileName::/c;\r\n"
                                                       "save_local_sceneFileName::/d;\r\n"
                                                       "save_whole_sceneFileName::/e;\r\n")
                                                << QStringList{"/a", "/f.vqe", "/c", "/d", "/e"};
        // Lines that are missing leave their paths at the home default. With no choice made, the
        // one-line file is not rewritten.
        QTest::newRow("one line only") << true << QByteArray("upgradeFileName::/a;") << int(None) << QString()
                                       << QByteArray("upgradeFileName::/a;")
                                       << QStringList{"/a", "$HOME/", "$HOME/", "$HOME/", "$HOME/"};
    }

    void pathFile() {
        QFETCH(bool, exists);
        QFETCH(QByteArray, before);
        QFETCH(int, launcher);
        QFETCH(QString, chosen);
        QFETCH(QByteArray, after);
        QFETCH(QStringList, paths);
        // The expected paths and text are expanded only now, because HOME was set by init.
        for (QString& p : paths)
            p = withHome(p);
        after = withHome(after);
        // The file must exist before the window is built, since the window reads it during
        // construction.
        if (exists)
            writeFile("info.txt", before);
        QVERIFY(exists || !QFile::exists("info.txt"));

        // No processor is linked in this test, as the notice checked below shows.
        tvtest::WindowRig rig("QVB540", false);
        Watchdog watchdog;
        {
            // Scoped so that this window is destroyed before the second window below reads
            // info.txt.
            OstrelAudio w;
            QVERIFY(QFile::exists("info.txt"));
            ShowCounter<LinkProcessDlg> progress;
            // Only the four scene launchers open a FileDialog. UpgradePath takes its path as an
            // argument instead.
            const bool scene = launcher != None && launcher != UpgradePath;
            auto notice = tvtest::closeNextNotice();
            // The name the window's next FileDialog returns. An empty name acts as a cancel, as it
            // does in startPaths.
            if (scene)
                FileDialog::setNextFileName(chosen);
            launch(w, launcher, chosen);
            if (scene && !chosen.isEmpty()) {
                // No processor: the choice is kept, the notice says so, nothing runs.
                QVERIFY(notice->done);
                QCOMPARE(notice->title, QString::fromUtf8("提示"));
                QCOMPARE(notice->text, QString::fromUtf8("未连接到设备！"));
            } else {
                QVERIFY(!notice->done);
            }
            // With no processor linked, no progress dialog is ever shown, whatever was chosen.
            QCOMPARE(progress.count, 0);
            QCOMPARE(readAll("info.txt"), after);
            // startPaths cancels every dialog, and the second read of info.txt after it proves
            // that a cancel writes nothing.
            QCOMPARE(startPaths(w), paths);
            // Cancelled dialogs write nothing.
            QCOMPARE(readAll("info.txt"), after);
        }

        // Clears the globals so the second window can only get the paths from the file.
        resetPaths();
        OstrelAudio again;
        QCOMPARE(startPaths(again), paths);
    }

    // Paths holding the separators of info.txt (a folder named "club;night")
    // survive a restart: a new window reads every path back as it was, and
    // rewrites the file byte for byte.
    void pathsSurviveRestart_data() {
        // Each entry is written under the key of the same position in keys.
        QTest::addColumn<QStringList>("paths");  // in the order of the lines
        QTest::newRow("';' in a folder") << QStringList{"/fw/a.bin", "/in/a.vqe", "/in/all.vqh",
                                                        "/home/u/club;night/a.vqe", "/out/all.vqh"};
        QTest::newRow("'::' inside") << QStringList{"/fw/x::y/a.bin", "/in/a::b.vqe", "/in::/all.vqh",
                                                    "::/lead", "/out/all.vqh"};
        QTest::newRow("';' at the end")
            << QStringList{"/fw/odd;", "/in/a.vqe;", "/in/all.vqh;;", ";", "/out/all.vqh;"};
        QTest::newRow("'::' at the end")
            << QStringList{"/fw/a::", "::", "/in/all.vqh", "/a;::", "/out/all::"};
        QTest::newRow("line break inside, not after ';'")
            << QStringList{"/fw/a\r\nb;c", "/in/a.vqe", "/in\n;x", "/a;\r;\n", "/out/all.vqh\r"};
        QTest::newRow("non-ASCII") << QStringList{QString::fromUtf8("/固件/夜;场.bin"),
                                                  QString::fromUtf8("/数据/俱乐部;夜/场景é.vqe"),
                                                  QString::fromUtf8("/音乐::现场/全部.vqh"),
                                                  QString::fromUtf8("/ü;"), QString::fromUtf8("/整机::")};
        QTest::newRow("empty entries") << QStringList{"", "/b;", "", "::", ""};
    }

    void pathsSurviveRestart() {
        QFETCH(QStringList, paths);
        const char* const keys[] = {"upgradeFileName", "load_local_sceneFileName", "load_whole_sceneFileName",
                                    "save_local_sceneFileName", "save_whole_sceneFileName"};
        QByteArray text;
        // Builds the text the window is expected to write. For example, the path
        // "/home/u/club;night/a.vqe" becomes the fourth line,
        // "save_local_sceneFileName::/home/u/club;night/a.vqe;" followed by CR LF, with the
        // folder's ";" kept in place.
        for (int k = 0; k < 5; ++k)
            text += QByteArray(keys[k]) + "::" + paths[k].toUtf8() + ";\r\n";

        tvtest::WindowRig rig("QVB540", false);
        {
            OstrelAudio w;
            // The four scene globals are set directly, and sl_update_path then rewrites the whole
            // file with all five paths.
            g_loadLocalSceneFileName = paths[1];
            g_loadWholeSceneFileName = paths[2];
            g_saveLocalSceneFileName = paths[3];
            g_saveWholeSceneFileName = paths[4];
            w.sl_update_path(paths[0]);
            QCOMPARE(readAll("info.txt"), text);
        }
        resetPaths();
        // A new window reading the file must recover each path as it was, despite the separators
        // inside them.
        OstrelAudio again;
        QCOMPARE(startPaths(again), paths);
        // Writes the file again with the upgrade path that was read back. The result must equal
        // the original text, so the read and the write are exact inverses.
        again.sl_update_path(g_upgradeFileName);
        QCOMPARE(readAll("info.txt"), text);
    }

    // An info.txt that cannot be opened: the paths live in memory only, and
    // nothing is reported.
    void pathFileUnusable() {
        // A folder named info.txt cannot be opened as a file, for reading or for writing.
        QVERIFY(QDir().mkdir("info.txt"));
        tvtest::WindowRig rig("QVB540", false);
        OstrelAudio w;
        const QString home = QDir::homePath() + "/";
        QCOMPARE(startPaths(w), QStringList({home, home, home, home, home}));
        // The rig has no linked processor, so the save stops at the "not linked" notice after the
        // path has been chosen.
        auto notice = tvtest::closeNextNotice();
        FileDialog::setNextFileName("/data/b.vqe");
        w.sl_saveas_local_preset_scene();
        QVERIFY(notice->done);
        // The chosen path is remembered in memory even though it cannot be written to disk.
        QCOMPARE(startPaths(w), QStringList({home, home, home, "/data/b.vqe", home}));
        QVERIFY(QFileInfo("info.txt").isDir());
    }

    // Save then load through the real file dialogs: the file is the device
    // file behind the header line, scrambled with the key of the settings;
    // loading it puts that body back and brings the window up to date.
    void roundTrip_data() {
        QTest::addColumn<int>("save");
        QTest::addColumn<int>("load");
        QTest::addColumn<QString>("deviceName");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("saveTitle");
        QTest::addColumn<QString>("saveFilters");
        QTest::addColumn<QString>("loadTitle");
        QTest::addColumn<QString>("loadFilters");
        QTest::newRow("single scene")
            << int(SaveLocal) << int(LoadLocal) << "scence"
            << "mine.vqe" << QString::fromUtf8("保存场景文件") << QString::fromUtf8("场景文件 (*.vqe)")
            << QString::fromUtf8("选择打开的场景文件") << QString::fromUtf8("场景文件 (*.vqe)");
        QTest::newRow("whole device")
            << int(SaveWhole) << int(LoadWhole) << "wholeScence"
            << "car.vqh" << QString::fromUtf8("保存整机场景文件")
            << QString::fromUtf8("场景文件 (*.vqh);;所有文件(*.*)")
            << QString::fromUtf8("选择打开的整机场景文件") << QString::fromUtf8("场景文件 (*.vqh)");
    }

    void roundTrip() {
        QFETCH(int, save);
        QFETCH(int, load);
        QFETCH(QString, deviceName);
        QFETCH(QString, fileName);
        QFETCH(QString, saveTitle);
        QFETCH(QString, saveFilters);
        QFETCH(QString, loadTitle);
        QFETCH(QString, loadFilters);
        // The key is stored before the window is built; the file saved below must be scrambled
        // with it.
        const char* key = "k3y0fthis1nst4l";
        setSceneKey(key);
        tvtest::WindowRig rig;
        Watchdog watchdog;
        OstrelAudio w;
        w.show();
        QVERIFY(tvtest::linkMainWindow(w));
        const std::string file = deviceName.toStdString();
        // A snapshot of the device file before the save. The saved file must hold exactly this
        // after its header line.
        const QByteArray body = bytesOf(deviceFile(rig, file));
        // Longer than one 16-byte block, so the body itself is scrambled and not only the header.
        QVERIFY(body.size() > 16);
        const QString path = home() + "/" + fileName;

        ShowCounter<LinkProcessDlg> progress;
        FileDialogSeen seen;
        // The driver must be armed before the launch, because the modal dialog blocks inside
        // launch.
        tvtest::ModalDriver saveDriver = pickInFileDialog(path, &seen);
        launch(w, save);
        QVERIFY(saveDriver.wait());
        QCOMPARE(seen.title, saveTitle);
        QCOMPARE(seen.filters, saveFilters);
        QCOMPARE(seen.folder, home());
        // One progress dialog for the save; the load below raises the count to 2.
        QCOMPARE(progress.count, 1);
        QVERIFY(!tvtest::progressDialogVisible());
        const QByteArray saved = readAll(path);
        // Decrypting with the same key gives back the header line naming the model, followed by
        // the device file's bytes.
        QCOMPARE(crypt(key, false, saved), QByteArray("qorx;tarvondel;QVB540\n") + body);
        // The file on disk is not the plain text.
        QVERIFY(saved != QByteArray("qorx;tarvondel;QVB540\n") + body);

        // The processor holds something else now; the load must put the file back.
        rig.car().edit([&](sim::CarAudioState& s) {
            s.files[file] = sim::Bytes(77, 0x5a);
            s.mixSrc = 2;
            s.mainVolDb = -12.5f;
        });
        // Editing the simulator does not update the window. It still shows the old values until
        // the load reads the state back.
        QCOMPARE(w.form()->matrixSourceCom->currentIndex(), 0);
        QCOMPARE(w.form()->totalVolumeDSB->value(), 0.0);
        tvtest::ModalDriver loadDriver = pickInFileDialog(path, &seen);
        launch(w, load);
        QVERIFY(loadDriver.wait());
        QCOMPARE(seen.title, loadTitle);
        QCOMPARE(seen.filters, loadFilters);
        QCOMPARE(seen.folder, home());
        QCOMPARE(progress.count, 2);
        QVERIFY(!tvtest::progressDialogVisible());
        // The load restores the saved body over the 77 bytes put there by the edit.
        QCOMPARE(bytesOf(deviceFile(rig, file)), body);
        // Read back and shown.
        QCOMPARE(w.form()->matrixSourceCom->currentIndex(), 2);
        QCOMPARE(w.form()->totalVolumeDSB->value(), -12.5);
        // The slider holds tenths of a dB, so -12.5 shows as -125.
        QCOMPARE(w.form()->totalVlumeHSlider->value(), -125);
        const QByteArray paths = readAll("info.txt");
        QVERIFY(paths.contains(path.toUtf8()));
    }

    // Every failure ends the progress dialog with the code's text; nothing is
    // written and the processor keeps its scene.
    void failures_data() {
        QTest::addColumn<int>("launcher");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("text");
        // The notice texts expected for each failure; the rows below pick one of these four.
        const QString version = QString::fromUtf8("当前PC软件版本不匹配");
        const QString data = QString::fromUtf8("数据错误");
        const QString check = QString::fromUtf8("数据校验失败");
        const QString range = QString::fromUtf8("参数超出范围");
        QTest::newRow("single: a QVB440 file") << int(LoadLocal) << "QVB440 file" << version;
        QTest::newRow("whole: a QVB440 file") << int(LoadWhole) << "QVB440 file" << version;
        QTest::newRow("single: empty file") << int(LoadLocal) << "empty file" << data;
        QTest::newRow("whole: empty file") << int(LoadWhole) << "empty file" << data;
        QTest::newRow("single: file gone") << int(LoadLocal) << "missing file" << data;
        QTest::newRow("whole: a folder") << int(LoadWhole) << "folder" << data;
        QTest::newRow("single: unwritable") << int(SaveLocal) << "unwritable" << data;
        QTest::newRow("whole: unwritable") << int(SaveWhole) << "unwritable" << data;
        QTest::newRow("single: no scene data") << int(SaveLocal) << "no device data" << check;
        QTest::newRow("whole: no scene data") << int(SaveWhole) << "no device data" << check;
        QTest::newRow("single load: malformed key") << int(LoadLocal) << "bad key" << range;
        QTest::newRow("whole save: malformed key") << int(SaveWhole) << "bad key" << range;
    }

    void failures() {
        QFETCH(int, launcher);
        QFETCH(QString, setup);
        QFETCH(QString, text);
        // The local launchers use the "scence" device file; the whole-device launchers use
        // "wholeScence".
        const bool loading = launcher == LoadLocal || launcher == LoadWhole;
        const std::string file = launcher == LoadLocal || launcher == SaveLocal ? "scence" : "wholeScence";
        tvtest::WindowRig rig;
        Watchdog watchdog;
        OstrelAudio w;
        w.show();
        QVERIFY(tvtest::linkMainWindow(w));
        // The device file as it was before the failure. Loads must leave it like this, and the
        // final save writes it back.
        const sim::Bytes kept = deviceFile(rig, file);

        QString path = home() + "/scene.file";
        if (setup == "QVB440 file") {
            // The header names a different model, and the file is encrypted with the default key,
            // so it decrypts but fails the model check.
            QByteArray plain = QByteArray("qorx;tarvondel;QVB440\n") + QByteArray(40, 'b');
            writeFile(path, crypt(TDSP_SCENE_DEFAULT_KEY, true, plain));
        } else if (setup == "empty file") {
            writeFile(path, QByteArray());
        } else if (setup == "folder") {
            // The path is the home folder itself, which cannot be read as a scene file.
            path = home();
        } else if (setup == "unwritable") {
            // The parent folder does not exist, so the save cannot create the file.
            path = home() + "/no such folder/scene.file";
        } else if (setup == "no device data") {
            // An empty device file, which the save reports with the check-failure text.
            rig.car().edit([&](sim::CarAudioState& s) { s.files[file].clear(); });
        } else if (setup == "bad key") {
            // Only loads need a file on disk; a save with the malformed key must fail before it
            // writes one.
            setSceneKey("Not-A-Key");
            if (loading)
                writeFile(path, QByteArray(64, 'x'));
        }
        // Empty for setups with no readable file, such as a folder or a missing file. Otherwise it
        // is the bytes that a failed load must leave alone.
        const QByteArray fileBefore = readAll(path);

        ShowCounter<LinkProcessDlg> progress;
        auto notice = tvtest::closeNextNotice();
        FileDialog::setNextFileName(path);
        launch(w, launcher);
        QVERIFY(notice->done);
        QCOMPARE(notice->title, QString::fromUtf8("错误提示"));
        QCOMPARE(notice->text, text);
        QCOMPARE(progress.count, 1);
        QVERIFY(!tvtest::progressDialogVisible());
        // A failed load changes neither the processor nor the file. A failed save leaves no file
        // at its path at all.
        if (loading) {
            QCOMPARE(deviceFile(rig, file), kept);
            QCOMPARE(readAll(path), fileBefore);
        } else {
            QVERIFY(!QFile::exists(path));
        }
        // The window still works: a save afterwards succeeds.
        setSceneKey(QString());
        // Puts back the device file that the "no device data" setup cleared.
        rig.car().edit([&](sim::CarAudioState& s) { s.files[file] = kept; });
        const QString good = home() + "/after.file";
        FileDialog::setNextFileName(good);
        launch(w, launcher == LoadLocal || launcher == SaveLocal ? SaveLocal : SaveWhole);
        QCOMPARE(crypt(TDSP_SCENE_DEFAULT_KEY, false, readAll(good)),
                 QByteArray("qorx;tarvondel;QVB540\n") + bytesOf(kept));
    }

    // A save whose write fails part way (here a file-size cap smaller than
    // the new file) reports the file error and leaves the file it would have
    // replaced, and the remembered paths, exactly as they were.
    void failedWriteKeepsOldFiles_data() {
        QTest::addColumn<int>("launcher");
        QTest::newRow("single scene") << int(SaveLocal);
        QTest::newRow("whole device") << int(SaveWhole);
    }

    void failedWriteKeepsOldFiles() {
        QFETCH(int, launcher);
        // Known paths, so the check after the failure can tell whether info.txt was touched.
        const QByteArray paths =
            "upgradeFileName::/p0;\r\n"
            "load_local_sceneFileName::/p1;\r\n"
            "load_whole_sceneFileName::/p2;\r\n"
            "save_local_sceneFileName::/p3;\r\n"
            "save_whole_sceneFileName::/p4;\r\n";
        writeFile("info.txt", paths);
        tvtest::WindowRig rig;
        Watchdog watchdog;
        OstrelAudio w;
        w.show();
        QVERIFY(tvtest::linkMainWindow(w));
        const QString path = home() + "/kept.file";
        // Longer than any new save, so a cut-off write shows.
        QByteArray old;
        // 10 one-digit, 90 two-digit and 900 three-digit numbers, each followed by a space, make
        // 20 + 270 + 3600 = 3890 bytes.
        for (int i = 0; i < 1000; ++i)
            old += QByteArray::number(i) + ' ';
        writeFile(path, old);
        // The home folder's listing before the save. After the failure it must be unchanged.
        const QStringList entries = folderEntries(home());

        ShowCounter<LinkProcessDlg> progress;
        auto notice = tvtest::closeNextNotice();
        FileDialog::setNextFileName(path);
        {
            // Below the header line alone, so no save and no path text fits.
            FileSizeLimit limit(16);
            // If the cap could not be set, the test fails here instead of passing without ever
            // testing a failed write.
            QVERIFY(limit.active());
            launch(w, launcher);
        }
        QVERIFY(notice->done);
        QCOMPARE(notice->title, QString::fromUtf8("错误提示"));
        QCOMPARE(notice->text, QString::fromUtf8("数据错误"));
        QCOMPARE(progress.count, 1);
        QVERIFY(!tvtest::progressDialogVisible());
        QCOMPARE(readAll(path), old);
        QCOMPARE(readAll("info.txt"), paths);
        // No half-written file is left beside them.
        QCOMPARE(folderEntries(home()), entries);
        // The working folder still holds only info.txt, so the failed rewrite of the paths left no
        // temporary file behind either.
        QCOMPARE(folderEntries("."), QStringList{"info.txt"});

        // Without the cap the same save replaces the file whole.
        FileDialog::setNextFileName(path);
        // The same save without the cap. It must replace the 3890-byte old file entirely.
        launch(w, launcher);
        const std::string file = launcher == SaveLocal ? "scence" : "wholeScence";
        QCOMPARE(crypt(TDSP_SCENE_DEFAULT_KEY, false, readAll(path)),
                 QByteArray("qorx;tarvondel;QVB540\n") + bytesOf(deviceFile(rig, file)));
        QVERIFY(readAll("info.txt").contains("::" + path.toUtf8() + ";\r\n"));
    }

    // A scene saved over one saved before (the file dialog's "replace?"
    // answered yes), under names up to the file system's limit of 255 bytes:
    // the file holds the new scene and nothing is left beside it.
    void saveOver_data() {
        QTest::addColumn<int>("launcher");
        QTest::addColumn<QString>("name");
        // The name's byte count as QFile::encodeName gives it, which is checked first thing in
        // saveOver.
        QTest::addColumn<int>("bytes");  // the name as the file system counts it
        QTest::newRow("single, short") << int(SaveLocal) << "a.vqe" << 5;
        // 246 bytes of 's' plus ".vqe" make 250 bytes.
        QTest::newRow("single, 250 bytes") << int(SaveLocal) << QString(246, 's') + ".vqe" << 250;
        // 251 bytes plus ".vqh" make 255 bytes.
        QTest::newRow("whole, 255 bytes") << int(SaveWhole) << QString(251, 'w') + ".vqh" << 255;
        // In UTF-8, 83 copies of a 3-byte character give 249 bytes. Adding the 2-byte "é" and the
        // 4-byte ".vqh" makes 255.
        QTest::newRow("whole, non-ASCII, 255 bytes")
            << int(SaveWhole) << QString::fromUtf8("场").repeated(83) + QString::fromUtf8("é.vqh") << 255;
    }

    void saveOver() {
        QFETCH(int, launcher);
        QFETCH(QString, name);
        QFETCH(int, bytes);
        // A name that encodes to another length fails here, before any save runs.
        QCOMPARE(QFile::encodeName(name).size(), bytes);
        const std::string file = launcher == SaveLocal ? "scence" : "wholeScence";
        tvtest::WindowRig rig;
        Watchdog watchdog;
        OstrelAudio w;
        w.show();
        QVERIFY(tvtest::linkMainWindow(w));
        const QString path = home() + "/" + name;
        // The second scene is the shorter, so a file only partly replaced shows.
        for (const sim::Bytes& body : {sim::Bytes(96, 0x31), sim::Bytes(40, 0x32)}) {
            // Each pass puts a new body on the processor and then saves it over the same path.
            rig.car().edit([&](sim::CarAudioState& s) { s.files[file] = body; });
            auto notice = tvtest::closeNextNotice();
            FileDialog::setNextFileName(path);
            launch(w, launcher);
            // No notice may appear. If one does, its text becomes the failure message.
            QVERIFY2(!notice->done, qPrintable(notice->text));
            QVERIFY(!tvtest::progressDialogVisible());
            QCOMPARE(crypt(TDSP_SCENE_DEFAULT_KEY, false, readAll(path)),
                     QByteArray("qorx;tarvondel;QVB540\n") + bytesOf(body));
            // After each save, the saved file is the only entry in the home folder.
            QCOMPARE(folderEntries(home()), QStringList{name});
        }
    }

    // A rewrite of info.txt that fails part way keeps the file as it was;
    // the next rewrite that succeeds holds the path chosen meanwhile.
    void pathFileWriteFails() {
        const QByteArray before =
            "upgradeFileName::/p0;\r\n"
            "load_local_sceneFileName::/p1;\r\n"
            "load_whole_sceneFileName::/p2;\r\n"
            "save_local_sceneFileName::/p3;\r\n"
            "save_whole_sceneFileName::/p4;\r\n";
        writeFile("info.txt", before);
        tvtest::WindowRig rig("QVB540", false);
        OstrelAudio w;
        // 4 + 200 + 4 = 208 characters. This makes the new first line longer than the old one, so
        // the new text does not fit under the cap.
        const QString firmware = "/fw/" + QString(200, 'f') + ".bin";
        {
            // Room for the old text, not for the longer new one.
            FileSizeLimit limit(before.size());
            QVERIFY(limit.active());
            w.sl_update_path(firmware);
        }
        // The file on disk is unchanged and nothing was left beside it, but the global already
        // holds the new path.
        QCOMPARE(readAll("info.txt"), before);
        QCOMPARE(folderEntries("."), QStringList{"info.txt"});
        QCOMPARE(g_upgradeFileName, firmware);

        // With no cap this rewrite succeeds and writes the path chosen while the write kept
        // failing.
        w.sl_update_path(firmware + "2");
        QCOMPARE(readAll("info.txt"), "upgradeFileName::" + (firmware + "2").toUtf8() +
                                          ";\r\n"
                                          "load_local_sceneFileName::/p1;\r\n"
                                          "load_whole_sceneFileName::/p2;\r\n"
                                          "save_local_sceneFileName::/p3;\r\n"
                                          "save_whole_sceneFileName::/p4;\r\n");
    }

    // The device-preset dialog in load mode: the worker's start and error
    // reach its progress dialog, and a load brings the window up to date.
    void devicePresetLoad() {
        tvtest::WindowRig rig;
        Watchdog watchdog;
        OstrelAudio w;
        w.show();
        QVERIFY(tvtest::linkMainWindow(w));
        rig.car().edit([](sim::CarAudioState& s) {
            s.presets[1] = "Club";
            s.mixSrc = 1;  // AUX: not excluded by the high-level main source
        });
        // Empties the log, so countSets below sees only the sets made by this load.
        rig.car().clearLog();
        bool parentless = false;
        bool modal = false;
        QString title;
        tvtest::ModalDriver driver = tvtest::nextModalOf<DevSceneDlg>(
            [&](DevSceneDlg* dlg) {
                parentless = dlg->parentWidget() == nullptr;
                modal = dlg->isModal();
                title = dlg->windowTitle();
                // Drives the dialog to load its second preset, the one named in the edit above.
                tvtest::loadSecondPreset(dlg);
            },
            kOperationTimeoutMs);
        w.sl_load_dev_preset_scene();
        QVERIFY(driver.wait());
        QVERIFY(parentless);
        QVERIFY(modal);
        QCOMPARE(title, QString::fromUtf8("加载机器预置场景"));
        // Exactly one set with the preset-load text reaches the processor.
        QCOMPARE(rig.countSets("prefix=1;presetLoad=1"), 1);
        // The window read the state back after the load and shows the AUX source set in the edit.
        QCOMPARE(w.form()->matrixSourceCom->currentIndex(), 1);

        // A refusal reaches the preset dialog's own error box.
        rig.car().refuse("presetLoad", -5);
        auto notice = tvtest::closeNextNotice();
        tvtest::ModalDriver again = tvtest::nextModalOf<DevSceneDlg>(
            [&](DevSceneDlg* dlg) { tvtest::loadSecondPreset(dlg); }, kOperationTimeoutMs);
        w.sl_load_dev_preset_scene();
        QVERIFY(again.wait());
        QVERIFY(notice->done);
        QCOMPARE(notice->text, QString::fromUtf8("不允许的操作"));
    }

    void devicePresetSaveAs() {
        tvtest::WindowRig rig;
        OstrelAudio w;
        w.show();
        QVERIFY(tvtest::linkMainWindow(w));
        QString title;
        bool parentless = false;
        // The dialog is closed without a choice; only its title and its missing parent are
        // checked.
        tvtest::ModalDriver driver = tvtest::nextModalOf<DevSceneDlg>([&](DevSceneDlg* dlg) {
            title = dlg->windowTitle();
            parentless = dlg->parentWidget() == nullptr;
            dlg->close();
        });
        w.sl_saveas_dev_preset_scene();
        QVERIFY(driver.wait());
        QCOMPARE(title, QString::fromUtf8("另存为机器预置场景"));
        QVERIFY(parentless);
    }

    // The upgrade dialog starts at the remembered firmware file, and a file
    // chosen in it is remembered.
    void upgradeLauncher() {
        tvtest::WindowRig rig("QVB540", false);
        // Set before the window exists. The upgrade dialog must show this path in its line edit.
        g_upgradeFileName = home() + "/old.bin";
        OstrelAudio w;
        w.show();
        QWidget* parent = nullptr;
        QString field;
        tvtest::ModalDriver driver = tvtest::nextModalOf<UpgradeDlg>([&](UpgradeDlg* dlg) {
            parent = dlg->parentWidget();
            field = dlg->findChild<QLineEdit*>("lineEdit")->text();
            // Reports a new firmware path as the dialog would when a file is chosen in it.
            emit dlg->si_newPath("/fw/next.bin");
            dlg->close();
        });
        w.sl_upgrade();
        QVERIFY(driver.wait());
        // Unlike the parentless preset dialogs, the upgrade dialog is parented to the window.
        QCOMPARE(parent, static_cast<QWidget*>(&w));
        QCOMPARE(field, home() + "/old.bin");
        QCOMPARE(g_upgradeFileName, QString("/fw/next.bin"));
        // The chosen path is also written at once as the first line of info.txt.
        QVERIFY(readAll("info.txt").startsWith("upgradeFileName::/fw/next.bin;\r\n"));
    }
};

TARVONDEL_GUI_TEST_MAIN(OstrelAudioSceneTest)
#include "ostrelaudio_scene_test.moc"
