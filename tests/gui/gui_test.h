// The shared base of every GUI test (tests/app, tests/widgets, tests/dialogs).
//
//   #include "gui/gui_test.h"
//
//   class ThingTest : public tvtest::GuiTest {      // derive from GuiTest, not QObject
//       Q_OBJECT
//   private slots:
//       void gain_data();                           // case tables as _data() rows
//       void gain() {
//           tvtest::Product product("QVB540");      // product API on a simulated processor,
//           QVERIFY(product.isOpen());              // closed again when it leaves scope
//           product.setConnected(true);             // or product.attachGraph() for a read-back
//           Thing thing;
//           TV_FIND(spin, QDoubleSpinBox, &thing, "gainSpin");  // fails the test if missing
//           MessageBox::setNextAnswer(QMessageBox::Yes);        // shell/message_box.h seams
//           FileDialog::setNextFileName(tvtest::tempPath("scene.vqe"));
//           tvtest::ModalDriver driver = tvtest::acceptNextModal();  // a modal QDialog of our own
//           thing.openDialog();                                      // runs exec(); the timer accepts it
//           QVERIFY(driver.wait());
//           tvtest::drag(plot, {100, 80}, {140, 60});           // mouse events sent to the widget
//           QCOMPARE(tvtest::grab(plot).pixelColor(5, 5), QColor("#000000"));
//           QTRY_COMPARE(product.car().state().outputs[0].gainDb, 3.0f);  // poll, never sleep
//       }
//       void link() {
//           tvtest::HidLink link("QVB440");         // the whole HID path over fakehid
//           QVERIFY(link.open());
//           QCOMPARE(link.product().link(), 0);
//       }
//   };
//   TARVONDEL_GUI_TEST_MAIN(ThingTest)
//   #include "thing_test.moc"
//
// What the main does for every test program: QT_QPA_PLATFORM=offscreen, a
// fresh temporary folder per run (XDG_RUNTIME_DIR, XDG_CONFIG_HOME, the
// working directory, and AppData::bootIniPath inside it; tvtest::tempPath
// names files there), a QApplication, LC_NUMERIC "C" as the program's main
// sets it, and a message handler that fails the current test on any Qt
// warning or critical message except the offscreen platform's "This plugin
// does not support ..." lines. QTest::ignoreMessage still works for warnings
// a test expects. Do not define initTestCase_data() in a test class: the base
// uses it to install the handler.
//
// Files in tests/<folder>/*_test.cpp become test_<folder>_<name> programs in
// ctest (labels gui and the folder) without any CMake edit. TEST_DATA_DIR is
// the folder tests/<folder>/data.
#ifndef TESTS_GUI_GUI_TEST_H
#define TESTS_GUI_GUI_TEST_H

#include <QApplication>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtTest>
#include <QtWidgets>

#include <functional>
#include <memory>

#include "fakehid/fake_hid.h"
#include "shell/hid_link.h"
#include "shell/msg_worker.h"
#include "sim/sim_car_audio.h"
#include "sim/sim_graph.h"

namespace tvtest {

// Base of every GUI test class.
class GuiTest : public QObject {
    Q_OBJECT

private slots:
    // Runs first, once Qt Test has set up its logging.
    void initTestCase_data();
};

// The product API opened on a model whose transport is a simulated car-audio
// processor (sim::CarAudio); the simulated processor answers on a thread of
// its own. Closes the API and stops the processor when destroyed.
// How frames travel; the defaults join the product API to the simulated
// processor directly (its send callback, tdsp_com_send_data back).
struct ProductTransport {
    tComWriteFn send = nullptr;
    void* user = nullptr;
    std::function<void(const uint8_t*, int)> deliver;
};

class Product {
public:
    using Transport = ProductTransport;

    // "QVB540", "QVB440" or "QVA440". replyTimeoutMs is generous so that busy
    // machines and sanitizers do not time out.
    explicit Product(const QString& model = QStringLiteral("QVB540"), int replyTimeoutMs = 5000,
                     const Transport& transport = Transport());
    ~Product();
    Product(const Product&) = delete;
    Product& operator=(const Product&) = delete;

    bool isOpen() const { return open_; }
    sim::CarAudio& car() { return *car_; }
    // Node parameters answered from a graph of the model's own, so that a
    // whole read-back (tdsp_dev_link) can run.
    bool attachGraph();
    sim::DeviceGraph* graph() { return graph_.get(); }
    // Marks the link up or down without a shake-hand or read-back.
    void setConnected(bool connected);
    // Runs the real link (shake-hand and read-back, with attachGraph first);
    // the result of tdsp_dev_link.
    int link();
    void close();

private:
    std::unique_ptr<sim::CarAudio> car_;
    std::unique_ptr<sim::DeviceGraph> graph_;
    QString model_;
    bool open_ = false;
};

// The HID path as the program runs it, with the fake hidapi in place of the
// device: the send callback writes each frame through MsgWorker::sl_Hid_write
// on the sending thread (the worker runs on a thread of its own for the long
// operations), as output reports into the fake; the fake passes each report's
// bytes to the simulated processor, whose scanner joins them into frames; the
// processor's bytes come back as input reports to a
// HidReadThread, which hands them to tdsp_com_send_data. open() opens the
// device as the window does. The destructor stops both threads, closes the
// device and the product API and resets the fake.
class HidLink {
public:
    explicit HidLink(const QString& model = QStringLiteral("QVB540"), int replyTimeoutMs = 5000);
    ~HidLink();
    HidLink(const HidLink&) = delete;
    HidLink& operator=(const HidLink&) = delete;

    Product& product() { return *product_; }
    sim::CarAudio& car() { return product_->car(); }
    HidReadThread& reader() { return *reader_; }
    MsgWorker& worker() { return *worker_; }
    QThread& workerThread() { return *workerThread_; }
    // HidReadThread::openDevice; true when the fake has a device plugged in.
    bool open();
    // The send callback handed to tdsp_open (user: the HidLink).
    static int send(void* link, const uint8_t* frame, int length);

private:
    std::unique_ptr<Product> product_;
    std::unique_ptr<QThread> workerThread_;
    std::unique_ptr<MsgWorker> worker_;
    std::unique_ptr<HidReadThread> reader_;
};

// Drives the next modal widget from a timer: once QApplication shows a modal
// widget (a QDialog's exec(), a real QMessageBox), `action` runs on it once.
// Create it before the call that opens the modal. wait() spins the event loop
// until the action ran (true) or the timeout passed (false).
class ModalDriver {
public:
    explicit ModalDriver(std::function<void(QWidget* modal)> action, int timeoutMs = 20000);
    // Waits for a modal that `accepts` takes, passing over others (a progress
    // dialog shown before the box the test wants).
    ModalDriver(std::function<bool(QWidget* modal)> accepts, std::function<void(QWidget* modal)> action,
                int timeoutMs = 20000);
    ModalDriver(ModalDriver&&) = default;
    ModalDriver& operator=(ModalDriver&&) = default;
    bool done() const;
    bool wait();

private:
    struct State;
    std::shared_ptr<State> state_;
};

// Runs the action on the next modal of class T.
template <class T>
ModalDriver nextModalOf(std::function<void(T*)> action, int timeoutMs = 20000) {
    return ModalDriver([](QWidget* modal) { return qobject_cast<T*>(modal) != nullptr; },
                       [action](QWidget* modal) { action(qobject_cast<T*>(modal)); }, timeoutMs);
}

// Accepts, rejects or clicks the button with this text on the next modal.
ModalDriver acceptNextModal(int timeoutMs = 20000);
ModalDriver rejectNextModal(int timeoutMs = 20000);
ModalDriver clickInNextModal(const QString& buttonText, int timeoutMs = 20000);

// A path inside this run's temporary folder.
QString tempPath(const QString& name);

// A left-button drag delivered to the widget itself: a press at `from`,
// `steps` moves with the button held towards `to`, a release at `to`, each
// sent with QApplication::sendEvent (widget coordinates).
void drag(QWidget* widget, QPoint from, QPoint to, int steps = 5,
          Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// One mouse event of that kind, for the steps drag() does not cover.
void sendMouse(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton,
               Qt::MouseButtons buttons = Qt::LeftButton, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// The widget as drawn now, for checks on its pixels.
QImage grab(QWidget* widget);

// The child of `parent` with this object name and type, or null after
// recording a test failure. Prefer TV_FIND, which also leaves the test.
template <typename T>
T* findChild(const QObject* parent, const QString& name, const char* file, int line) {
    T* child = parent ? parent->findChild<T*>(name) : nullptr;
    if (!child)
        QTest::qFail(qPrintable(QStringLiteral("no child \"%1\" of the asked type").arg(name)), file, line);
    return child;
}

// Set-up steps of the main; use TARVONDEL_GUI_TEST_MAIN instead.
void prepareProcess();
void prepareApplication();
int runTests(QObject* test, int argc, char** argv);

}  // namespace tvtest

// Declares `Type* var` as the child of `parent` named `name`; ends the test
// with a failure when there is none.
#define TV_FIND(var, Type, parent, name)                                       \
    Type* var = tvtest::findChild<Type>((parent), (name), __FILE__, __LINE__); \
    do {                                                                       \
        if (!var)                                                              \
            return;                                                            \
    } while (false)

#define TARVONDEL_GUI_TEST_MAIN(TestClass)                           \
    int main(int argc, char** argv) {                                \
        static_assert(std::is_base_of_v<tvtest::GuiTest, TestClass>, \
                      "GUI tests derive from tvtest::GuiTest");      \
        tvtest::prepareProcess();                                    \
        QApplication app(argc, argv);                                \
        tvtest::prepareApplication();                                \
        TestClass test;                                              \
        return tvtest::runTests(&test, argc, argv);                  \
    }

#endif
