/*
 * Sets up each GUI test program and provides the helpers its tests call. prepareProcess runs
 * before QApplication exists and sets the platform, the temporary folder, the XDG variables and
 * the working directory. prepareApplication runs after QApplication exists. runTests executes the
 * test object, removes the message handler, turns warnings seen outside test functions into a
 * failing exit code and deletes the folder. The handler is installed from initTestCase_data,
 * chains to Qt Test's own handler and fails the current test on each unexpected warning or
 * critical message. Product and HidLink open the product API on a simulated processor, and
 * ModalDriver polls for the next modal widget.
 */
#include "gui/gui_test.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <unistd.h>
#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "shell/appdata.h"
#include "sonarith/internal/tdsp_state.h"
#include "sonarith/product/car_audio/tdsp_product.h"
#include "sonarith/rvk_log.h"

// Qt Test keeps its list of expected messages in this exported class; the
// count of entries not yet matched tells whether it swallowed a message.
class QTestLog {
public:
    // Only declared here; the handler compares its value before and after Qt Test sees a message.
    static int unhandledIgnoreMessages();
};

namespace tvtest {
namespace {

// Filled once by prepareProcess; tempPath, prepareApplication and runTests all build on it.
QString g_tempRoot;
// Holds Qt Test's handler, which failOnWarning forwards to. initTestCase_data installs only while
// this is null, and runTests clears it.
QtMessageHandler g_qtTestHandler = nullptr;
// Atomic because the handler can run on any thread that logs.
std::atomic<int> g_offThreadWarnings{0};

bool exempt(const QString& message) {
    // The offscreen platform says so for window hints it cannot apply.
    return message.startsWith(QLatin1String("This plugin does not support"));
}

void failOnWarning(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Read before forwarding: Qt Test's handler uses up a matching ignoreMessage entry. For
    // example, 2 before and 1 after means the test expected this message.
    int expected = QTestLog::unhandledIgnoreMessages();
    // Forwarding keeps Qt Test's own logging and ignoreMessage matching.
    if (g_qtTestHandler)
        g_qtTestHandler(type, context, message);
    if (type != QtWarningMsg && type != QtCriticalMsg)
        return;
    if (QTestLog::unhandledIgnoreMessages() < expected || exempt(message))
        return;
    // A qFail here could not be recorded, so the message is counted and runTests fails the program
    // at its end.
    if (QThread::currentThread() != qApp->thread() || !QTest::currentTestFunction()) {
        // Qt Test records failures on the test thread only; the run fails at its end.
        std::fprintf(stderr, "Qt warning outside a test function: %s\n", qPrintable(message));
        g_offThreadWarnings.fetch_add(1);
        return;
    }
    QTest::qFail(qPrintable(QStringLiteral("Qt warning: ") + message), context.file ? context.file : "qt",
                 context.file ? context.line : 0);
}

}  // namespace

// Installing here rather than in main means Qt Test's handler is already in place to be chained.
// The null check keeps a second call from chaining failOnWarning to itself.
void GuiTest::initTestCase_data() {
    if (!g_qtTestHandler)
        g_qtTestHandler = qInstallMessageHandler(failOnWarning);
}

void prepareProcess() {
    // Must happen before QApplication is built, because the platform plugin is chosen then.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // mkdtemp rewrites the X's in place, so the pattern has to be a writable array. On failure the
    // program exits with 2 before any test runs.
    char pattern[] = "/tmp/tarvondel-test-XXXXXX";
    const char* root = mkdtemp(pattern);
    if (!root) {
        std::perror("mkdtemp");
        std::exit(2);
    }
    g_tempRoot = QString::fromLocal8Bit(root);
    QDir dir(g_tempRoot);
    dir.mkpath("runtime");
    dir.mkpath("config");
    dir.mkpath("work");
    // Qt checks that XDG_RUNTIME_DIR is owner-only and warns otherwise; such a warning would fail
    // the run.
    QFile::setPermissions(g_tempRoot + "/runtime",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(g_tempRoot + "/runtime"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(g_tempRoot + "/config"));
    // Files the program writes beside itself or into the working directory
    // (./info.txt) stay inside this run.
    if (chdir(QFile::encodeName(g_tempRoot + "/work").constData()) != 0)
        std::perror("chdir");
}

void prepareApplication() {
    // Reset after QApplication is constructed, since QApplication sets the locale from the
    // environment and that can change the decimal separator.
    std::setlocale(LC_NUMERIC, "C");
    QDir().mkpath(g_tempRoot + "/FileData");
    // The boot.ini path lives in the run folder, so each run starts without one.
    AppData::setBootIniPath(g_tempRoot + "/FileData/boot.ini");
}

int runTests(QObject* test, int argc, char** argv) {
    int result = QTest::qExec(test, argc, argv);
    if (g_qtTestHandler) {
        // Installing nullptr brings back Qt's default output for whatever is logged after the
        // tests.
        qInstallMessageHandler(nullptr);
        g_qtTestHandler = nullptr;
    }
    if (g_offThreadWarnings.load() > 0) {
        std::fprintf(stderr, "FAIL: %d Qt warning(s) outside the test functions\n",
                     g_offThreadWarnings.load());
        // A nonzero qExec result is kept as it is; only a passing run is turned into 1.
        result = result ? result : 1;
    }
    // This also deletes every file the tests wrote through tempPath.
    QDir(g_tempRoot).removeRecursively();
    return result;
}

QString tempPath(const QString& name) {
    return g_tempRoot + "/" + name;
}

void sendMouse(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButton button,
               Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
    // The event is sent directly to the widget without the window system, so it works offscreen;
    // the global position comes from mapToGlobal.
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, buttons, modifiers);
    QApplication::sendEvent(widget, &event);
}

void drag(QWidget* widget, QPoint from, QPoint to, int steps, Qt::KeyboardModifiers modifiers) {
    sendMouse(widget, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, modifiers);
    // Steps are interpolated from `from`. For (100,80) to (140,60) in 5 steps the first move is
    // (108,76), and step 5 lands exactly on `to`. Moves carry NoButton as the button and
    // LeftButton in buttons, as Qt move events do.
    steps = std::max(steps, 1);
    for (int i = 1; i <= steps; ++i) {
        QPoint pos = from + (to - from) * i / steps;
        sendMouse(widget, QEvent::MouseMove, pos, Qt::NoButton, Qt::LeftButton, modifiers);
    }
    sendMouse(widget, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, modifiers);
}

QImage grab(QWidget* widget) {
    return widget->grab().toImage();
}

Product::Product(const QString& model, int replyTimeoutMs, const Transport& transport) : model_(model) {
    car_ = std::make_unique<sim::CarAudio>(model.toStdString());
    // By default frames go to the simulated car's static send, with the car as user; a transport
    // send replaces both.
    tRuntimeCfg cfg{&sim::CarAudio::send, car_.get(), replyTimeoutMs};
    if (transport.send)
        cfg = tRuntimeCfg{transport.send, transport.user, replyTimeoutMs};
    QByteArray name = model.toLatin1();
    rvk_log_set_level(1);
    // open_ is true only when tdsp_open returns 0. The name's bytes stay alive through the call.
    open_ = tdsp_open(name.constData(), 3, &cfg) == 0;
    rvk_log_set_level(1);  // the traces of every call drown the test output
    // Bytes the processor produces go to transport.deliver, or straight back into the API through
    // tdsp_com_send_data.
    if (transport.deliver)
        car_->processor().setDeliver(transport.deliver);
    else
        car_->processor().setDeliver([](const uint8_t* d, int n) { tdsp_com_send_data(d, n); });
    if (!open_)
        QTest::qFail(qPrintable("tdsp_open failed for " + model), __FILE__, __LINE__);
}

Product::~Product() {
    close();
}

// The flow and parameter strings come from tdsp_state.product, which exists only after a
// successful open, hence the check. Any earlier graph is replaced.
bool Product::attachGraph() {
    if (!open_)
        return false;
    graph_ = std::make_unique<sim::DeviceGraph>();
    if (graph_->load(tdsp_state.product->flow_str, tdsp_state.product->param_str) != 0)
        return false;
    car_->processor().setAefHandler(graph_->handler());
    return true;
}

void Product::setConnected(bool connected) {
    // Only flips the shared flag; no frame is exchanged.
    tdsp_state.connected.store(connected ? 1 : 0);
}

int Product::link() {
    // The graph is attached on first use. The result is -1 when the API is not open or the graph
    // fails to load.
    if (!graph_ && !attachGraph())
        return -1;
    return tdsp_dev_link(1, 0);
}

void Product::close() {
    // Once car_ is reset, later calls return here, so the destructor after an explicit close()
    // does nothing.
    if (!car_)
        return;
    // Waiting for the processor to go idle and cutting its deliver callback before tdsp_close
    // keeps late bytes out of an API that is closing.
    car_->processor().waitIdle();
    tdsp_state.connected.store(0);
    car_->processor().setDeliver(nullptr);
    tdsp_close();
    car_.reset();
    graph_.reset();
    open_ = false;
}

HidLink::HidLink(const QString& model, int replyTimeoutMs) {
    fakehid::reset();
    Product::Transport transport;
    transport.send = &HidLink::send;
    transport.user = this;
    transport.deliver = [](const uint8_t* d, int n) { fakehid::deviceBytes(d, n); };
    // Both threads run before the Product exists, so they are live when tdsp_open runs. The report
    // sink is set last because it needs the processor.
    workerThread_ = std::make_unique<QThread>();
    worker_ = std::make_unique<MsgWorker>();
    worker_->moveToThread(workerThread_.get());
    workerThread_->start();
    reader_ = std::make_unique<HidReadThread>();
    reader_->start(QThread::HighestPriority);
    product_ = std::make_unique<Product>(model, replyTimeoutMs, transport);
    sim::Processor* processor = &product_->car().processor();
    fakehid::setReportSink(
        [processor](const uint8_t* b, int n) { sim::Processor::receive(processor, b, n); });
}

HidLink::~HidLink() {
    // Runs in roughly the reverse order of construction. The sink goes first so no report reaches
    // a processor being shut down, and the worker is destroyed only after its thread has stopped.
    fakehid::setReportSink(nullptr);
    reader_->stop();
    reader_->wait();
    workerThread_->quit();
    workerThread_->wait();
    product_->close();
    {
        // The device handle is closed and cleared under g_hidMutex.
        QMutexLocker lock(&g_hidMutex);
        if (g_hidDevice)
            hid_close(g_hidDevice);
        g_hidDevice = nullptr;
    }
    worker_.reset();
    fakehid::reset();
}

bool HidLink::open() {
    return reader_->openDevice();
}

// As the window's send callback: the sending thread writes the frame.
int HidLink::send(void* link, const uint8_t* frame, int length) {
    auto* self = static_cast<HidLink*>(link);
    // The QByteArray copies the frame, so the caller's buffer may be reused once this returns.
    self->worker_->sl_Hid_write(QByteArray(reinterpret_cast<const char*>(frame), length));
    return length;
}

// Lives behind a shared_ptr so a moved ModalDriver keeps the same QTimer. The timer lambda holds
// only a weak_ptr, so destroying the driver ends the polling.
struct ModalDriver::State {
    QTimer timer;
    QElapsedTimer clock;
    std::function<bool(QWidget*)> accepts;
    std::function<void(QWidget*)> action;
    int timeoutMs = 0;
    bool done = false;
};

ModalDriver::ModalDriver(std::function<void(QWidget*)> action, int timeoutMs)
    : ModalDriver(std::function<bool(QWidget*)>(), std::move(action), timeoutMs) {}

ModalDriver::ModalDriver(std::function<bool(QWidget*)> accepts, std::function<void(QWidget*)> action,
                         int timeoutMs)
    : state_(std::make_shared<State>()) {
    state_->accepts = std::move(accepts);
    state_->action = std::move(action);
    state_->timeoutMs = timeoutMs;
    // The timeout is measured from construction, not from wait().
    state_->clock.start();
    state_->timer.setInterval(10);
    std::weak_ptr<State> weak = state_;
    QObject::connect(&state_->timer, &QTimer::timeout, [weak] {
        auto s = weak.lock();
        if (!s)
            return;
        QWidget* modal = QApplication::activeModalWidget();
        // An empty `accepts` takes any visible modal. The timer stops before the action runs, so
        // an action that opens a nested event loop cannot act twice.
        if (modal && modal->isVisible() && (!s->accepts || s->accepts(modal))) {
            s->timer.stop();
            s->done = true;
            s->action(modal);
        } else if (s->clock.elapsed() > s->timeoutMs) {
            s->timer.stop();
        }
    });
    state_->timer.start();
}

// A moved-from driver has no state and reads as not done.
bool ModalDriver::done() const {
    return state_ && state_->done;
}

bool ModalDriver::wait() {
    if (!state_)
        return false;
    // qWait keeps processing events so the timer can fire; the loop ends when the timer has acted
    // or has given up.
    while (!state_->done && state_->timer.isActive())
        QTest::qWait(10);
    return state_->done;
}

ModalDriver acceptNextModal(int timeoutMs) {
    return ModalDriver(
        [](QWidget* modal) {
            // A QDialog returns from exec() with accept() or reject(); any other modal widget is
            // simply closed.
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->accept();
            else
                modal->close();
        },
        timeoutMs);
}

ModalDriver rejectNextModal(int timeoutMs) {
    return ModalDriver(
        [](QWidget* modal) {
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        },
        timeoutMs);
}

ModalDriver clickInNextModal(const QString& buttonText, int timeoutMs) {
    return ModalDriver(
        [buttonText](QWidget* modal) {
            for (QAbstractButton* button : modal->findChildren<QAbstractButton*>()) {
                // The text comparison is exact, including any '&' mnemonic marker that
                // QAbstractButton::text keeps.
                if (button->text() == buttonText) {
                    button->click();
                    return;
                }
            }
            // When no button matches, the modal is closed after recording the failure, so the
            // opening call returns instead of hanging.
            QTest::qFail(qPrintable("no button \"" + buttonText + "\" in the modal"), __FILE__, __LINE__);
            modal->close();
        },
        timeoutMs);
}

}  // namespace tvtest
