// The shared GUI test base itself: the warning check, the finders, the modal
// seams and the modal driver.
#include <QDialog>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/gui_test.h"
#include "shell/appdata.h"
#include "shell/message_box.h"

class GuiBaseTest : public tvtest::GuiTest {
    Q_OBJECT

private slots:
    void environment();
    void expectedWarningPasses();
    void unexpectedWarningFails_data();
    void unexpectedWarningFails();
    void findChild();
    void messageBoxSeam();
    void fileDialogSeam();
    void modalDriver();
    void dragAndGrab();
    // Run only as a child process by unexpectedWarningFails.
    void child_warning();
    void child_missingChild();
};

// Set only in the child environment built by unexpectedWarningFails. The child_ slots skip without
// it, so a normal run passes them.
static bool inChild() {
    return qEnvironmentVariableIsSet("TARVONDEL_GUI_BASE_CHILD");
}

void GuiBaseTest::environment() {
    QCOMPARE(QGuiApplication::platformName(), QString("offscreen"));
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QVERIFY(runtime.startsWith(tvtest::tempPath("")));
    QVERIFY(QDir(runtime).exists());
    // Both Qt's number formatting and C's printf must use a dot as the decimal separator.
    QCOMPARE(QString::number(1.5), QString("1.5"));
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 2.5);
    QCOMPARE(QString(text), QString("2.5"));  // LC_NUMERIC is "C"
    QCOMPARE(AppData::bootIniPath(), tvtest::tempPath("FileData/boot.ini"));
}

void GuiBaseTest::expectedWarningPasses() {
    QTest::ignoreMessage(QtWarningMsg, "expected one");
    qWarning("expected one");
    // This warning is not ignored, so the test passes only if the base lets this message through.
    qWarning("This plugin does not support propagateSizeHints()");
}

void GuiBaseTest::unexpectedWarningFails_data() {
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("failure");
    QTest::newRow("warning") << "child_warning"
                             << "Qt warning: boom";
    QTest::newRow("missing child") << "child_missingChild"
                                   << "no child \"nothing\"";
}

// Runs this same binary with only the named slot and merged output. It expects a non-zero exit, a
// FAIL line for that slot, the failure text, and the debug line showing that the slot went on
// after the failure.
void GuiBaseTest::unexpectedWarningFails() {
    QFETCH(QString, function);
    QFETCH(QString, failure);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TARVONDEL_GUI_BASE_CHILD", "1");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {function});
    QVERIFY(child.waitForFinished(120000));
    QString output = QString::fromUtf8(child.readAll());
    QVERIFY2(child.exitCode() != 0, qPrintable(output));
    QVERIFY2(output.contains("FAIL!  : GuiBaseTest::" + function), qPrintable(output));
    QVERIFY2(output.contains(failure), qPrintable(output));
    QVERIFY2(output.contains("after the failure"), qPrintable(output));  // the function ran on
}

void GuiBaseTest::child_warning() {
    if (!inChild())
        QSKIP("runs as a child process");
    qWarning("boom");
    qDebug("after the failure");
}

void GuiBaseTest::child_missingChild() {
    if (!inChild())
        QSKIP("runs as a child process");
    QWidget parent;
    // Printed before the lookup, so the check for it in unexpectedWarningFails holds whether or
    // not TV_FIND returns.
    qDebug("after the failure");
    TV_FIND(label, QLabel, &parent, "nothing");
    label->setText("never reached");
}

void GuiBaseTest::findChild() {
    QWidget parent;
    auto* label = new QLabel(&parent);
    label->setObjectName("nameLab");
    TV_FIND(found, QLabel, &parent, "nameLab");
    QCOMPARE(found, label);
}

void GuiBaseTest::messageBoxSeam() {
    MessageBox::clearLast();
    // Answers only the next box. The title and text of that box are kept for lastTitle and
    // lastText.
    MessageBox::setNextAnswer(QMessageBox::No);
    QCOMPARE(MessageBox::question(nullptr, "提示", "确定？"), QMessageBox::No);
    QCOMPARE(MessageBox::lastTitle(), QString("提示"));
    QCOMPARE(MessageBox::lastText(), QString("确定？"));
    // Used once: the next box is a real one, answered by the driver.
    tvtest::ModalDriver driver = tvtest::clickInNextModal("OK");
    QCOMPARE(MessageBox::information(nullptr, "t", "x"), QMessageBox::Ok);
    QVERIFY(driver.wait());
}

void GuiBaseTest::fileDialogSeam() {
    FileDialog::setNextFileName(tvtest::tempPath("a.vqe"));
    QCOMPARE(FileDialog::getSaveFileName(nullptr, "save", "/some/dir", "*.vqe"), tvtest::tempPath("a.vqe"));
    QCOMPARE(FileDialog::lastDir(), QString("/some/dir"));
    // An empty next name stands for a cancelled dialog.
    FileDialog::setNextFileName(QString());
    QVERIFY(FileDialog::getOpenFileName(nullptr, "open", "/x").isEmpty());  // cancelled
}

void GuiBaseTest::modalDriver() {
    QDialog dialog;
    dialog.setLayout(new QVBoxLayout);
    auto* button = new QPushButton("关闭", &dialog);
    dialog.layout()->addWidget(button);
    connect(button, &QPushButton::clicked, &dialog, &QDialog::reject);

    // The driver accepts the dialog, so exec returns Accepted even though the button would reject.
    tvtest::ModalDriver accept = tvtest::acceptNextModal();
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY(accept.done());

    tvtest::ModalDriver click = tvtest::clickInNextModal("关闭");
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QVERIFY(click.wait());

    // This driver's action does nothing. With no dialog shown, wait reports false.
    tvtest::ModalDriver idle([](QWidget*) {}, 50);
    QVERIFY(!idle.wait());  // nothing modal showed
}

namespace {

// Records the mouse events it is given.
class MouseRecorder : public QWidget {
public:
    QStringList events;

protected:
    void mousePressEvent(QMouseEvent* e) override { record("press", e); }
    void mouseMoveEvent(QMouseEvent* e) override { record("move", e); }
    void mouseReleaseEvent(QMouseEvent* e) override { record("release", e); }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor("#102030"));
    }

private:
    // Records the kind, the position and the buttons as an int. The left button is 1 during press
    // and move and 0 after release.
    void record(const char* kind, QMouseEvent* e) {
        events << QString("%1 %2,%3 %4").arg(kind).arg(e->x()).arg(e->y()).arg(int(e->buttons()));
    }
};

}  // namespace

void GuiBaseTest::dragAndGrab() {
    MouseRecorder widget;
    widget.resize(200, 100);
    // A drag in 3 steps from (10,20) to (40,50) moves 10 pixels on each axis per step, which gives
    // moves at 20,30, then 30,40, then 40,50.
    tvtest::drag(&widget, {10, 20}, {40, 50}, 3);
    QCOMPARE(widget.events, QStringList({"press 10,20 1", "move 20,30 1", "move 30,40 1", "move 40,50 1",
                                         "release 40,50 0"}));
    QImage image = tvtest::grab(&widget);
    QCOMPARE(image.size(), QSize(200, 100));
    // The centre pixel shows the colour filled in by paintEvent.
    QCOMPARE(image.pixelColor(100, 50), QColor("#102030"));
}

TARVONDEL_GUI_TEST_MAIN(GuiBaseTest)
#include "gui_base_test.moc"
