#include "linkprocessdlg.h"

#include <QDebug>
#include <QTimer>

#include "shell/timings.h"
#include "sonarith/product/car_audio/tdsp_product.h"
#include "ui_linkprocessdlg.h"

namespace {

// Shared by every link dialog of the run: a new link's first poll that reads
// the percentage the previous one ended on already counts as a repeat.
int g_lastLinkPercent = 0;
int g_linkStallCount = 0;
constexpr int kStallPolls = 10;

LinkProcessDlg::ProgressReader& progressReader() {
    static LinkProcessDlg::ProgressReader reader;
    return reader;
}

}  // namespace

LinkProcessDlg::LinkProcessDlg(QWidget* parent) : QDialog(parent), ui(new Ui::LinkProcessDlgClass) {
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_DeleteOnClose);
    timer_ = new QTimer(this);
    timer_->setInterval(timings::progressPollMs);
}

LinkProcessDlg::~LinkProcessDlg() {
    dropUnfinishedLink();
}

void LinkProcessDlg::setProgressReader(ProgressReader reader) {
    progressReader() = std::move(reader);
}

int LinkProcessDlg::lastLinkPercent() {
    return g_lastLinkPercent;
}

int LinkProcessDlg::linkStallCount() {
    return g_linkStallCount;
}

void LinkProcessDlg::resetLinkState() {
    g_lastLinkPercent = 0;
    g_linkStallCount = 0;
}

void LinkProcessDlg::start(int type) {
    type_ = type;
    switch (type) {
    case 0:
        ui->label->setText(tr("正在加载设备场景"));
        connect(timer_, &QTimer::timeout, this, &LinkProcessDlg::sl_load_preset_process);
        break;
    case 1:
        ui->label->setText(tr("正在加载电脑场景文件"));
        connect(timer_, &QTimer::timeout, this, &LinkProcessDlg::sl_load_clientScene_process);
        break;
    case 2:
        ui->label->setText(tr("正在保存当前场景到电脑"));
        connect(timer_, &QTimer::timeout, this, &LinkProcessDlg::sl_save_clientScene_process);
        break;
    case 3:
        ui->label->setText(tr("正在向设备写入场景数据"));
        connect(timer_, &QTimer::timeout, this, &LinkProcessDlg::sl_load_wholeScene_process);
        break;
    case 4:
        ui->label->setText(tr("正在保存整机场景"));
        connect(timer_, &QTimer::timeout, this, &LinkProcessDlg::sl_save_wholeScene_process);
        break;
    case 5:
        connect(timer_, &QTimer::timeout, this, &LinkProcessDlg::sl_update_link_process);
        break;
    case 6:
        ui->label->setText(tr("正在恢复出厂设置"));
        connect(timer_, &QTimer::timeout, this, &LinkProcessDlg::sl_factory_reset_process);
        break;
    default:
        break;
    }
    // The bar moves from the start; the end waits for the worker's announcement.
    if ((type == 0 || type == 6) && !timer_->isActive())
        timer_->start();
}

void LinkProcessDlg::sl_query_start() {
    if (finished_)
        return;
    announced_ = true;
    // Restarted, so that the first poll that may end the dialog comes one
    // interval after the worker began.
    timer_->start();
}

void LinkProcessDlg::sl_error(int error) {
    if (finished_)
        return;
    // The worker announces a link before it starts it, and runs one thing at
    // a time: an error before the announcement is that of an operation still
    // running there (a link given up on, a scene save), not of this link.
    if (type_ == 5) {
        if (!announced_)
            return;
        g_linkStallCount = 0;
    }
    finish(error);
}

void LinkProcessDlg::keyPressEvent(QKeyEvent* event) {
    Q_UNUSED(event);
}

void LinkProcessDlg::closeEvent(QCloseEvent* event) {
    dropUnfinishedLink();
    QDialog::closeEvent(event);
}

// A link dialog closed or deleted from outside before its result (the cable
// pulled, the attempt ended, the program quitting) ends like its error path:
// it polls no more, and its stalled polls must not count against the next
// link. The last percentage stays shared.
void LinkProcessDlg::dropUnfinishedLink() {
    if (type_ != 5 || finished_)
        return;
    timer_->stop();
    finished_ = true;
    g_linkStallCount = 0;
}

// Stops polling and emits the type's result. Nothing may touch the dialog
// after the emission: the receiver closes it.
void LinkProcessDlg::finish(int code) {
    timer_->stop();
    finished_ = true;
    switch (type_) {
    case 0:
        emit si_load_preset_ret(code);
        break;
    case 1:
        emit si_load_clinetScene_ret(code);
        break;
    case 2:
        emit si_save_clineScene_ret(code);
        break;
    case 3:
        emit si_load_wholeScene_ret(code);
        break;
    case 4:
        emit si_save_WholeScene_ret(code);
        break;
    case 5:
        emit si_tdsp_dev_link_ret(code);
        break;
    case 6:
        emit si_factory_reset_ret(code);
        break;
    default:
        break;
    }
}

// Reads the progress; returns the phase.
int LinkProcessDlg::poll(int* percent) {
    int phase = 0;
    *percent = 0;
    if (progressReader())
        progressReader()(&phase, percent);
    else
        tdsp_dev_get_process(&phase, percent);
    qDebug() << "process" << *percent;
    return phase;
}

void LinkProcessDlg::pollPlain() {
    if (finished_)
        return;
    int percent = 0;
    poll(&percent);
    // A 100 before the announcement is the previous operation's: not shown.
    if (percent == TDSP_PROCESS_DONE && !announced_)
        return;
    ui->progressBar->setValue(percent);
    if (percent == TDSP_PROCESS_DONE)
        finish(TDSP_PROCESS_DONE);
}

void LinkProcessDlg::pollSceneLoad() {
    if (finished_)
        return;
    int percent = 0;
    const int phase = poll(&percent);
    ui->progressBar->setValue(percent);
    if (phase == 1)
        ui->label->setText(tr("正在从设备读取场景数据"));
    if (percent == TDSP_PROCESS_DONE && phase == 1 && announced_)
        finish(TDSP_PROCESS_DONE);
}

void LinkProcessDlg::sl_update_link_process() {
    if (finished_)
        return;
    int percent = 0;
    poll(&percent);
    if (percent == g_lastLinkPercent)
        ++g_linkStallCount;
    ui->progressBar->setValue(percent);
    if (ui->progressBar->value() != g_lastLinkPercent) {
        g_lastLinkPercent = percent;
        g_linkStallCount = 0;
    } else if (g_linkStallCount >= kStallPolls) {
        g_linkStallCount = 0;
        finish(-10);
        return;
    }
    if (percent == TDSP_PROCESS_DONE && announced_) {
        g_linkStallCount = 0;
        finish(TDSP_PROCESS_DONE);
    }
}

void LinkProcessDlg::sl_load_preset_process() {
    pollPlain();
}

void LinkProcessDlg::sl_load_clientScene_process() {
    pollSceneLoad();
}

void LinkProcessDlg::sl_save_clientScene_process() {
    pollPlain();
}

void LinkProcessDlg::sl_load_wholeScene_process() {
    pollSceneLoad();
}

void LinkProcessDlg::sl_save_wholeScene_process() {
    pollPlain();
}

void LinkProcessDlg::sl_factory_reset_process() {
    pollPlain();
}
