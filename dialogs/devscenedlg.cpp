/*
 * Lists the processor's presets by number and name, and acts on a name cell through a right-click
 * menu. A load goes through a worker: sl_load opens a LinkProcessDlg and asks for the load with
 * si_load_dev_preset. It then waits in that dialog until onLoadFinished closes it. Save, rename
 * and delete call the processor directly. menuCell_ holds the cell last right-clicked, and
 * currentCell_ holds the number cell carrying the 当前场景 mark, which updateCurrentPreset moves.
 */
#include "devscenedlg.h"

#include <QCursor>
#include <QHeaderView>
#include <QMenu>
#include <QTableWidgetItem>

#include "dialogs/linkprocessdlg.h"
#include "dialogs/nodevinfodlg.h"
#include "dialogs/renamedlg.h"
#include "shell/appdata.h"
#include "sonarith/product/car_audio/tdsp_preset.h"
#include "sonarith/product/car_audio/tdsp_product.h"
#include "ui_devscenedlg.h"

namespace {

constexpr int kNameSlots = 32;
constexpr int kNameBytes = 100;

}  // namespace

DevSceneDlg::DevSceneDlg(int mode, QWidget* parent) : QDialog(parent), ui(new Ui::DevSceneDlgClass) {
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::WindowCloseButtonHint);
    QTableWidget* table = ui->tableWidget;
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->verticalHeader()->hide();
    table->setFocusPolicy(Qt::NoFocus);
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table, &QTableWidget::customContextMenuRequested, this, &DevSceneDlg::sl_right_click_menu_show);
    menuCell_ = nullptr;
    currentCell_ = nullptr;
    initMenu(mode);
    loadPresetList();
    setFixedWidth(350);
}

DevSceneDlg::~DevSceneDlg() = default;

void DevSceneDlg::initMenu(int mode) {
    menu_ = new QMenu(this);
    if (mode == 0) {
        connect(menu_->addAction(tr("加载")), &QAction::triggered, this, &DevSceneDlg::sl_load);
        setWindowTitle(tr("加载机器预置场景"));
    } else {
        connect(menu_->addAction(tr("保存")), &QAction::triggered, this, &DevSceneDlg::sl_save);
        setWindowTitle(tr("另存为机器预置场景"));
    }
    connect(menu_->addAction(tr("重命名")), &QAction::triggered, this, &DevSceneDlg::sl_rename);
    connect(menu_->addAction(tr("删除")), &QAction::triggered, this, &DevSceneDlg::sl_delete);
}

// Every name slot starts as an empty string, so an entry the call does not fill shows as an empty
// name. Rows are capped at 32, and a negative count gives no rows.
void DevSceneDlg::loadPresetList() {
    if (!g_deviceConnected)
        return;
    char buffers[kNameSlots][kNameBytes];
    char* names[kNameSlots];
    for (int i = 0; i < kNameSlots; ++i) {
        buffers[i][0] = '\0';
        names[i] = buffers[i];
    }
    const int count = tdsp_dev_get_preset_list(names);
    QTableWidget* table = ui->tableWidget;
    for (int i = 0; i < count && i < kNameSlots; ++i) {
        table->insertRow(i);
        table->setItem(i, 0, new QTableWidgetItem(QString::number(i + 1)));
        table->setItem(i, 1, new QTableWidgetItem(QString::fromUtf8(names[i])));
    }
    markCurrentPreset();
    if (currentCell_)
        table->selectRow(currentCell_->row());
}

// Marks the number cell of the processor's current preset; no mark when the
// query fails or names a row that is not there.
void DevSceneDlg::markCurrentPreset() {
    const int current = tdsp_dev_get_current_preset();
    // current is a zero-based row, so a value of 1 marks row 1 as "2-当前场景".
    QTableWidgetItem* cell = current >= 0 ? ui->tableWidget->item(current, 0) : nullptr;
    currentCell_ = cell;
    if (cell)
        cell->setText(QStringLiteral("%1-%2").arg(current + 1).arg(tr("当前场景")));
}

// The old cell gets its plain number back before the new cell is marked, so at most one row
// carries the mark.
void DevSceneDlg::updateCurrentPreset() {
    if (currentCell_)
        currentCell_->setText(QString::number(currentCell_->row() + 1));
    markCurrentPreset();
}

void DevSceneDlg::sl_right_click_menu_show(QPoint pos) {
    if (!g_deviceConnected) {
        auto* notice = new NoDevInfoDlg;
        notice->setTitle(tr("提示"));
        notice->setText(tr("未连接到设备！"));
        notice->exec();
        return;
    }
    QTableWidgetItem* cell = ui->tableWidget->itemAt(pos);
    // A click on the number column or on empty space does nothing, and menuCell_ keeps its earlier
    // cell.
    if (!cell || cell->column() == 0)
        return;
    menuCell_ = cell;
    menu_->popup(QCursor::pos());
}

void DevSceneDlg::sl_load() {
    // An empty name marks an empty slot, which cannot be loaded. While the earlier progress dialog
    // is still alive, another load is refused.
    if (!menuCell_ || menuCell_->text().isEmpty() || loadDlg_)
        return;
    auto* dlg = new LinkProcessDlg;
    loadDlg_ = dlg;
    // Connected before the worker is asked, so that no answer can miss it.
    connect(this, &DevSceneDlg::si_error, dlg, &LinkProcessDlg::sl_error);
    connect(this, &DevSceneDlg::si_process_start, dlg, &LinkProcessDlg::sl_query_start);
    connect(dlg, &LinkProcessDlg::si_load_preset_ret, this, &DevSceneDlg::onLoadFinished);
    dlg->start(0);
    emit si_load_dev_preset(menuCell_->row());
    // loadDlg_ is a QPointer, so if onLoadFinished already ran and cleared it, exec is skipped.
    if (loadDlg_)
        loadDlg_->exec();
}

// The progress dialog is only closed here (it deletes itself once its
// signal has returned); the error box follows it.
void DevSceneDlg::onLoadFinished(int ret) {
    if (loadDlg_) {
        loadDlg_->close();
        loadDlg_ = nullptr;
    }
    if (ret == TDSP_PROCESS_DONE) {
        updateCurrentPreset();
        emit si_load_scene_success(true);
        return;
    }
    auto* box = new NoDevInfoDlg;
    box->setTitle(tr("错误提示"));
    box->setText(AppData::errorText(ret));
    box->exec();
}

void DevSceneDlg::sl_save() {
    if (!menuCell_)
        return;
    const int row = menuCell_->row();
    // A named slot is overwritten under its existing name without asking. An empty slot asks for a
    // name first.
    if (!menuCell_->text().isEmpty()) {
        if (tdsp_dev_preset_save(row, menuCell_->text().toUtf8().constData()) == 0)
            updateCurrentPreset();
        return;
    }
    auto* editor = new RenameDlg;
    editor->setWindowTitle(tr("保存"));
    QTableWidgetItem* cell = menuCell_;
    // The cell and row are captured as they were when the menu opened. The name reaches the table
    // only after the processor accepts the save.
    connect(editor, &RenameDlg::si_eidtFinished, this, [this, cell, row](const QString& scene_name) {
        // An empty name would make the preset look like an empty slot.
        if (scene_name.isEmpty())
            return;
        if (tdsp_dev_preset_save(row, scene_name.toUtf8().constData()) != 0)
            return;
        cell->setText(scene_name);
        updateCurrentPreset();
    });
    editor->exec();
}

void DevSceneDlg::sl_rename() {
    if (!menuCell_)
        return;
    const int row = menuCell_->row();
    QTableWidgetItem* cell = menuCell_;
    auto* editor = new RenameDlg;
    editor->setWindowTitle(tr("重命名"));
    editor->setSceneName(cell->text());
    connect(editor, &RenameDlg::si_eidtFinished, this, [cell, row](const QString& scene_name) {
        if (scene_name.isEmpty())
            return;
        if (tdsp_dev_preset_rename(row, scene_name.toUtf8().constData()) == 0)
            cell->setText(scene_name);
    });
    editor->exec();
}

void DevSceneDlg::sl_delete() {
    if (!menuCell_)
        return;
    // A successful delete clears the name, so the row reads as an empty slot and sl_load refuses
    // it.
    if (tdsp_dev_preset_del(menuCell_->row()) == 0)
        menuCell_->setText(QString());
}
