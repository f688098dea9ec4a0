// The preset manager against the simulated processor.
#include "dialogs/devscenedlg.h"
#include "dialogs/linkprocessdlg.h"
#include "dialogs/nodevinfodlg.h"
#include "dialogs/renamedlg.h"
#include "gui/gui_test.h"
#include "shell/appdata.h"
#include "tests/dialogs/dialog_rig.h"

namespace {

// The byte form of the name typed into the editor, compared against the simulator's stored
// std::string presets.
const std::string kIdeographs = "\xe5\x9c\xba\xe6\x99\xaf\xe4\xb8\x80";  // 场景一 in UTF-8

// Opens the context menu on a cell; the menu shown, or null.
QMenu* menuAt(DevSceneDlg* dlg, int row, int column) {
    // The request is emitted directly with the cell's centre in viewport coordinates. The dialog
    // keeps one QMenu child whether or not it is open, so only a visible one counts as opened.
    auto* table = dlg->findChild<QTableWidget*>("tableWidget");
    emit table->customContextMenuRequested(table->visualItemRect(table->item(row, column)).center());
    QMenu* menu = dlg->findChild<QMenu*>();
    return menu && menu->isVisible() ? menu : nullptr;
}

// Closes the popup first, then triggers every action whose text matches. If none matches, nothing
// happens.
void trigger(QMenu* menu, const QString& text) {
    menu->close();
    for (QAction* a : menu->actions())
        if (a->text() == text)
            a->trigger();
}

// Answers the name editor with a name, or cancels it for a null name.
tvtest::ModalDriver answerName(const QString& name, bool confirm = true) {
    // selectAll followed by insert replaces any prefilled name, and an empty name leaves the field
    // empty. confirm false clicks cancelBtn instead of sureBtn.
    return tvtest::nextModalOf<RenameDlg>([name, confirm](RenameDlg* editor) {
        auto* edit = editor->findChild<QLineEdit*>("lineEdit");
        edit->selectAll();
        edit->insert(name);
        QTest::mouseClick(editor->findChild<QPushButton*>(confirm ? "sureBtn" : "cancelBtn"), Qt::LeftButton);
    });
}

}  // namespace

// product_ is rebuilt in init for every test, so preset edits never carry over. table_ always
// points at the table of the dialog most recently opened.
class DevSceneDlgTest : public tvtest::GuiTest {
    Q_OBJECT

    std::unique_ptr<tvtest::Product> product_;
    QTableWidget* table_ = nullptr;

    // The mode picks the load form (0) or the save form (1). The caller owns the returned dialog.
    DevSceneDlg* open(int mode) {
        auto* dlg = new DevSceneDlg(mode);
        table_ = dlg->findChild<QTableWidget*>("tableWidget");
        return dlg;
    }

private slots:
    void initTestCase() { tvtest::useShortTimings(); }
    // Both the simulator and g_deviceConnected are set connected, and the dialog reads
    // g_deviceConnected. Slots 0, 1 and 5 get names and slot 3 is current, so row 3 carries the
    // mark.
    void init() {
        product_ = std::make_unique<tvtest::Product>();
        product_->setConnected(true);
        g_deviceConnected = true;
        product_->car().edit([](sim::CarAudioState& s) {
            s.presets[0] = "Club";
            s.presets[1] = kIdeographs;
            s.presets[5] = "Car5";
            s.presetCur = 3;
        });
    }
    // The flag is cleared before the product is destroyed, leaving the next test a clean start.
    void cleanup() {
        g_deviceConnected = false;
        product_.reset();
    }

    // The first column is the slot number plus one, and the current slot gets the suffix. An empty
    // slot shows an empty name, and the current row starts out as the only selection.
    void listsTheSlotsWithTheMark() {
        QScopedPointer<DevSceneDlg> dlg(open(0));
        QCOMPARE(dlg->windowTitle(), QString("加载机器预置场景"));
        QCOMPARE(dlg->objectName(), QString("DevSceneDlgClass"));
        QCOMPARE(dlg->width(), 350);
        QCOMPARE(table_->rowCount(), 16);
        for (int i = 0; i < 16; ++i)
            QCOMPARE(table_->item(i, 0)->text(), i == 3 ? QString("4-当前场景") : QString::number(i + 1));
        QCOMPARE(table_->item(0, 1)->text(), QString("Club"));
        QCOMPARE(table_->item(1, 1)->text(), QString("场景一"));
        QCOMPARE(table_->item(2, 1)->text(), QString());
        QCOMPARE(table_->selectionModel()->selectedRows().size(), 1);
        QCOMPARE(table_->selectionModel()->selectedRows().at(0).row(), 3);
        QStringList actions;
        for (QAction* a : dlg->findChild<QMenu*>()->actions())
            actions << a->text();
        QCOMPARE(actions, (QStringList{"加载", "重命名", "删除"}));
        QScopedPointer<DevSceneDlg> save(open(1));
        QCOMPARE(save->windowTitle(), QString("另存为机器预置场景"));
        actions.clear();
        for (QAction* a : save->findChild<QMenu*>()->actions())
            actions << a->text();
        QCOMPARE(actions, (QStringList{"保存", "重命名", "删除"}));
    }

    // With no device the table is empty, and a context request shows the notice instead of the
    // menu.
    void unconnectedShowsTheNotice() {
        g_deviceConnected = false;
        QScopedPointer<DevSceneDlg> dlg(open(0));
        QCOMPARE(table_->rowCount(), 0);
        QString title, text;
        tvtest::ModalDriver driver = tvtest::nextModalOf<NoDevInfoDlg>([&](NoDevInfoDlg* notice) {
            title = notice->windowTitle();
            text = notice->findChild<QLabel*>("label")->text();
            notice->close();
        });
        emit table_->customContextMenuRequested(QPoint(10, 10));
        QVERIFY(driver.wait());
        QCOMPARE(title, QString("提示"));
        QCOMPARE(text, QString("未连接到设备！"));
        QVERIFY(!dlg->findChild<QMenu*>()->isVisible());
    }

    // The number column opens no menu. Shrinking the table to 3 rows leaves empty viewport space
    // below them, and a request there opens no menu either.
    void noMenuOnNumbersOrBelowTheRows() {
        QScopedPointer<DevSceneDlg> dlg(open(0));
        dlg->show();
        QVERIFY(!menuAt(dlg.data(), 0, 0));
        table_->setRowCount(3);  // leaves room below the rows
        emit table_->customContextMenuRequested(QPoint(10, table_->viewport()->height() - 2));
        QVERIFY(!dlg->findChild<QMenu*>()->isVisible());
        QMenu* menu = menuAt(dlg.data(), 2, 1);
        QVERIFY(menu);  // an empty name cell opens it
        menu->close();
    }

    // The worker relays load requests to the processor and its errors back to the dialog. A load
    // refused with -4 shows AppData::errorText(-4), emits no success, and leaves the mark where it
    // was.
    void loadRefusedShowsTheError() {
        tvtest::WorkerThread worker;
        product_->car().refuse("presetLoad", -4);
        QScopedPointer<DevSceneDlg> dlg(open(0));
        connect(dlg.data(), &DevSceneDlg::si_load_dev_preset, worker.worker, &MsgWorker::sl_load_preset);
        connect(worker.worker, &MsgWorker::si_process_error, dlg.data(), &DevSceneDlg::si_error);
        connect(worker.worker, &MsgWorker::si_process_start, dlg.data(), &DevSceneDlg::si_process_start);
        QSignalSpy loaded(dlg.data(), &DevSceneDlg::si_load_scene_success);
        dlg->show();
        QString title, text;
        tvtest::ModalDriver driver = tvtest::nextModalOf<NoDevInfoDlg>([&](NoDevInfoDlg* box) {
            title = box->windowTitle();
            text = box->findChild<QLabel*>("label")->text();
            box->close();
        });
        QMenu* menu = menuAt(dlg.data(), 0, 1);
        QVERIFY(menu);
        trigger(menu, "加载");
        QVERIFY(driver.wait());
        QCOMPARE(title, QString("错误提示"));
        QCOMPARE(text, AppData::errorText(-4));
        QCOMPARE(loaded.count(), 0);
        QCOMPARE(table_->item(3, 0)->text(), QString("4-当前场景"));
        QCOMPARE(table_->item(0, 0)->text(), QString("1"));
        // An empty slot loads nothing.
        product_->car().clearLog();
        trigger(menuAt(dlg.data(), 2, 1), "加载");
        // The short wait gives any queued load a chance to send before the empty log is checked.
        QTest::qWait(50);
        QVERIFY(product_->car().sets().empty());
    }

    void saveOccupiedAndEmptySlots() {
        QScopedPointer<DevSceneDlg> dlg(open(1));
        dlg->show();
        product_->car().clearLog();
        trigger(menuAt(dlg.data(), 5, 1), "保存");
        // Saving to an occupied slot sends at once, keeps the slot's existing name and opens no
        // editor.
        QCOMPARE(product_->car().sets(), std::vector<std::string>{"prefix=1;presetSave=5&Car5"});
        // The mark follows what the processor reports as current.
        QCOMPARE(table_->item(3, 0)->text(), QString("4-当前场景"));

        // An empty slot asks for the name; cancelled, empty or refused stores nothing.
        product_->car().clearLog();
        {
            tvtest::ModalDriver d = answerName("Abc", false);
            trigger(menuAt(dlg.data(), 2, 1), "保存");
            QVERIFY(d.wait());
        }
        {
            tvtest::ModalDriver d = answerName("");
            trigger(menuAt(dlg.data(), 2, 1), "保存");
            QVERIFY(d.wait());
        }
        product_->car().refuse("presetSave", -4);
        {
            tvtest::ModalDriver d = answerName("Abc");
            trigger(menuAt(dlg.data(), 2, 1), "保存");
            QVERIFY(d.wait());
        }
        QCOMPARE(table_->item(2, 1)->text(), QString());
        QCOMPARE(table_->item(3, 0)->text(), QString("4-当前场景"));
        // Faults are cleared so the next save is accepted.
        product_->car().clearFaults();
        QCOMPARE(product_->car().state().presets[2], std::string());
        // Moving the current slot to 2 in the simulator shows that, after a save, the dialog
        // re-reads the mark from the processor.
        product_->car().edit([](sim::CarAudioState& st) { st.presetCur = 2; });
        {
            tvtest::ModalDriver d = answerName("场景一");
            trigger(menuAt(dlg.data(), 2, 1), "保存");
            QVERIFY(d.wait());
        }
        QCOMPARE(table_->item(2, 1)->text(), QString("场景一"));
        QCOMPARE(product_->car().state().presets[2], kIdeographs);
        QCOMPARE(table_->item(2, 0)->text(), QString("3-当前场景"));
        QCOMPARE(table_->item(3, 0)->text(), QString("4"));
    }

    // A rename updates both the table and the processor, while an empty name sends nothing.
    // Refused rename and delete leave the old name. Deleting the current slot empties its name but
    // keeps its mark and all 16 rows.
    void renameAndDelete() {
        QScopedPointer<DevSceneDlg> dlg(open(0));
        dlg->show();
        {
            tvtest::ModalDriver d = answerName("场景一");
            trigger(menuAt(dlg.data(), 0, 1), "重命名");
            QVERIFY(d.wait());
        }
        QCOMPARE(table_->item(0, 1)->text(), QString("场景一"));
        QCOMPARE(product_->car().state().presets[0], kIdeographs);
        product_->car().clearLog();
        {
            tvtest::ModalDriver d = answerName("");
            trigger(menuAt(dlg.data(), 0, 1), "重命名");
            QVERIFY(d.wait());
        }
        QVERIFY(product_->car().sets().empty());
        product_->car().refuse("presetRename", -4);
        product_->car().refuse("presetDel", -4);
        {
            tvtest::ModalDriver d = answerName("Other");
            trigger(menuAt(dlg.data(), 0, 1), "重命名");
            QVERIFY(d.wait());
        }
        trigger(menuAt(dlg.data(), 0, 1), "删除");
        QCOMPARE(table_->item(0, 1)->text(), QString("场景一"));
        product_->car().clearFaults();
        trigger(menuAt(dlg.data(), 3, 1), "删除");
        QCOMPARE(table_->item(3, 1)->text(), QString());
        QCOMPARE(table_->item(3, 0)->text(), QString("4-当前场景"));
        QCOMPARE(table_->rowCount(), 16);
    }
};

TARVONDEL_GUI_TEST_MAIN(DevSceneDlgTest)
#include "devscenedlg_test.moc"
