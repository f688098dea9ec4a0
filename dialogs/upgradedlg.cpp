/*
 * Reads a firmware container, parses it with tdsp_otaBin_parse into m_otaBin, and lists each valid
 * image as a row whose type cell remembers its image index. Ticking boxes rebuilds m_selection.
 * The upgrade button moves a new UpgradeDlgThread worker to a new thread and sends it the bytes,
 * selection and container by signal. The worker's sendOtaId, sendUpgradeState and sendFinishState
 * then drive the current row and the end of the run. A failed row's state button starts a
 * one-image retry the same way. m_upgrading, set by beginRun and cleared by endRun, gates input,
 * closing and loading.
 */
#include "dialogs/upgradedlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidgetItem>

#include <cstring>

#include "shell/appdata.h"
#include "shell/message_box.h"
#include "ui_upgradedlg.h"

namespace {

// Column positions every row uses; cell widgets and items are looked up by these.
enum Column { kChooseColumn = 0, kTypeColumn, kVersionColumn, kProgressColumn, kStateColumn };

// The image index a row was built from, kept on its type cell.
constexpr int kImageIndexRole = Qt::UserRole + 1;
constexpr int kRowHeight = 30;
constexpr int kTableHeight = 152;

}  // namespace

UpgradeDlg::UpgradeDlg(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::UpgradeDlgClass>()) {
    ui->setupUi(this);
    // Frameless, so the mouse handlers below move the window when it is dragged.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    // The arguments of si_upgrade and si_retryUpgrade cross to the worker's thread by queued
    // connection, which needs these types registered.
    qRegisterMetaType<QVector<int>>("QVector<int>");
    qRegisterMetaType<tOtaBin>("tOtaBin");
    setAttribute(Qt::WA_DeleteOnClose);

    setStyleSheet(QStringLiteral(
        "QDialog#UpgradeDlgClass{background-color:#292c33;border:1px solid gray;border-radius:5px;}"));
    // Lets a plain QWidget paint its stylesheet background.
    ui->widget->setAttribute(Qt::WA_StyledBackground);
    ui->widget->setStyleSheet(QStringLiteral(
        "QWidget#widget{background-color:white;border-top-left-radius:5px;border-top-right-radius:5px;}"
        "QLabel{color:#292c33;font-size:14px;}"));
    ui->icon->setPixmap(QPixmap(QStringLiteral(":/OstrelAudio/resources/icon/adf.png")));

    ui->tips->setText(tr("升级过程中请勿退出！"));
    ui->tips->hide();

    ui->tableWidget->setFocusPolicy(Qt::NoFocus);
    ui->tableWidget->verticalHeader()->hide();
    ui->tableWidget->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ui->tableWidget->verticalHeader()->setDefaultSectionSize(kRowHeight);
    ui->tableWidget->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    showDeviceVersions();

    ui->pushButton_close->setIcon(QIcon(QStringLiteral(":/OstrelAudio/resources/icon/title_close.ico")));
    ui->pushButton_close->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;}"));

    // The dialog filters its own events and those of the buttons and the table, so eventFilter can
    // swallow their input during a run.
    installEventFilter(this);
    ui->upBtn->installEventFilter(this);
    ui->cpBtn->installEventFilter(this);
    ui->pushButton->installEventFilter(this);
    ui->tableWidget->installEventFilter(this);

    ui->tableWidget->setFixedHeight(kTableHeight);
    ui->lineEdit->setReadOnly(true);
    m_upgrading = false;
    // The destructor clears this global only if it still points at this dialog.
    g_upgradeDlg = this;
    // Auto connection: a percentage emitted from another thread arrives queued on the dialog's
    // thread.
    connect(this, &UpgradeDlg::si_progress, this, &UpgradeDlg::sl_update_progress);
}

UpgradeDlg::~UpgradeDlg() {
    UpgradeDlg* self = this;
    // Leaves g_upgradeDlg alone if another dialog has replaced it since.
    g_upgradeDlg.compare_exchange_strong(self, nullptr);
    // Only a parent's destruction gets here during a run: the write cannot be
    // stopped, so its thread is waited for rather than left running.
    for (QPointer<QThread>* thread : {&m_upgradeThread, &m_retryThread}) {
        // A QPointer turns null once endRun's deleteLater has run, so only a live thread is
        // stopped. quit ends the event loop only after the running slot returns, so wait blocks
        // until the current write is done.
        if (!*thread)
            continue;
        (*thread)->quit();
        (*thread)->wait();
        delete thread->data();
    }
}

// Ignored during a run, because reloading would rebuild the rows the run reports into.
void UpgradeDlg::setFirmwarePath(QString path) {
    if (m_upgrading)
        return;
    ui->lineEdit->setText(path);
    loadFirmwareFile(path);
}

// m_curRow -1 makes the cellWidget lookups in the progress and state slots return null, so they do
// nothing until a row is chosen again.
void UpgradeDlg::clearFirmware() {
    ui->tableWidget->clearContents();
    ui->tableWidget->setRowCount(0);
    m_fileData.clear();
    std::memset(&m_otaBin, 0, sizeof m_otaBin);
    m_selection.clear();
    m_curRow = -1;
}

void UpgradeDlg::loadFirmwareFile(QString path) {
    if (m_upgrading)
        return;
    // Only a regular file read whole counts; anything else leaves nothing armed.
    QFileInfo info(path);
    // Stays empty for a missing path, a directory, an empty file, an open failure or a short read.
    // Each of these clears the table.
    QByteArray bytes;
    if (!info.isFile()) {
        qDebug() << "not a firmware file:" << path;
    } else if (info.size() <= 0) {
        qDebug() << "file size is 0";
    } else {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
        // Compares the bytes read with the size on disk, so a partial read counts as a failure.
        if (bytes.size() != info.size()) {
            qDebug() << "firmware file not readable:" << path;
            bytes.clear();
        }
    }
    if (bytes.isEmpty()) {
        clearFirmware();
        return;
    }

    // Everything is cleared before parsing, so a failed parse leaves no rows and no bytes.
    // m_fileData holds the bytes the container's offsets point into, and each run is sent these
    // bytes.
    clearFirmware();
    m_fileData = bytes;
    int count = tdsp_otaBin_parse(reinterpret_cast<const uint8_t*>(m_fileData.constData()),
                                  static_cast<unsigned>(m_fileData.size()), &m_otaBin);
    if (count < 0) {
        qDebug() << "tdsp bin parse failed\n";
        clearFirmware();
        return;
    }

    // Every image but the DSP ones from the top in container order; the DSP
    // images fill the bottom rows, so they are written last.
    QVector<int> images;
    int dspCount = 0;
    // Bounded by TDSP_OTA_MAX_IMAGES as well as count, so items is never indexed past its
    // capacity.
    for (int i = 0; i < static_cast<int>(m_otaBin.count) && i < TDSP_OTA_MAX_IMAGES; ++i) {
        if (m_otaBin.items[i].valid != 1)
            continue;
        images.append(i);
        if (m_otaBin.items[i].type == 0)
            ++dspCount;
    }
    ui->tableWidget->setRowCount(images.size());
    int nextTop = 0;
    // Example: 5 valid images, 2 of them type 0, take rows 0..2 for the others in container order
    // and rows 3 and 4 for the DSP images.
    int nextDsp = images.size() - dspCount;
    for (int index : images) {
        const tOtaBinItem& item = m_otaBin.items[index];
        int row = item.type == 0 ? nextDsp++ : nextTop++;
        // High byte, dot, low byte: version 0x0103 shows as "1.3".
        QString version = QStringLiteral("%1.%2").arg(item.version >> 8).arg(item.version & 0xFF);
        addImageRow(AppData::otaTargetName(item.type), version, row);
        // After the reordering, row and image index differ, so every conversion goes through
        // imageIndexOfRow and rowOfImage.
        ui->tableWidget->item(row, kTypeColumn)->setData(kImageIndexRole, index);
    }
    // The new rows start unticked.
    m_selection.clear();
}

// The checkbox sits centred inside a container widget, which is why sl_checked finds it with
// findChild. The state button starts disabled and keeps its row in the "row" property for
// sl_retry.
void UpgradeDlg::addImageRow(QString typeName, QString version, int row) {
    auto* cell = new QWidget;
    auto* layout = new QHBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* box = new QCheckBox;
    layout->addWidget(box, 0, Qt::AlignCenter);
    // Each toggle rebuilds the whole selection.
    connect(box, &QCheckBox::toggled, this, &UpgradeDlg::sl_checked);
    ui->tableWidget->setCellWidget(row, kChooseColumn, cell);

    auto* type = new QTableWidgetItem(typeName);
    type->setTextAlignment(Qt::AlignCenter);
    ui->tableWidget->setItem(row, kTypeColumn, type);
    auto* versionItem = new QTableWidgetItem(version);
    versionItem->setTextAlignment(Qt::AlignCenter);
    ui->tableWidget->setItem(row, kVersionColumn, versionItem);

    auto* bar = new QProgressBar;
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    ui->tableWidget->setCellWidget(row, kProgressColumn, bar);

    auto* state = new QPushButton;
    state->setFlat(true);
    state->setStyleSheet(QStringLiteral("QPushButton{border:none;}"));
    state->setEnabled(false);
    state->setProperty("row", row);
    connect(state, &QPushButton::clicked, this, &UpgradeDlg::sl_retry);
    ui->tableWidget->setCellWidget(row, kStateColumn, state);
}

void UpgradeDlg::showDeviceVersions() {
    char text[TDSP_MCU_VERSION_SIZE];
    // The zeroed buffer and the forced last NUL keep the text terminated even if the call fills or
    // leaves it.
    std::memset(text, 0, sizeof text);
    int rc = tdsp_dev_get_mcu_version(text);
    text[sizeof text - 1] = '\0';
    auto addLine = [this](const QString& line) {
        auto* label = new QLabel(line);
        // Plain text, so the device's text is never read as rich text.
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        ui->msgLayout->addWidget(label);
        return label;
    };
    if (rc < 0) {
        addLine(tr("获取设备版本信息失败"))->setStyleSheet(QStringLiteral("color:red;"));
        return;
    }
    // Each newline-separated line gets its own centred label.
    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    for (const QString& line : lines)
        addLine(line);
}

int UpgradeDlg::imageIndexOfRow(int row) const {
    QTableWidgetItem* item = ui->tableWidget->item(row, kTypeColumn);
    if (!item)
        return -1;
    bool ok = false;
    int index = item->data(kImageIndexRole).toInt(&ok);
    // -1 for a row with no type item, no integer index or an index beyond the parsed count.
    if (!ok || index < 0 || index >= static_cast<int>(m_otaBin.count))
        return -1;
    return index;
}

int UpgradeDlg::rowOfImage(int index) const {
    for (int row = 0; row < ui->tableWidget->rowCount(); ++row) {
        // A negative index would match any row whose lookup fails (-1 == -1), so the index >= 0
        // test is needed.
        if (imageIndexOfRow(row) == index && index >= 0)
            return row;
    }
    return -1;
}

void UpgradeDlg::resetRow(int row) {
    auto* bar = qobject_cast<QProgressBar*>(ui->tableWidget->cellWidget(row, kProgressColumn));
    auto* state = qobject_cast<QPushButton*>(ui->tableWidget->cellWidget(row, kStateColumn));
    if (bar) {
        // Puts the bar back to 0 with its text hidden and empties the state button, so nothing
        // from an earlier result remains.
        bar->setValue(0);
        bar->setTextVisible(false);
    }
    if (state) {
        state->setText(QString());
        state->setEnabled(false);
    }
}

void UpgradeDlg::markRowUpgrading(int row) {
    auto* bar = qobject_cast<QProgressBar*>(ui->tableWidget->cellWidget(row, kProgressColumn));
    auto* state = qobject_cast<QPushButton*>(ui->tableWidget->cellWidget(row, kStateColumn));
    if (bar) {
        bar->setValue(0);
        bar->setTextVisible(true);
    }
    if (state) {
        state->setText(tr("正在升级"));
        // Disabled so a retry cannot be started on the row being written.
        state->setEnabled(false);
    }
}

void UpgradeDlg::on_pushButton_clicked() {
    if (m_upgrading)
        return;
    QString path =
        FileDialog::getOpenFileName(this, tr("选择固件文件"), ui->lineEdit->text(), QStringLiteral("*bin"));
    // An empty result leaves the path, the rows and the selection as they were.
    if (path.isEmpty())
        return;
    ui->lineEdit->setText(path);
    // Unlike setFirmwarePath, a chosen file is announced with si_newPath before it is loaded.
    emit si_newPath(path);
    loadFirmwareFile(path);
}

void UpgradeDlg::beginRun() {
    ui->cancerBtn->hide();
    ui->pushButton_close->hide();
    ui->upgradeBtn->hide();
    ui->tips->show();
    // From here on, the loaders, the filters, close and done refuse.
    m_upgrading = true;
}

void UpgradeDlg::endRun(QPointer<QThread>& thread) {
    // Reached through sendFinishState, which the worker emits at the end of its run slot; wait
    // covers the moment until that slot returns. After deleteLater the QPointer turns null, which
    // the destructor and the test getters rely on.
    if (thread) {
        thread->quit();
        thread->wait();
        thread->deleteLater();
    }
    m_upgrading = false;
    ui->cancerBtn->show();
    ui->pushButton_close->show();
    ui->upgradeBtn->show();
    ui->tips->hide();
}

void UpgradeDlg::on_upgradeBtn_clicked() {
    if (m_upgrading)
        return;
    auto* worker = new UpgradeDlgThread;
    auto* thread = new QThread;
    m_upgradeThread = thread;
    m_upgradeWorker = worker;
    worker->moveToThread(thread);
    // The worker lives on the new thread, so si_upgrade runs it there queued. The worker of a
    // finished run is deleted, which drops its connections.
    connect(this, &UpgradeDlg::si_upgrade, worker, &UpgradeDlgThread::run);
    connect(worker, &UpgradeDlgThread::sendOtaId, this, &UpgradeDlg::sl_updateUI);
    connect(worker, &UpgradeDlgThread::sendUpgradeState, this, &UpgradeDlg::update_upgradeState);
    connect(worker, &UpgradeDlgThread::sendFinishState, this, &UpgradeDlg::upgradefinished);
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    // Written before the thread starts; the worker reads it once when its run begins.
    g_upgradeEraseFlag = ui->cpBtn->isChecked() ? 1 : 0;
    beginRun();
    thread->start(QThread::InheritPriority);
    // With nothing ticked, the worker emits only sendFinishState, so the run ends at once.
    emit si_upgrade(m_fileData, m_selection, m_otaBin);
}

void UpgradeDlg::sl_updateUI(int _cur_index) {
    // An index that names no row must not touch another row's cells.
    m_curRow = rowOfImage(_cur_index);
    // The worker's queued signals arrive in order, so the state that follows this index lands on
    // the row chosen here.
    if (m_curRow < 0)
        return;
    resetRow(m_curRow);
    markRowUpgrading(m_curRow);
}

void UpgradeDlg::sl_update_progress(int percent) {
    if (!m_upgrading)
        return;
    // The lookup misses when there is no current row, and the value is then dropped.
    auto* bar = qobject_cast<QProgressBar*>(ui->tableWidget->cellWidget(m_curRow, kProgressColumn));
    if (!bar)
        return;
    bar->setValue(percent);
    bar->setTextVisible(true);
    // Handles pending events so the bar repaints before the next percentage arrives.
    QCoreApplication::processEvents();
}

void UpgradeDlg::update_upgradeState(int ret) {
    auto* state = qobject_cast<QPushButton*>(ui->tableWidget->cellWidget(m_curRow, kStateColumn));
    if (!state)
        return;
    // 0 means success. Any other result, including -6 from writeOtaImage, turns the button into an
    // enabled retry.
    if (ret == 0) {
        state->setText(tr("成功"));
        state->setEnabled(false);
    } else {
        state->setText(tr("重试"));
        state->setEnabled(true);
    }
}

void UpgradeDlg::upgradefinished() {
    endRun(m_upgradeThread);
}

void UpgradeDlg::retryupgradefinished() {
    endRun(m_retryThread);
}

void UpgradeDlg::sl_retry() {
    if (m_upgrading)
        return;
    // Only a row's state button is connected here, and it carries the row it was built for.
    auto* button = qobject_cast<QPushButton*>(sender());
    if (!button)
        return;
    int row = button->property("row").toInt();
    // A row whose image index no longer checks out starts nothing.
    int index = imageIndexOfRow(row);
    if (index < 0)
        return;
    beginRun();
    auto* worker = new RetryUpgradeThread;
    auto* thread = new QThread;
    m_retryThread = thread;
    m_retryWorker = worker;
    worker->moveToThread(thread);
    connect(this, &UpgradeDlg::si_retryUpgrade, worker, &RetryUpgradeThread::run);
    connect(worker, &RetryUpgradeThread::sendUpgradeState, this, &UpgradeDlg::update_upgradeState);
    connect(worker, &RetryUpgradeThread::sendFinishState, this, &UpgradeDlg::retryupgradefinished);
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    // The retry worker emits no sendOtaId, so the row is chosen and marked here before the thread
    // starts.
    m_curRow = row;
    resetRow(row);
    markRowUpgrading(row);
    g_upgradeEraseFlag = ui->cpBtn->isChecked() ? 1 : 0;
    thread->start(QThread::InheritPriority);
    emit si_retryUpgrade(m_fileData, index, m_otaBin);
}

void UpgradeDlg::sl_checked(bool checked) {
    if (m_upgrading) {
        // During a run the toggle is undone, with the box's signals blocked so the undo does not
        // come back here, and the selection keeps the value the run was sent.
        if (auto* box = qobject_cast<QCheckBox*>(sender())) {
            QSignalBlocker block(box);
            box->setChecked(!checked);
        }
        return;
    }
    m_selection.clear();
    // Scans in row order, not ticking order. Ticking row 4 and then row 0 gives row 0's image
    // first, and the DSP images in the bottom rows always come last.
    for (int row = 0; row < ui->tableWidget->rowCount(); ++row) {
        QWidget* cell = ui->tableWidget->cellWidget(row, kChooseColumn);
        auto* box = cell ? cell->findChild<QCheckBox*>() : nullptr;
        if (!box || !box->isChecked())
            continue;
        int index = imageIndexOfRow(row);
        if (index >= 0)
            m_selection.append(index);
    }
}

void UpgradeDlg::on_cancerBtn_clicked() {
    close();
}

void UpgradeDlg::on_pushButton_close_clicked() {
    close();
}

bool UpgradeDlg::eventFilter(QObject* watched, QEvent* event) {
    if (m_upgrading) {
        // Returning true stops delivery of these events to the watched object, whichever widget
        // installed the filter.
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::FocusOut:
        case QEvent::Wheel:
        case QEvent::ApplicationDeactivate:
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void UpgradeDlg::keyPressEvent(QKeyEvent* event) {
    if (m_upgrading)
        return;
    // Escape reaches QDialog, which rejects and closes; other keys are accepted and dropped.
    if (event->key() == Qt::Key_Escape) {
        QDialog::keyPressEvent(event);
        return;
    }
    // Enter must not press a default button.
    event->accept();
}

void UpgradeDlg::mousePressEvent(QMouseEvent* event) {
    if (m_upgrading)
        return;
    // Records where the drag starts, in screen coordinates, together with the window's position at
    // that moment.
    m_pressPoint = event->globalPos();
    m_windowPos = pos();
}

void UpgradeDlg::mouseMoveEvent(QMouseEvent* event) {
    if (m_upgrading)
        return;
    // Moves by the pointer's travel since the press. Pressing at (500,300) with the window at
    // (100,100) and moving to (520,310) puts it at (120,110).
    if (event->buttons() & Qt::LeftButton)
        move(m_windowPos + (event->globalPos() - m_pressPoint));
}

void UpgradeDlg::mouseReleaseEvent(QMouseEvent* event) {
    Q_UNUSED(event);
}

void UpgradeDlg::closeEvent(QCloseEvent* event) {
    if (m_upgrading) {
        // Ignored during a run, because WA_DeleteOnClose would otherwise delete the dialog
        // mid-run.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void UpgradeDlg::done(int result) {
    if (m_upgrading)
        return;
    QDialog::done(result);
}
