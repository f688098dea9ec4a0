// The main window's surroundings in a test: a simulated car-audio processor
// behind the fake hidapi, short timings, and helpers that wait for the link.
#ifndef TESTS_APP_WINDOW_RIG_H
#define TESTS_APP_WINDOW_RIG_H

#include <QElapsedTimer>
#include <QMenu>
#include <QSemaphore>
#include <QSettings>
#include <QTableWidget>
#include <QTimer>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "dialogs/devscenedlg.h"
#include "dialogs/linkprocessdlg.h"
#include "dialogs/nodevinfodlg.h"
#include "fakehid/fake_hid.h"
#include "gui/gui_test.h"
#include "shell/appdata.h"
#include "shell/device_watcher.h"
#include "shell/timings.h"
#include "sim/sim_car_audio.h"
#include "sim/sim_graph.h"
#include "sonarith/product/car_audio/tdsp_product.h"

namespace tvtest {

// Model index of the model dialog for each simulated processor.
inline int modelIndexOf(const std::string& model) {
    if (model == "QVA440")
        return 1;
    if (model == "QVB440")
        return 2;
    return 4;
}

// A graph of the model loaded from its own strings; null when it has none.
inline std::unique_ptr<sim::DeviceGraph> modelGraph(const std::string& model) {
    for (const tProductDef& row : tdsp_product_table) {
        if (row.name && model == row.name && row.flow_str) {
            auto graph = std::make_unique<sim::DeviceGraph>();
            if (graph->load(row.flow_str, row.param_str) == 0)
                return graph;
        }
    }
    return nullptr;
}

class WindowRig {
public:
    // The processor plugged in; the window is built by the test afterwards.
    explicit WindowRig(const std::string& model = "QVB540", bool plugged = true)
        : car_(std::make_unique<sim::CarAudio>(model)) {
        fakehid::reset();
        if (!plugged)
            fakehid::unplug();
        graph_ = modelGraph(model);
        if (graph_)
            car_->processor().setAefHandler(graph_->handler());
        sim::CarAudio* car = car_.get();
        fakehid::setReportSink(
            [car](const uint8_t* bytes, int length) { sim::CarAudio::receive(car, bytes, length); });
        car_->processor().setDeliver(
            [](const uint8_t* data, int length) { fakehid::deviceBytes(data, length); });
        savedReply_ = timings::replyTimeoutMs;
        savedReconnect_ = timings::reconnectMs;
        savedPoll_ = timings::progressPollMs;
        // Ten polls without progress end a link: 5 s, as in the program; a
        // read-back step on a busy machine under the sanitizers stays below.
        timings::replyTimeoutMs = 10000;
        timings::reconnectMs = 400;
        timings::progressPollMs = 500;
        AppData::setModelType(modelIndexOf(model));
        AppData::setCurrentChannel(0);
        AppData::setConnected(false);
    }

    ~WindowRig() {
        car_->processor().waitIdle();
        car_->processor().setDeliver(nullptr);
        fakehid::setReportSink(nullptr);
        fakehid::reset();
        timings::replyTimeoutMs = savedReply_;
        timings::reconnectMs = savedReconnect_;
        timings::progressPollMs = savedPoll_;
        AppData::setConnected(false);
    }

    sim::CarAudio& car() { return *car_; }

    // How often the processor's log holds this command text.
    int countSets(const std::string& text) const {
        int n = 0;
        for (const std::string& s : car_->sets())
            if (s == text)
                ++n;
        return n;
    }

private:
    std::unique_ptr<sim::CarAudio> car_;
    std::unique_ptr<sim::DeviceGraph> graph_;
    int savedReply_ = 0;
    int savedReconnect_ = 0;
    int savedPoll_ = 0;
};

// After QCoreApplication::exit every new event loop would return at once;
// a run of the application's own loop clears that again.
inline void resetQuit() {
    QTimer::singleShot(0, [] { QCoreApplication::quit(); });
    QCoreApplication::exec();
}

// Whether a progress dialog shows.
inline bool progressDialogVisible() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<LinkProcessDlg*>(w) && w->isVisible())
            return true;
    return false;
}

// Acts once on the first notice box (NoDevInfoDlg) that is visible, found by
// polling: the progress dialog is modal too, so the next modal is not the box.
class NoticeWatcher {
public:
    explicit NoticeWatcher(std::function<void(NoDevInfoDlg*)> action) : action_(std::move(action)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<NoDevInfoDlg*>(w);
                if (box && box->isVisible()) {
                    timer_.stop();
                    title = box->windowTitle();
                    text = box->text();
                    done = true;
                    action_(box);
                    return;
                }
            }
        });
        timer_.start(20);
    }
    bool done = false;
    QString title;
    QString text;

private:
    std::function<void(NoDevInfoDlg*)> action_;
    QTimer timer_;
};

// Closes the first notice box that shows.
inline std::unique_ptr<NoticeWatcher> closeNextNotice() {
    return std::make_unique<NoticeWatcher>([](NoDevInfoDlg* box) { box->close(); });
}

// Opens the device as start-up does and waits for the link's end. A notice
// box that shows meanwhile (a failed link) is closed and its text reported.
inline bool linkWindow(QWidget* window, std::function<int()> linkState, QString* failure) {
    NoticeWatcher notice([](NoDevInfoDlg* box) { box->close(); });
    QTimer::singleShot(0, window, [window] { QMetaObject::invokeMethod(window, "sl_open_hid"); });
    const bool linked =
        QTest::qWaitFor([&] { return linkState() == 2 || notice.done; }, 60000) && !notice.done;
    if (!linked && failure)
        *failure = notice.done ? notice.text : QStringLiteral("no link within 60 s");
    return linked;
}

// linkWindow for the main window; a failure is printed as a warning, which
// fails the test.
template <class Window>
bool linkMainWindow(Window& w) {
    QString failure;
    const bool linked = linkWindow(
        &w, [&w] { return w.linkStateValue(); }, &failure);
    if (!linked)
        qWarning().noquote() << "link failed:" << failure;
    return linked;
}

// The processor's arrival and removal as udev announces them to the window.
template <class Window>
void arrive(Window& w, int vendor = 0x1F3A, int product = 0x0201) {
    emit w.deviceWatcher()->si_hidArrived(QStringLiteral("/sys/devices/fake"), vendor, product);
}

template <class Window>
void removeDevice(Window& w, int vendor = 0x1F3A, int product = 0x0201) {
    emit w.deviceWatcher()->si_hidRemoved(QStringLiteral("/sys/devices/fake"), vendor, product);
}

// Writes one key of boot.ini ("Group/key"); a null value removes it.
inline void writeBootSetting(const QString& key, const QString& value) {
    QSettings boot(AppData::bootIniPath(), QSettings::IniFormat);
    if (value.isNull())
        boot.remove(key);
    else
        boot.setValue(key, value);
    boot.sync();
}

// Waits until the worker has handled everything queued to it so far.
inline void drainWorker(QObject* worker) {
    QMetaObject::invokeMethod(
        worker, [] {}, Qt::BlockingQueuedConnection);
}

// A text of the sources (UTF-8, Chinese included) as a QString.
inline QString u(const char* text) {
    return QString::fromUtf8(text);
}

// Types into a spin box and ends the edit with Return, as a user does.
inline void typeInto(QAbstractSpinBox* spin, const QString& text) {
    spin->setFocus();
    spin->selectAll();
    QTest::keyClicks(spin, text);
    QTest::keyClick(spin, Qt::Key_Return);
}

// Holds the worker thread until released, so that requests queue behind it.
class WorkerHold {
public:
    explicit WorkerHold(QObject* worker) {
        QSemaphore* gate = &gate_;
        QSemaphore* entered = &entered_;
        QMetaObject::invokeMethod(
            worker,
            [gate, entered] {
                entered->release();
                gate->acquire();
            },
            Qt::QueuedConnection);
    }
    bool waitHeld() { return entered_.tryAcquire(1, 30000); }
    void release() {
        if (!released_)
            gate_.release();
        released_ = true;
    }
    ~WorkerHold() { release(); }

private:
    QSemaphore gate_;
    QSemaphore entered_;
    bool released_ = false;
};

// Loads preset 1 through the preset manager's context menu, then closes it.
inline void loadSecondPreset(DevSceneDlg* dlg) {
    auto* table = dlg->findChild<QTableWidget*>("tableWidget");
    emit table->customContextMenuRequested(table->visualItemRect(table->item(1, 1)).center());
    QMenu* menu = dlg->findChild<QMenu*>();
    menu->close();
    for (QAction* a : menu->actions())
        if (a->text() == QString::fromUtf8("加载"))
            a->trigger();
    dlg->close();
}

}  // namespace tvtest

#endif
