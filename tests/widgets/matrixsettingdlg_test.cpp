// The mix-matrix editor against the product API over the simulated
// processor: QVB540 (8 high-level inputs, 10 outputs), QVB440 (4 x 8) and
// QVA440 (4 x 6). A cell write reaches the processor as the matrix node's
// text "<column>,<row>,<enable>,<gain>".
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>

#include "shell/appdata.h"
#include "sonarith/flow_node.h"
#include "sonarith/modules/am_mix_dyn.h"
#include "sonarith/product/car_audio/tdsp_matrix.h"
#include "widgets/matrixchildctrlwidget.h"
#include "widgets/matrixsettingdlg.h"
#include "widgets/simproduct.h"

using Texts = std::vector<std::string>;

namespace {

// The matrix node of QVB540 as the processor names it.
const char* const kMatrixNode = "CPU_0:MATRIX_1";

// Looks up a cell's toggle button by object name; the spin box and slider helpers below work the
// same way.
QPushButton* buttonOf(MatrixChildCtrlWidget* c) {
    return c->findChild<QPushButton*>("pushButton");
}
QSpinBox* spinOf(MatrixChildCtrlWidget* c) {
    return c->findChild<QSpinBox*>("spinBox");
}
QSlider* sliderOf(MatrixChildCtrlWidget* c) {
    return c->findChild<QSlider*>("horizontalSlider");
}

QString labelAt(QGridLayout* grid, int row, int column) {
    QLayoutItem* item = grid->itemAtPosition(row, column);
    auto* label = item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
    return label ? label->text() : QStringLiteral("<none>");
}

// A cell as it shows: "ON 40", "OFF 0"; a button and a slider that disagree
// with the text and the spin box show as such.
QString shownCell(MatrixChildCtrlWidget* c) {
    if (!c)
        return QStringLiteral("<no cell>");
    QPushButton* button = buttonOf(c);
    // A consistent cell has its button checked exactly when it reads OFF, and its slider equal to
    // its spin box. A checked button reading ON, or slider 30 with spin 40, gives "<mixed>".
    if (button->isChecked() != (button->text() == "OFF") || sliderOf(c)->value() != spinOf(c)->value())
        return QStringLiteral("<mixed>");
    return QStringLiteral("%1 %2").arg(button->text()).arg(spinOf(c)->value());
}

// A cell of the processor's matrix node as an editor should show it.
QString heldCell(sim::DeviceGraph* graph, int column, int row) {
    // Reads the module's parameters straight from the simulated node at index column + row * cols.
    // A gain of 0.85 gives "ON 85", 1.50 is capped to "ON 100", and any disabled cell gives "OFF
    // 0" whatever its gain.
    tFlowNode* node = graph->node(kMatrixNode);
    auto* m = static_cast<tMatrixParam*>(node->module.param);
    const int cell = column + row * m->cols;
    if (m->enables[cell] == 0)
        return QStringLiteral("OFF 0");
    return QStringLiteral("ON %1").arg(qMin(100, qRound(m->gains[cell] * 100)));
}

}  // namespace

class MatrixSettingDlgTest : public tvtest::GuiTest {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void form();
    void layout_data();
    void layout();
    void closedProductShowsNothing();
    void levelRoundTrip();
    void offCellSwitchesOnToItsLevel();
    void offKeepsAGainAboveOne();
    void sliderOfAnOffCellSwitchesItOn();
    void refusedWriteMovesTheControlBack();
    void grooveClickMovesNothing();
    void sourceChangedWhileOpen();
    void reloadShowsTheProcessor();
    void reloadRebuildsForAnotherSource();
    void escapeCloses();

private:
    MatrixSettingDlg* openWindow(bool show = false);
    QGridLayout* grid() { return dlg->findChild<QGridLayout*>("gridLayout"); }
    // The matrix node's texts sent since the last clear, without the node name.
    Texts cellTexts();

    SimProduct product;
    // QPointer becomes null when the dialog deletes itself on close, so cleanup's delete is
    // harmless and escapeCloses can test isNull.
    QPointer<MatrixSettingDlg> dlg;
    // Holds the global source from before the test; cleanup puts it back.
    int savedSource = 3;
};

void MatrixSettingDlgTest::init() {
    // Each test starts on QVB540 with source 3, whose rows are the high-level inputs in
    // layout_data.
    savedSource = g_inputSource;
    g_inputSource = 3;
    QVERIFY(product.open("QVB540"));
}

void MatrixSettingDlgTest::cleanup() {
    // The dialog goes before the processor closes.
    delete dlg;
    product.close();
    g_inputSource = savedSource;
}

MatrixSettingDlg* MatrixSettingDlgTest::openWindow(bool show) {
    // Any earlier dialog is deleted, so each new one reads the processor's state as it is now.
    delete dlg;
    dlg = new MatrixSettingDlg(nullptr);
    if (show) {
        dlg->show();
        QApplication::setActiveWindow(dlg);
        // Not becoming active only warns; the tests that need keys or clicks fail on their own
        // checks.
        if (!QTest::qWaitForWindowActive(dlg))
            qWarning("the mixer did not become active");
    }
    return dlg;
}

// Keeps only what follows ",2," after the node name, so a text ending in "MATRIX_1,2,3,9,1,0.30"
// becomes "3,9,1,0.30". Other texts are kept whole so unexpected writes show in comparisons, and
// clearing afterwards means each call returns only new writes.
Texts MatrixSettingDlgTest::cellTexts() {
    Texts out;
    for (const std::string& text : product.sent()) {
        size_t at = text.find("MATRIX_1,2,");
        if (at == std::string::npos)
            at = text.find("matrix,2,");
        if (at != std::string::npos)
            out.push_back(text.substr(text.find(",2,", at) + 3));
        else
            out.push_back(text);
    }
    product.clearSent();
    return out;
}

// Fixed form properties of the dialog and of its first cell. A page step of 0 is what leaves
// PageUp and PageDown inert in grooveClickMovesNothing.
void MatrixSettingDlgTest::form() {
    openWindow();
    QCOMPARE(dlg->objectName(), QStringLiteral("MatrixSettingDlgClass"));
    QCOMPARE(dlg->windowTitle(), QStringLiteral("混音"));
    QCOMPARE(dlg->size(), QSize(750, 269));
    QCOMPARE(dlg->windowModality(), Qt::WindowModal);
    QVERIFY(dlg->testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(dlg->windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!(dlg->windowFlags() & Qt::WindowContextHelpButtonHint));
    QCOMPARE(grid()->spacing(), 5);
    QCOMPARE(grid()->contentsMargins(), QMargins(5, 5, 5, 5));
    MatrixChildCtrlWidget* c = dlg->cellAt(0, 0);
    QVERIFY(c);
    QCOMPARE(c->objectName(), QStringLiteral("MatrixChildCtrlWidgetClass"));
    QVERIFY(buttonOf(c)->isCheckable());
    QCOMPARE(buttonOf(c)->size(), QSize(50, 30));
    QCOMPARE(spinOf(c)->maximum(), 100);
    QCOMPARE(spinOf(c)->buttonSymbols(), QAbstractSpinBox::NoButtons);
    QCOMPARE(sliderOf(c)->maximum(), 100);
    QCOMPARE(sliderOf(c)->pageStep(), 0);
    QCOMPARE(c->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(c->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
}

// Rows by the source of the moment, each cell writing its own column and
// output row: the high-level inputs first, then AUX, then the pair that BT,
// optical, coaxial and USB share.
void MatrixSettingDlgTest::layout_data() {
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("source");
    QTest::addColumn<QStringList>("rowLabels");
    QTest::addColumn<int>("outputs");
    QTest::addColumn<QList<int>>("columns");  // per row
    QTest::newRow("QVB540 high level")
        << "QVB540" << 3 << QStringList{"高电平 1", "高电平 2", "高电平 3", "高电平 4",
                                        "高电平 5", "高电平 6", "高电平 7", "高电平 8"}
        << 10 << QList<int>{0, 1, 2, 3, 4, 5, 6, 7};
    QTest::newRow("QVB540 AUX") << "QVB540" << 1 << QStringList{"AUX: L", "AUX: R"} << 10 << QList<int>{8, 9};
    QTest::newRow("QVB540 BT") << "QVB540" << 2 << QStringList{"BT: L", "BT: R"} << 10 << QList<int>{10, 11};
    QTest::newRow("QVB540 USB") << "QVB540" << 6 << QStringList{"USB: L", "USB: R"} << 10
                                << QList<int>{10, 11};
    QTest::newRow("QVB440 high level")
        << "QVB440" << 3 << QStringList{"高电平 1", "高电平 2", "高电平 3", "高电平 4"} << 8
        << QList<int>{0, 1, 2, 3};
    QTest::newRow("QVB440 AUX") << "QVB440" << 1 << QStringList{"AUX: L", "AUX: R"} << 8 << QList<int>{4, 5};
    QTest::newRow("QVA440 high level")
        << "QVA440" << 3 << QStringList{"高电平 1", "高电平 2", "高电平 3", "高电平 4"} << 6
        << QList<int>{0, 1, 2, 3};
    QTest::newRow("QVA440 BT") << "QVA440" << 2 << QStringList{"BT: L", "BT: R"} << 6 << QList<int>{6, 7};
}

// Opens the row's model over init's QVB540. The grid has a label column and a narrow column before
// the outputs, plus a narrow row and a caption row below the inputs, hence rows + 2 by outputs +
// 2.
void MatrixSettingDlgTest::layout() {
    QFETCH(QString, model);
    QFETCH(int, source);
    QFETCH(QStringList, rowLabels);
    QFETCH(int, outputs);
    QFETCH(QList<int>, columns);
    QVERIFY(product.open(model));
    g_inputSource = source;
    // Skips when the matrix API answers -1 for QVA440.
    if (model == "QVA440" && tdsp_get_matrix(source, 0, 0, nullptr, nullptr) == -1)
        QSKIP("the matrix API does not yet reach QVA440's node \"matrix\" through the product table");
    product.clearSent();
    openWindow();
    // Building the dialog must send nothing.
    QCOMPARE(product.sent(), Texts{});
    const int rows = rowLabels.size();
    QCOMPARE(grid()->rowCount(), rows + 2);
    QCOMPARE(grid()->columnCount(), outputs + 2);
    for (int r = 0; r < rows; ++r) {
        QCOMPARE(labelAt(grid(), r, 0), rowLabels[r]);
        QCOMPARE(labelAt(grid(), r, 1), QString());
        QVERIFY(grid()->itemAtPosition(r, 1)->widget()->maximumWidth() < 50);
    }
    for (int j = 0; j < outputs; ++j) {
        QCOMPARE(labelAt(grid(), rows, j + 2), QString());
        QVERIFY(grid()->itemAtPosition(rows, j + 2)->widget()->maximumHeight() < 50);
        QCOMPARE(labelAt(grid(), rows + 1, j + 2), QStringLiteral("输出通道 %1").arg(j + 1));
        auto* caption = qobject_cast<QLabel*>(grid()->itemAtPosition(rows + 1, j + 2)->widget());
        QCOMPARE(caption->alignment(), Qt::AlignCenter);
    }
    // The two corner columns of the spacer and caption rows stay empty.
    for (int r : {rows, rows + 1})
        for (int c : {0, 1})
            QVERIFY(!grid()->itemAtPosition(r, c));
    // Every cell writes its own column and row.
    for (int r = 0; r < rows; ++r) {
        for (int j = 0; j < outputs; ++j) {
            MatrixChildCtrlWidget* c = dlg->cellAt(r, j);
            QVERIFY(c);
            QCOMPARE(c->inIndex(), r);
            QCOMPARE(c->outIndex(), j);
            // Each slider set to 37 writes exactly one text, with the row's column from the data.
            // For example, QVB540's AUX row 1 gives "9,j,1,0.37".
            sliderOf(c)->setValue(37);
            Texts sent = cellTexts();
            QCOMPARE(sent, Texts{QStringLiteral("%1,%2,1,0.37").arg(columns[r]).arg(j).toStdString()});
        }
    }
}

void MatrixSettingDlgTest::closedProductShowsNothing() {
    product.close();
    openWindow();
    // With the product closed, the grid has no items and no cell.
    QCOMPARE(grid()->count(), 0);
    QVERIFY(!dlg->cellAt(0, 0));
}

// Level v: the cell carries v / 100, the product API reads back (1, v), a
// window opened again shows v.
void MatrixSettingDlgTest::levelRoundTrip() {
    openWindow();
    product.clearSent();
    // Each level from 0 to 100 goes through the spin box, is read back through the API and shown
    // again by a new window.
    for (int v = 0; v <= 100; ++v) {
        MatrixChildCtrlWidget* c = dlg->cellAt(2, 5);
        // For 0, the spin first goes to 1 and then to 0, so a change is still emitted when it
        // already shows 0.
        spinOf(c)->setValue(v == 0 ? 1 : v);
        if (v == 0)
            spinOf(c)->setValue(0);
        // Two-digit hundredths: 7 becomes "0.07", and 100 becomes "1.00".
        QString hundredths =
            v == 100 ? QStringLiteral("1.00") : QStringLiteral("0.%1").arg(v, 2, 10, QChar('0'));
        Texts sent = cellTexts();
        QCOMPARE(QString::fromStdString(sent.back()), QStringLiteral("2,5,1,") + hundredths);
        QCOMPARE(sliderOf(c)->value(), v);
        int enable = -1, level = -1;
        // The API reports the level in percent, so 0.37 reads back as 37.
        QCOMPARE(tdsp_get_matrix(3, 2, 5, &enable, &level), 0);
        QCOMPARE(enable, 1);
        QCOMPARE(level, v);
        openWindow();
        QCOMPARE(spinOf(dlg->cellAt(2, 5))->value(), v);
        QCOMPARE(sliderOf(dlg->cellAt(2, 5))->value(), v);
        // An unchecked button means ON, by the rule shownCell applies.
        QCOMPARE(buttonOf(dlg->cellAt(2, 5))->isChecked(), false);
    }
}

void MatrixSettingDlgTest::offCellSwitchesOnToItsLevel() {
    // An OFF cell stored at 57 shows 0. Switching it ON restores 57, and switching it OFF again
    // writes enable 0 but keeps 0.57 as its gain.
    QCOMPARE(tdsp_set_matrix(3, 1, 4, 0, 57), 0);
    openWindow();
    product.clearSent();
    MatrixChildCtrlWidget* c = dlg->cellAt(1, 4);
    QVERIFY(buttonOf(c)->isChecked());
    QCOMPARE(buttonOf(c)->text(), QStringLiteral("OFF"));
    QCOMPARE(spinOf(c)->value(), 0);
    QCOMPARE(sliderOf(c)->value(), 0);
    buttonOf(c)->click();
    QCOMPARE(buttonOf(c)->text(), QStringLiteral("ON"));
    QCOMPARE(spinOf(c)->value(), 57);
    QCOMPARE(sliderOf(c)->value(), 57);
    QCOMPARE(cellTexts(), Texts{"1,4,1,0.57"});
    buttonOf(c)->click();
    QCOMPARE(buttonOf(c)->text(), QStringLiteral("OFF"));
    QCOMPARE(spinOf(c)->value(), 0);
    QCOMPARE(sliderOf(c)->value(), 0);
    QCOMPARE(cellTexts(), Texts{"1,4,0,0.57"});
    int enable = -1, level = -1;
    QCOMPARE(tdsp_get_matrix(3, 1, 4, &enable, &level), 0);
    QCOMPARE(enable, 0);
    QCOMPARE(level, 57);
}

// A gain above unity shows as 100 but is the cell's: OFF and ON again keep it.
void MatrixSettingDlgTest::offKeepsAGainAboveOne() {
    // Level 150 shows as 100, yet both toggles write 1.50 and the API still reads 150.
    QCOMPARE(tdsp_set_matrix(3, 0, 0, 1, 150), 0);
    openWindow();
    product.clearSent();
    MatrixChildCtrlWidget* c = dlg->cellAt(0, 0);
    QCOMPARE(spinOf(c)->value(), 100);
    buttonOf(c)->click();
    QCOMPARE(cellTexts(), Texts{"0,0,0,1.50"});
    buttonOf(c)->click();
    QCOMPARE(cellTexts(), Texts{"0,0,1,1.50"});
    QCOMPARE(spinOf(c)->value(), 100);
    int enable = -1, level = -1;
    QCOMPARE(tdsp_get_matrix(3, 0, 0, &enable, &level), 0);
    QCOMPARE(enable, 1);
    QCOMPARE(level, 150);
}

// Moving the slider, or in the second half the spin box, of an OFF cell turns it ON and writes the
// new level.
void MatrixSettingDlgTest::sliderOfAnOffCellSwitchesItOn() {
    QCOMPARE(tdsp_set_matrix(3, 3, 9, 0, 57), 0);
    openWindow();
    product.clearSent();
    MatrixChildCtrlWidget* c = dlg->cellAt(3, 9);
    sliderOf(c)->setValue(30);
    QVERIFY(!buttonOf(c)->isChecked());
    QCOMPARE(buttonOf(c)->text(), QStringLiteral("ON"));
    QCOMPARE(spinOf(c)->value(), 30);
    QCOMPARE(cellTexts(), Texts{"3,9,1,0.30"});
    // The same by the spin box.
    QCOMPARE(tdsp_set_matrix(3, 3, 8, 0, 57), 0);
    openWindow();
    product.clearSent();
    c = dlg->cellAt(3, 8);
    spinOf(c)->setValue(44);
    QVERIFY(!buttonOf(c)->isChecked());
    QCOMPARE(sliderOf(c)->value(), 44);
    QCOMPARE(cellTexts(), Texts{"3,8,1,0.44"});
}

void MatrixSettingDlgTest::refusedWriteMovesTheControlBack() {
    QCOMPARE(tdsp_set_matrix(3, 0, 1, 0, 20), 0);
    QCOMPARE(tdsp_set_matrix(3, 0, 2, 1, 20), 0);
    openWindow();
    // Every write to the matrix node now returns -3, so each edit is refused.
    product.setNodeHandler(
        [](const std::string& name) { return name.find("MATRIX_1") != std::string::npos ? -3 : 0; });
    product.clearSent();
    // An OFF cell: the moved slider returns to the spin box's 0, the button stays ON.
    MatrixChildCtrlWidget* off = dlg->cellAt(0, 1);
    sliderOf(off)->setValue(60);
    QCOMPARE(sliderOf(off)->value(), 0);
    QCOMPARE(spinOf(off)->value(), 0);
    QVERIFY(!buttonOf(off)->isChecked());
    MatrixChildCtrlWidget* on = dlg->cellAt(0, 2);
    spinOf(on)->setValue(70);
    QCOMPARE(spinOf(on)->value(), 20);
    QCOMPARE(sliderOf(on)->value(), 20);
    sliderOf(on)->setValue(80);
    QCOMPARE(sliderOf(on)->value(), 20);
    QCOMPARE(spinOf(on)->value(), 20);
    // Each refused attempt was still sent once, so there are three texts, while the controls went
    // back to their earlier values.
    QCOMPARE(cellTexts(), (Texts{"0,1,1,0.60", "0,2,1,0.70", "0,2,1,0.80"}));
}

void MatrixSettingDlgTest::grooveClickMovesNothing() {
    QCOMPARE(tdsp_set_matrix(3, 0, 0, 1, 40), 0);
    openWindow(true);
    product.clearSent();
    QSlider* s = sliderOf(dlg->cellAt(0, 0));
    QCOMPARE(s->value(), 40);
    // A click near the groove's right end and the page keys leave 40 in place and send nothing.
    QTest::mouseClick(s, Qt::LeftButton, Qt::NoModifier, QPoint(s->width() - 4, s->height() / 2));
    QTest::keyClick(s, Qt::Key_PageUp);
    QTest::keyClick(s, Qt::Key_PageDown);
    QCOMPARE(s->value(), 40);
    QCOMPARE(cellTexts(), Texts{});
}

// The window stays with the source it was built for: the device may report
// another one while it is open.
void MatrixSettingDlgTest::sourceChangedWhileOpen() {
    // Built for source 1, then the global changes to 3. Cell (1,3) keeps inType 1 and writes
    // column 9, AUX R's column in layout_data.
    g_inputSource = 1;
    openWindow();
    product.clearSent();
    g_inputSource = 3;
    MatrixChildCtrlWidget* c = dlg->cellAt(1, 3);
    QCOMPARE(c->inType(), 1);
    sliderOf(c)->setValue(25);
    buttonOf(c)->click();
    buttonOf(c)->click();
    // Slider to 25, OFF, then ON: the OFF text keeps 0.25, and ON brings back 25.
    QCOMPARE(cellTexts(), (Texts{"9,3,1,0.25", "9,3,0,0.25", "9,3,1,0.25"}));
    QCOMPARE(spinOf(c)->value(), 25);
}

// Two cells changed while unlinked, other cells on the processor, a link:
// the reload shows every cell as the processor holds it and writes nothing.
void MatrixSettingDlgTest::reloadShowsTheProcessor() {
    openWindow();
    // While disconnected, edits change the controls but send nothing.
    product.setConnected(false);
    product.clearSent();
    buttonOf(dlg->cellAt(0, 0))->click();
    spinOf(dlg->cellAt(1, 2))->setValue(30);
    QCOMPARE(cellTexts(), Texts{});
    QCOMPARE(shownCell(dlg->cellAt(0, 0)), QStringLiteral("OFF 0"));
    QCOMPARE(shownCell(dlg->cellAt(1, 2)), QStringLiteral("ON 30"));
    sim::DeviceGraph* graph = product.graph();
    // The processor's node is changed directly, behind the dialog's back, before the link is
    // restored.
    QCOMPARE(graph->set(kMatrixNode, 2, "0,0,1,0.40"), 0);
    QCOMPARE(graph->set(kMatrixNode, 2, "1,2,0,0.70"), 0);
    QCOMPARE(graph->set(kMatrixNode, 2, "2,5,1,0.85"), 0);
    QCOMPARE(product.link(), 0);
    product.clearSent();
    // The reload must show the processor's values and send nothing.
    dlg->sl_matrixReadData();
    QCOMPARE(cellTexts(), Texts{});
    QCOMPARE(shownCell(dlg->cellAt(0, 0)), QStringLiteral("ON 40"));
    QCOMPARE(shownCell(dlg->cellAt(1, 2)), QStringLiteral("OFF 0"));
    QCOMPARE(shownCell(dlg->cellAt(2, 5)), QStringLiteral("ON 85"));
    // All 8 by 10 cells of QVB540 must match the node.
    for (int r = 0; r < 8; ++r)
        for (int j = 0; j < 10; ++j)
            QCOMPARE(shownCell(dlg->cellAt(r, j)), heldCell(graph, r, j));
    // The next edit starts from the processor's cell: ON again restores 70.
    buttonOf(dlg->cellAt(1, 2))->click();
    QCOMPARE(cellTexts(), Texts{"1,2,1,0.70"});
}

// Reloaded for another kind of source, the grid is the one a window opened
// now would have, its cells writing that source's columns.
void MatrixSettingDlgTest::reloadRebuildsForAnotherSource() {
    // AUX cell (1,3) is stored at 64. The dialog is built for source 3 and reloaded after the
    // global switches to 1.
    QCOMPARE(tdsp_set_matrix(1, 1, 3, 1, 64), 0);
    openWindow();
    product.clearSent();
    g_inputSource = 1;
    dlg->sl_matrixReadData();
    QCOMPARE(cellTexts(), Texts{});
    QCOMPARE(labelAt(grid(), 0, 0), QStringLiteral("AUX: L"));
    QCOMPARE(labelAt(grid(), 1, 0), QStringLiteral("AUX: R"));
    QCOMPARE(labelAt(grid(), 2, 0), QStringLiteral("<none>"));
    QCOMPARE(labelAt(grid(), 3, 2), QStringLiteral("输出通道 1"));
    // Two AUX rows plus the spacer and caption rows fill rows 0 to 3, so nothing may remain beyond
    // them.
    for (int r = 4; r < grid()->rowCount(); ++r)
        for (int c = 0; c < grid()->columnCount(); ++c)
            QVERIFY(!grid()->itemAtPosition(r, c));
    QCOMPARE(dlg->inputType(), 1);
    QCOMPARE(shownCell(dlg->cellAt(1, 3)), QStringLiteral("ON 64"));
    QVERIFY(!dlg->cellAt(2, 0));
    // The old cells go through deferred deletion; flushing it leaves only the 2 by 10 new cells to
    // count.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(dlg->findChildren<MatrixChildCtrlWidget*>().size(), 2 * 10);
    MatrixChildCtrlWidget* c = dlg->cellAt(1, 3);
    QCOMPARE(c->inType(), 1);
    sliderOf(c)->setValue(25);
    QCOMPARE(cellTexts(), Texts{"9,3,1,0.25"});
}

void MatrixSettingDlgTest::escapeCloses() {
    openWindow(true);
    QSpinBox* spin = spinOf(dlg->cellAt(0, 0));
    spin->setFocus();
    // Return, in the spin box or on the dialog, must not close it.
    QTest::keyClick(spin, Qt::Key_Return);
    QTest::keyClick(dlg, Qt::Key_Return);
    QVERIFY(dlg && dlg->isVisible());
    QTest::keyClick(spin, Qt::Key_Escape);
    // Escape closes the dialog; delete-on-close then nulls the QPointer.
    QTRY_VERIFY(dlg.isNull());
}

TARVONDEL_GUI_TEST_MAIN(MatrixSettingDlgTest)
#include "matrixsettingdlg_test.moc"
