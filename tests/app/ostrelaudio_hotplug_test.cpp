// The main window where no udev daemon reports arrivals: a replugged
// processor is linked again on its own, one that stays plugged in while
// unlinked is not announced again, nothing is enumerated while linked, and
// an open mix-matrix editor shows what the relinked processor holds.
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>

#include "app/ostrelaudio.h"
#include "node_writes.h"
#include "shell/device_watcher.h"
#include "sonarith/modules/am_mix_dyn.h"
#include "widgets/matrixchildctrlwidget.h"
#include "widgets/matrixsettingdlg.h"
#include "window_rig.h"

namespace {

const char* const kHello = "prefix=0;shakehand=0&1";
constexpr int kLinkTimeoutMs = 60000;
constexpr int kPollMs = 100;

// The matrix node of QVB540 as the processor names it.
const char* const kMatrixNode = "CPU_0:MATRIX_1";

QPushButton* buttonOf(MatrixChildCtrlWidget* c) {
    return c->findChild<QPushButton*>("pushButton");
}

// A cell as it shows: "ON 40", "OFF 0"; a button and a slider that disagree
// with the text and the spin box show as such.
QString shownCell(MatrixChildCtrlWidget* c) {
    if (!c)
        return QStringLiteral("<no cell>");
    QPushButton* button = buttonOf(c);
    const int level = c->findChild<QSpinBox*>("spinBox")->value();
    if (button->isChecked() != (button->text() == "OFF") ||
        c->findChild<QSlider*>("horizontalSlider")->value() != level)
        return QStringLiteral("<mixed>");
    return QStringLiteral("%1 %2").arg(button->text()).arg(level);
}

// A cell of the processor's matrix node as an editor should show it.
QString heldCell(sim::DeviceGraph* graph, int column, int row) {
    auto* m = static_cast<tMatrixParam*>(graph->node(kMatrixNode)->module.param);
    const int cell = column + row * m->cols;
    if (m->enables[cell] == 0)
        return QStringLiteral("OFF 0");
    return QStringLiteral("ON %1").arg(qMin(100, qRound(m->gains[cell] * 100)));
}

QString rowLabel(MatrixSettingDlg* editor, int row) {
    QLayoutItem* item = editor->findChild<QGridLayout*>("gridLayout")->itemAtPosition(row, 0);
    auto* label = item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
    return label ? label->text() : QStringLiteral("<none>");
}

}  // namespace

class OstrelAudioHotplugTest : public tvtest::GuiTest {
    Q_OBJECT

    int savedPoll_ = 0;

private slots:
    void init() {
        savedPoll_ = timings::hidPollMs;
        timings::hidPollMs = kPollMs;
        DeviceWatcher::udevAllowed = false;
    }

    void cleanup() {
        timings::hidPollMs = savedPoll_;
        DeviceWatcher::udevAllowed = true;
    }

    void replugRelinks() {
        tvtest::WindowRig rig;
        OstrelAudio w;
        w.show();
        QVERIFY(w.deviceWatcher()->isPolling());
        QVERIFY(tvtest::linkMainWindow(w));

        const int linkedEnumerations = fakehid::enumerations();
        QTest::qWait(10 * kPollMs);
        QCOMPARE(fakehid::enumerations(), linkedEnumerations);

        fakehid::unplug();
        QTRY_COMPARE_WITH_TIMEOUT(fakehid::closes(), 1, 10000);
        QCOMPARE(w.linkStateValue(), 0);
        // Seen absent while unlinked, so that the plug below is a change.
        QTRY_VERIFY_WITH_TIMEOUT(fakehid::enumerations() > linkedEnumerations, 10000);
        QCOMPARE(fakehid::opens(), 1);

        QSignalSpy arrived(w.deviceWatcher(), &DeviceWatcher::si_hidArrived);
        fakehid::plug();
        QTRY_COMPARE_WITH_TIMEOUT(w.linkStateValue(), 2, kLinkTimeoutMs);
        QCOMPARE(arrived.count(), 1);
        QCOMPARE(arrived.first().at(1).toInt(), 0x1F3A);
        QCOMPARE(arrived.first().at(2).toInt(), 0x0201);
        QCOMPARE(fakehid::opens(), 2);
        QCOMPARE(rig.countSets(kHello), 2);
        QCOMPARE(fakehid::overlaps(), 0);
        QCOMPARE(fakehid::closedHandleUses(), 0);
    }

    // A processor that stays plugged in while unlinked is no arrival.
    void pluggedAndUnlinkedIsNotAnnounced_data() {
        QTest::addColumn<bool>("linkFirst");
        QTest::newRow("there at start, never linked") << false;
        QTest::newRow("linked, then the link button") << true;
    }

    void pluggedAndUnlinkedIsNotAnnounced() {
        QFETCH(bool, linkFirst);
        tvtest::WindowRig rig;
        OstrelAudio w;
        w.show();
        QSignalSpy arrived(w.deviceWatcher(), &DeviceWatcher::si_hidArrived);
        if (linkFirst) {
            QVERIFY(tvtest::linkMainWindow(w));
            QTest::mouseClick(w.form()->linkBtn, Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(fakehid::closes(), 1, 10000);
            QCOMPARE(w.linkStateValue(), 0);
        }
        const int before = fakehid::enumerations();
        QTRY_VERIFY_WITH_TIMEOUT(fakehid::enumerations() >= before + 10, 20000);
        QCOMPARE(arrived.count(), 0);
        QVERIFY(!w.reconnectTimerObject()->isActive());
        QCOMPARE(fakehid::opens(), linkFirst ? 1 : 0);
        QCOMPARE(w.linkStateValue(), 0);
    }

    // The mix-matrix editor open across a pulled cable: its cells changed
    // meanwhile reached nothing, and after the replug it shows the cells the
    // processor holds, for the input source the processor reports then.
    void matrixEditorFollowsRelink_data() {
        QTest::addColumn<int>("source");  // the processor's source at the replug
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QList<int>>("columns");  // the matrix column of each row
        QTest::newRow("high level kept") << 3 << QStringList{"高电平 1", "高电平 2", "高电平 3", "高电平 4",
                                                             "高电平 5", "高电平 6", "高电平 7", "高电平 8"}
                                         << QList<int>{0, 1, 2, 3, 4, 5, 6, 7};
        QTest::newRow("AUX meanwhile") << 1 << QStringList{"AUX: L", "AUX: R", "<none>"} << QList<int>{8, 9};
    }

    void matrixEditorFollowsRelink() {
        QFETCH(int, source);
        QFETCH(QStringList, rows);
        QFETCH(QList<int>, columns);
        tvtest::WindowRig rig;
        tvtest::NodeWrites writes(rig);
        QVERIFY(writes.ready());
        OstrelAudio w;
        w.show();
        QVERIFY(tvtest::linkMainWindow(w));
        QCOMPARE(g_inputSource, 3);
        QTest::mouseClick(w.form()->matrixBtn, Qt::LeftButton);
        auto* editor = w.findChild<MatrixSettingDlg*>();
        QVERIFY(editor);
        QPointer<MatrixSettingDlg> guard = editor;

        const int linkedEnumerations = fakehid::enumerations();
        fakehid::unplug();
        QTRY_COMPARE_WITH_TIMEOUT(fakehid::closes(), 1, 10000);
        QCOMPARE(w.linkStateValue(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(fakehid::enumerations() > linkedEnumerations, 10000);
        writes.clear();
        QTest::mouseClick(buttonOf(editor->cellAt(0, 0)), Qt::LeftButton);
        tvtest::typeInto(editor->cellAt(1, 2)->findChild<QSpinBox*>("spinBox"), "30");
        QCOMPARE(shownCell(editor->cellAt(0, 0)), QStringLiteral("OFF 0"));
        QCOMPARE(shownCell(editor->cellAt(1, 2)), QStringLiteral("ON 30"));
        QVERIFY(writes.writes("MATRIX_1").empty());

        // The processor's own cells, and its source, meanwhile.
        sim::DeviceGraph* graph = writes.graph();
        const std::string left = std::to_string(columns[0]);
        const std::string right = std::to_string(columns[1]);
        QCOMPARE(graph->set(kMatrixNode, 2, left + ",0,1,0.40"), 0);
        QCOMPARE(graph->set(kMatrixNode, 2, right + ",2,0,0.70"), 0);
        QCOMPARE(graph->set(kMatrixNode, 2, right + ",5,1,0.85"), 0);
        rig.car().edit([source](sim::CarAudioState& s) { s.inSrc = source; });

        fakehid::plug();
        QTRY_COMPARE_WITH_TIMEOUT(w.linkStateValue(), 2, kLinkTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(shownCell(editor->cellAt(1, 5)), QString("ON 85"), 10000);
        QVERIFY(guard);
        QCOMPARE(editor->inputType(), source);
        for (int r = 0; r < rows.size(); ++r)
            QCOMPARE(rowLabel(editor, r), rows[r]);
        QCOMPARE(shownCell(editor->cellAt(0, 0)), QStringLiteral("ON 40"));
        QCOMPARE(shownCell(editor->cellAt(1, 2)), QStringLiteral("OFF 0"));
        for (int r = 0; r < columns.size(); ++r)
            for (int j = 0; j < 10; ++j)
                QCOMPARE(shownCell(editor->cellAt(r, j)), heldCell(graph, columns[r], j));
        QVERIFY(writes.writes("MATRIX_1").empty());

        // The next edit starts from the processor's cell: ON again restores 70.
        QTest::mouseClick(buttonOf(editor->cellAt(1, 2)), Qt::LeftButton);
        const std::vector<tvtest::NodeWrite> sent = writes.writes("MATRIX_1");
        QCOMPARE(sent.size(), size_t(1));
        QCOMPARE(QString::fromStdString(sent[0].text), QString::fromStdString(right + ",2,1,0.70"));
        QCOMPARE(heldCell(graph, columns[1], 2), QStringLiteral("ON 70"));
        editor->close();
        QTRY_VERIFY(guard.isNull());
    }
};

TARVONDEL_GUI_TEST_MAIN(OstrelAudioHotplugTest)
#include "ostrelaudio_hotplug_test.moc"
