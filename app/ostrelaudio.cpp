/*
 * Implements the main tuning window. The constructor opens the product API with a send callback
 * that turns its frames into HID writes, then builds the menus, channel strips and threads and
 * wires hot-plug detection. Linking is tracked in linkState (0 after a failure or an end, 1 while
 * a link runs, 2 once it is done) and in linkAttempt, the reader's open generation, so late
 * results of an ended attempt are dropped. Long device work goes to a MsgWorker on its own thread
 * through queued signals, and reader read errors count as removals. The destructor tears down in a
 * fixed order: callbacks, worker, reader, handle, then the API.
 */
#include "app/ostrelaudio.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDebug>
#include <QListView>
#include <QMenu>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QShowEvent>
#include <QThread>
#include <QTimer>
#include <QTranslator>

#include "app/customlistview.h"
#include "dialogs/jmscreendlg.h"
#include "dialogs/linkprocessdlg.h"
#include "dialogs/nodevinfodlg.h"
#include "shell/appdata.h"
#include "shell/device_watcher.h"
#include "shell/hid_link.h"
#include "shell/msg_worker.h"
#include "shell/timings.h"
#include "sonarith/product/car_audio/tdsp_extra.h"
#include "sonarith/product/car_audio/tdsp_output.h"
#include "sonarith/product/car_audio/tdsp_product.h"
#include "sonarith/product/car_audio/tdsp_speaker.h"
#include "sonarith/product/car_audio/tdsp_sys.h"
#include "widgets/carhornwidget.h"
#include "widgets/channelframe.h"
#include "widgets/channellab.h"
#include "widgets/customeqplot.h"
#include "widgets/eqctrlwidget.h"
#include "widgets/xoverlab.h"

namespace {

// The window the two callbacks reach. The reader, worker and heartbeat threads
// call them; the destructor clears the pointer before it stops those threads.
QMutex g_callbackMutex;
// When this is null both callbacks do nothing; the send callback then returns -2 to the API.
OstrelAudio* g_callbackWindow = nullptr;

// The link button shows kUnlinkedStyle while unlinked and while linking, and kLinkedStyle only
// after a link completes.
const char* const kUnlinkedStyle = "background-color:#6a2a32;";
const char* const kLinkedStyle = "background-color:#292c33;";

// Pads the role lists to the strip count: a closed product API gives none.
void padRoles(QList<int>& positions, QList<int>& kinds, int count) {
    while (positions.size() < count)
        positions.append(0);
    while (kinds.size() < count)
        kinds.append(0);
}

}  // namespace

// The frame is written on the calling thread (si_dev_write reaches the
// worker's sl_Hid_write directly): a command waits for its reply holding the
// product API's command lock, so a frame queued to a worker that itself waits
// for that lock inside a long operation would go out only after the timeout.
int devSendCallback(void* user, const uint8_t* frame, int length) {
    Q_UNUSED(user);
    // The lock is held through the emit, so the destructor cannot clear the window mid-send.
    // Because the connection is direct, the HID write itself runs under this lock. The full length
    // is returned as sent, since sl_Hid_write reports nothing back.
    QMutexLocker lock(&g_callbackMutex);
    if (!g_callbackWindow)
        return -2;
    emit g_callbackWindow->si_dev_write(QByteArray(reinterpret_cast<const char*>(frame), length));
    return length;
}

void devReportCallback(int code, void* data) {
    Q_UNUSED(data);
    QMutexLocker lock(&g_callbackMutex);
    if (!g_callbackWindow)
        return;
    // Other report codes are ignored. Both signals are connected to this window's own slots, so
    // when a reader or worker thread emits them, the slots run queued on the GUI thread.
    if (code == TDSP_REPORT_INPUT_SOURCE)
        emit g_callbackWindow->si_sourceReport();
    else if (code == TDSP_REPORT_MAIN_VOLUME)
        emit g_callbackWindow->si_mainvolReport();
}

OstrelAudio::OstrelAudio(QWidget* parent) : QWidget(parent), ui(new OstrelAudioForm) {
    {
        QMutexLocker lock(&g_callbackMutex);
        // The window is registered before tdsp_open, because the transport given to the API calls
        // devSendCallback.
        g_callbackWindow = this;
    }
    // The name is converted to Latin-1 bytes, and model stays alive across the tdsp_open call that
    // reads them.
    const QByteArray model = AppData::modelName().toLatin1();
    tRuntimeCfg transport{};
    transport.write = devSendCallback;
    transport.user = this;
    transport.timeout_ms = timings::replyTimeoutMs;
    // A model without built-in graph leaves the API closed; the window still comes up.
    tdsp_open(model.constData(), 3, &transport);
    tdsp_set_devReport_callback(devReportCallback);

    ui->setupUi(this);
    translator = new QTranslator(qApp);
    mixSourceIndex = ui->matrixSourceCom->currentIndex();
    ui->channelWidget->showChannelSpeaker(g_currentChannel);

    // The window and the six listed children send their events through this window's eventFilter.
    installEventFilter(this);
    for (QObject* o : {static_cast<QObject*>(ui->titleLab), static_cast<QObject*>(ui->typeLab),
                       static_cast<QObject*>(ui->logoLab), static_cast<QObject*>(ui->hFreqSpin),
                       static_cast<QObject*>(ui->lFreqSpin), static_cast<QObject*>(ui->PhaseValue)})
        o->installEventFilter(this);
    ui->widget->setFixedWidth(115);
    ui->soundeffectBtn->hide();

    refreshSpeakerPhase();
    // Resizes the delay groups to ten zeros for every model.
    g_delayGroups.fill(0, 10);
    // initMenus must run before initConnections, which looks up the menu actions by position. It
    // also needs the translator created above.
    initMenus();
    initWindow();

    // The worker has no parent so that it can move to workerThread. It, the reader and the QThread
    // are deleted by hand in the destructor.
    readerThread = new HidReadThread;
    workerThread = new QThread;
    workerThread->setObjectName("tarvondel-worker");
    worker = new MsgWorker;
    worker->moveToThread(workerThread);
    readerThread->start(QThread::HighestPriority);
    workerThread->start(QThread::InheritPriority);

    // Runs only after the worker exists, since it connects window signals to the worker's slots.
    initConnections();
    loadPathInfo();

    reconnectTimer = new QTimer(this);
    // Single shot, so each arrival restarts one countdown instead of queueing several opens.
    reconnectTimer->setSingleShot(true);
    reconnectTimer->setInterval(timings::reconnectMs);
    connect(reconnectTimer, &QTimer::timeout, this, &OstrelAudio::sl_open_hid);

    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowFullscreenButtonHint);

    // Hot-plug in place of the platform's device notifications; a read error
    // counts as a removal of the processor.
    watcher = new DeviceWatcher(this);
    connect(watcher, &DeviceWatcher::si_hidArrived, this,
            [this](const QString&, int vendor, int product) { onDeviceArrived(vendor, product); });
    connect(watcher, &DeviceWatcher::si_hidRemoved, this,
            [this](const QString&, int vendor, int product) { onDeviceRemoved(vendor, product); });
    connect(readerThread, &HidReadThread::si_readError, this, [this](hid_device*, quint64 generation) {
        // Only the handle of this attempt, still open: a failure of one
        // closed since says nothing of the link now.
        if (generation != linkAttempt || generation != readerThread->openGeneration())
            return;
        // Passes the processor's own ids, so the id check in onDeviceRemoved lets the removal
        // through.
        onDeviceRemoved(AppData::hidIdValue(g_hidVendorId), AppData::hidIdValue(g_hidProductId));
    });
    // Where udev is missing the watcher looks for the processor while it is not linked.
    watcher->setFallbackPoll(AppData::hidIdValue(g_hidVendorId), AppData::hidIdValue(g_hidProductId),
                             [] { return g_deviceConnected; });
    connect(readerThread, &HidReadThread::si_readError, watcher, &DeviceWatcher::pollNow);
    // Started last, after both watcher signals are connected.
    watcher->start();
}

OstrelAudio::~OstrelAudio() {
    // The pending open is stopped and the watcher removed first, so neither a timer nor a hot-plug
    // event starts a new link during teardown.
    reconnectTimer->stop();
    delete watcher;
    watcher = nullptr;
    {
        QMutexLocker lock(&g_callbackMutex);
        g_callbackWindow = nullptr;
    }
    tdsp_set_devReport_callback(nullptr);
    // A command in flight on the worker ends within the reply timeout; later
    // sends fail at once.
    workerThread->quit();
    // wait() returns only once the worker's loop has ended, so no queued slot is still running
    // when the request list is cleared and the handle closed.
    workerThread->wait();
    {
        // Their signals stay in the stopped worker's queue and are never run.
        QMutexLocker lock(&g_xoverMutex);
        g_xoverRequests.clear();
    }
    // The reader is stopped only after the worker has finished.
    readerThread->stop();
    readerThread->wait();
    {
        // Both locks are taken, in this order, so neither a pending close nor a write touches
        // g_hidDevice while it is closed and nulled.
        QMutexLocker close(&readerThread->closeMutex);
        QMutexLocker hid(&g_hidMutex);
        if (g_hidDevice)
            hid_close(g_hidDevice);
        g_hidDevice = nullptr;
    }
    // The API closes only after its callbacks are cleared and the handle is gone. The threads are
    // deleted only after they have been waited on.
    tdsp_close();
    delete readerThread;
    delete workerThread;
    delete worker;
    // The notice boxes have no parent, so they are deleted here.
    delete errorBox;
    delete linkErrorBox;
}

// ---------------------------------------------------------------------------
// Window set-up and channel strips

void OstrelAudio::initWindow() {
    // The notice boxes are parentless and survive being closed, because delete-on-close is off.
    // The same instances are reused, and their visibility is checked in showErrorDialog and
    // sl_hid_linkRes.
    lockScreen = new JMScreenDlg(this);
    lockScreen->hide();
    errorBox = new NoDevInfoDlg;
    errorBox->setAttribute(Qt::WA_DeleteOnClose, false);
    linkErrorBox = new NoDevInfoDlg;
    linkErrorBox->setAttribute(Qt::WA_DeleteOnClose, false);

    const QString model = AppData::modelName();
    // One model name is shown under a different label; all others are shown as they are.
    ui->typeLab->setText(model == QLatin1String("QVB540") ? QStringLiteral("QVXS960E") : model);
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowFullscreenButtonHint);
    ui->minBtn->setIcon(QIcon(":/OstrelAudio/resources/icon/min.ico"));
    ui->maxBtn->setIcon(QIcon(":/OstrelAudio/resources/icon/max.ico"));
    ui->closeBtn->setIcon(QIcon(":/OstrelAudio/resources/icon/close.ico"));

    // g_modelType picks the strip layout. For example, type 8 builds 12 strips in one row, and
    // type 10 builds 16 in two rows of 8. A type not listed builds no strips.
    switch (g_modelType) {
    case 1:
        buildChannelStrips6();
        break;
    case 2:
    case 3:
    case 5:
    case 11:
        buildChannelStrips8();
        break;
    case 0:
    case 4:
    case 6:
    case 7:
    case 9:
        buildChannelStrips10();
        break;
    case 8:
        buildChannelStrips12();
        break;
    case 10:
        buildChannelStrips16();
        break;
    default:
        break;
    }

    // A column's position in eqLay becomes its band id. Non-EQ items are counted too, so ids skip
    // wherever other widgets sit between columns.
    for (int i = 0; i < ui->eqLay->count(); ++i) {
        auto* column = qobject_cast<EqCtrlWidget*>(ui->eqLay->itemAt(i)->widget());
        if (!column)
            continue;
        column->setBqfId(i);
        connect(column, &EqCtrlWidget::si_bqf_valueChanged, ui->eqPlot, &CustomEqPlot::sl_update_curv_bqf);
        connect(column, &EqCtrlWidget::si_bqf_timer_valueChanged, this, &OstrelAudio::sl_timer_update_eqPlot);
        connect(column, &EqCtrlWidget::si_ui_bqf_valueChanged, ui->eqPlot,
                &CustomEqPlot::sl_ui_update_curv_bqf);
        connect(column, &EqCtrlWidget::si_bqf_selected, ui->eqPlot, &CustomEqPlot::sl_bqfItem_selected);
    }

    // The two source combos use CustomListView; the four filter combos below get a plain
    // QListView.
    auto* sourceListView = new CustomListView;
    sourceListView->setMouseTracking(false);
    auto* mixSourceListView = new CustomListView;
    mixSourceListView->setMouseTracking(false);
    ui->audioSourceCom->setView(sourceListView);
    ui->matrixSourceCom->setView(mixSourceListView);
    for (QComboBox* combo : {ui->hOctCom, ui->hTypeCom, ui->lOctCom, ui->lTypeCom})
        combo->setView(new QListView);

    // A page step of 1 makes a click on the slider groove move by one unit.
    ui->channelVolumeHSlider->setPageStep(1);
    ui->totalVlumeHSlider->setPageStep(1);
    ui->highPassLab->setLabelText(tr("高通"));
    ui->highPassLab->setSide(0);
    ui->lowPassLab->setLabelText(tr("低通"));
    ui->lowPassLab->setSide(1);
    ui->hFreqSpin->setMaximum(AppData::maxFrequency());
    ui->lFreqSpin->setMaximum(AppData::maxFrequency());

    QPixmap logo(":/OstrelAudio/resources/icon/title.png");
    // If the resource is missing, the label stays without a pixmap.
    if (!logo.isNull())
        ui->logoLab->setPixmap(logo.scaled(190, 20, Qt::KeepAspectRatio, Qt::FastTransformation));
}

void OstrelAudio::buildChannelStrips6() {
    // This is the only layout whose strips keep their own size policy.
    buildStrips(6, 1, 6, false, 6);
}

void OstrelAudio::buildChannelStrips8() {
    buildStrips(8, 1, 8, true, 8);
}

void OstrelAudio::buildChannelStrips10() {
    buildStrips(10, 1, 10, true, 10);
}

void OstrelAudio::buildChannelStrips12() {
    buildStrips(12, 1, 12, true, 12);
}

void OstrelAudio::buildChannelStrips16() {
    // Orientation 0 with 8 per row, so channels 0-7 fill row 0 and channels 8-15 fill row 1.
    buildStrips(16, 0, 8, true, 16);
}

// count strips of the orientation, `columns` per row; the channel index is
// row * columns + column. Labels after `lastVisibleLabel` are hidden and the
// spacers behind them removed.
void OstrelAudio::buildStrips(int count, int orient, int columns, bool expanding, int lastVisibleLabel) {
    QList<int> positions;
    QList<int> kinds;
    AppData::dumpChannelSpeakers(positions, kinds);
    // After padding, index ch is valid in both lists for every strip built below.
    padRoles(positions, kinds, count);
    ui->channelWidget->setUsedSpeakers(positions, kinds);

    for (int ch = 0; ch < count; ++ch) {
        auto* strip = new ChannelFrame(nullptr, orient, ch);
        if (expanding)
            strip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // Only the 16-strip layout sets a base size.
        if (count == 16)
            strip->setBaseSize(144, 36);
        // For example, with columns 8, channel 11 goes to row 1, column 3.
        ui->channelGridLay->addWidget(strip, ch / columns, ch % columns, Qt::AlignCenter);
        connect(strip, &ChannelFrame::si_channel_selecte, this, &OstrelAudio::sl_channelFrame_pressed);
        connect(strip, &ChannelFrame::si_channel_type_change, this,
                &OstrelAudio::sl_exclusive_channel_type_change);
        strip->applyRoleTable(positions, kinds);
        strip->setFocusPolicy(Qt::ClickFocus);
    }

    // Hide the unused labels; the spacer after each of labels lastVisible..15
    // goes, so the visible ones keep their spacing.
    QList<QLayoutItem*> removed;
    int labelNumber = 0;
    // Labels are counted from 1 in layout order. With lastVisibleLabel 6, labels 7 onward are
    // hidden, and the spacers met after the 6th label up to the 15th are collected. Spacers before
    // label 6 and after label 16 stay.
    for (int i = 0; i < ui->channelVLay->count(); ++i) {
        QLayoutItem* item = ui->channelVLay->itemAt(i);
        if (qobject_cast<ChannelLab*>(item->widget())) {
            ++labelNumber;
            if (labelNumber > lastVisibleLabel)
                item->widget()->hide();
        } else if (item->spacerItem() && labelNumber >= lastVisibleLabel && labelNumber <= 15) {
            removed.append(item);
        }
    }
    // Removal waits until the scan is over, because removing items during it would shift the
    // indexes under the loop. removeItem does not free the item, hence the delete.
    for (QLayoutItem* item : removed) {
        ui->channelVLay->removeItem(item);
        delete item;
    }

    // Ids count labels only, in layout order, so hidden labels also get ids following the visible
    // ones.
    int id = 0;
    for (int i = 0; i < ui->channelVLay->count(); ++i) {
        auto* label = qobject_cast<ChannelLab*>(ui->channelVLay->itemAt(i)->widget());
        if (!label)
            continue;
        label->setChannelId(id++);
        connect(label, &ChannelLab::si_channelLab_pressed, this, &OstrelAudio::sl_channelLab_pressed);
    }
}

void OstrelAudio::showEvent(QShowEvent* event) {
    setAttribute(Qt::WA_Mapped);
    QWidget::showEvent(event);
}

void OstrelAudio::refreshSpeakerPhase() {
    int position = 0;
    int kind = 0;
    // A failed query counts as kind 0, which shows the phase control disabled.
    if (tdsp_audio_output_speaker_get(g_currentChannel, &position, &kind) != 0)
        kind = 0;
    showSpeakerPhase(kind);
}

// Only a subwoofer, woofer or full-range role has a phase angle; any other
// role, or a phase the API cannot report, shows the control disabled at 0.
void OstrelAudio::showSpeakerPhase(int kind) {
    // Blocked so that setting the value here does not reach onPhaseValueChanged as a user change.
    const QSignalBlocker block(ui->PhaseValue);
    float phase = 0.0f;
    if ((kind == 1 || kind == 2 || kind == 6) && tdsp_audio_output_phase_get(g_currentChannel, &phase) == 0) {
        ui->PhaseValue->setEnabled(true);
        ui->PhaseValue->setValue(phase);
        // lastPhaseAngle keeps the last angle actually read from the device.
        lastPhaseAngle = phase;
    } else {
        ui->PhaseValue->setValue(0);
        ui->PhaseValue->setEnabled(false);
        ui->PhaseValue->setStyleSheet("QDoubleSpinBox:disabled { color: gray;  }");
    }
}

// ---------------------------------------------------------------------------
// Device link

// Every open stands for a pending reconnect, and none replaces the handle of
// a link that runs or holds: each link attempt owns the handle it opened.
void OstrelAudio::sl_open_hid() {
    // Cancels the countdown, because this call is the open it was waiting for.
    reconnectTimer->stop();
    if (linkState != 0) {
        qDebug() << "open while a link runs or holds: ignored";
        return;
    }
    errorBox->close();
    linkErrorBox->close();
    const bool opened = readerThread->openDevice();
    // linkAttempt takes the reader's generation right after openDevice. Every later result and
    // read error is matched against it.
    linkAttempt = readerThread->openGeneration();
    sl_hid_linkRes(opened);
}

void OstrelAudio::sl_linked() {
    sl_open_hid();
}

void OstrelAudio::sl_hid_linkRes(bool res) {
    if (!res) {
        ui->linkBtn->setText(tr("未连接"));
        ui->linkBtn->setStyleSheet(kUnlinkedStyle);
        linkState = 0;
        g_deviceConnected = false;
        // A link error box that is already visible is left alone, so repeated failed opens do not
        // stack boxes.
        if (linkErrorBox->isVisible())
            return;
        linkErrorBox->setTitle(tr("错误提示"));
        linkErrorBox->setText(AppData::errorText(-12));
        runNotice(linkErrorBox);
        return;
    }
    ui->linkBtn->setText(tr("正在连接"));
    ui->linkBtn->setStyleSheet(kUnlinkedStyle);
    g_deviceConnected = true;
    // State 1 makes sl_open_hid ignore further opens until this attempt ends.
    linkState = 1;
    // Captured by value. The lambdas compare it with the worker's attempt number or with the
    // current linkAttempt, to skip attempts that have ended.
    const quint64 attempt = linkAttempt;
    // The QPointer turns null when the dialog is deleted, so the lambdas and the check after exec
    // never use a freed dialog.
    QPointer<LinkProcessDlg> dlg = new LinkProcessDlg;
    linkDialog = dlg;
    dlg->start(5);
    // Only this attempt's start and error: the worker may still end an older one.
    connect(worker, &MsgWorker::si_link_started, dlg, [dlg, attempt](quint64 of) {
        if (of == attempt)
            dlg->sl_query_start();
    });
    connect(worker, &MsgWorker::si_link_failed, dlg, [dlg, attempt](int code, quint64 of) {
        if (of == attempt)
            dlg->sl_error(code);
    });
    connect(dlg, &LinkProcessDlg::si_tdsp_dev_link_ret, this, [this, dlg, attempt](int code) {
        // Only closed here: delete-on-close removes it once its signal has returned.
        if (dlg)
            dlg->close();
        if (attempt != linkAttempt || linkState != 1) {
            qDebug() << "result" << code << "of an ended link attempt dropped";
            return;
        }
        onLinkFinished(code);
    });
    // The request crosses to the worker thread and is queued, so it runs while the dialog's exec
    // below spins its own loop.
    emit si_tdsp_dev_link(1, attempt);
    dlg->exec();
    // Left by a quit of the event loop (signal, window closed) without a result.
    if (dlg && dlg->isVisible())
        delete dlg;
}

void OstrelAudio::onLinkFinished(int code) {
    // Success moves to state 2 and refreshes the window from the device. Any other code goes
    // through sl_tdsp_dev_link_ret(0), which emits the good-bye, before the close is queued behind
    // it and the error is shown.
    if (code == TDSP_PROCESS_DONE) {
        ui->linkBtn->setText(tr("已连接"));
        ui->linkBtn->setStyleSheet(kLinkedStyle);
        linkState = 2;
        emit si_DalayReadData();
        sl_tdsp_dev_link_ret(1);
        ui->channelWidget->showChannelSpeaker(g_currentChannel);
        // Taken after sl_tdsp_dev_link_ret(1) has refreshed the controls from the device.
        mainSourceIndex = ui->audioSourceCom->currentIndex();
        return;
    }
    sl_tdsp_dev_link_ret(0);
    closeAfterGoodbye();
    showErrorDialog(code);
}

// Ends the link attempt now, whether it still links or holds: good-bye,
// close, and the window unlinked. A progress dialog still showing for it
// goes; its result would be dropped.
void OstrelAudio::endLinkAttempt() {
    // The good-bye must be emitted before closeAfterGoodbye, so that the worker's queue holds it
    // ahead of the close request.
    emit si_tdsp_dev_link(0, linkAttempt);
    closeAfterGoodbye();
    AppData::setConnected(false);
    ui->linkBtn->setText(tr("未连接"));
    ui->linkBtn->setStyleSheet(kUnlinkedStyle);
    linkState = 0;
    // Closing the dialog ends its exec in sl_hid_linkRes. A result it still sends is dropped
    // there, because linkState is no longer 1.
    if (linkDialog)
        linkDialog->close();
}

// The close request follows the good-bye in the worker's queue, so the
// good-bye is written before the reader closes the handle. It names the
// attempt's own handle: a relink may open another one before the worker
// gets here.
void OstrelAudio::closeAfterGoodbye() {
    // Copied into the lambda so it does not read this window's fields later, when linkAttempt may
    // already name a newer attempt.
    HidReadThread* reader = readerThread;
    const quint64 generation = linkAttempt;
    // The worker is the context object and the call is queued, so requestClose runs on the worker
    // thread in queue order.
    QMetaObject::invokeMethod(
        worker, [reader, generation] { reader->requestClose(generation); }, Qt::QueuedConnection);
}

// A notice box whose exec() has not returned yet (closed by an open, with
// the link nested under it) is shown again with its new text, never run twice.
void OstrelAudio::runNotice(NoDevInfoDlg* box) {
    // runningNotices lists the boxes whose exec is still on the stack. exec spins a nested event
    // loop, so the same box can be asked for again before that exec returns.
    if (runningNotices.contains(box)) {
        box->show();
        box->raise();
        return;
    }
    runningNotices.append(box);
    box->exec();
    runningNotices.removeOne(box);
}

void OstrelAudio::sl_tdsp_dev_link_ret(int ret) {
    if (ret == 0) {
        ui->linkBtn->setText(tr("未连接"));
        ui->linkBtn->setStyleSheet(kUnlinkedStyle);
        linkState = 0;
        g_deviceConnected = false;
        // On the worker: a link the progress dialog gave up on may still run
        // there, and the good-bye must come after its end.
        emit si_tdsp_dev_link(0, linkAttempt);
        return;
    }
    // The lock state is read first, because refreshChannelStrips redraws according to dataLocked.
    int locked = 0;
    tdsp_encryption_get(&locked);
    dataLocked = locked;
    selectChannel(g_currentChannel);

    refreshSystemControls();
    refreshChannelStrips();

    int type = 0;
    int volume = 0;
    // The carback type is read, but only the volume is shown.
    tdsp_carback_get(&type, &volume);
    showCarbackVolume(volume);

    // A level of -1 stands for a level the device could not report, and showVoiceLevel receives it
    // as it is.
    int level = -1;
    if (tdsp_voiceEnhance_get(&level) != 0)
        level = -1;

    // A locked device shows the lock screen and offers the decrypt action; otherwise the lock
    // screen is hidden.
    if (dataLocked) {
        optJmAct->setText(tr("解密"));
        showLockScreen();
    } else {
        optJmAct->setText(tr("加密"));
        lockScreen->hide();
    }
    showVoiceLevel(level);
}

void OstrelAudio::refreshChannelStrips() {
    QList<int> positions;
    QList<int> kinds;
    AppData::dumpChannelSpeakers(positions, kinds);
    // strips becomes one past the last grid item that holds a ChannelFrame. The lists are padded
    // to at least g_currentChannel + 1, so kinds.at(i) below stays in range. For example, 10
    // strips with channel 3 selected pads to 10.
    int strips = 0;
    for (int i = 0; i < ui->channelGridLay->count(); ++i)
        if (qobject_cast<ChannelFrame*>(ui->channelGridLay->itemAt(i)->widget()))
            strips = i + 1;
    padRoles(positions, kinds, qMax(strips, g_currentChannel + 1));

    // Grid index i is taken as the channel number, which matches the order in which buildStrips
    // adds strips.
    for (int i = 0; i < ui->channelGridLay->count(); ++i) {
        auto* strip = qobject_cast<ChannelFrame*>(ui->channelGridLay->itemAt(i)->widget());
        if (!strip)
            continue;
        strip->applyRoleTable(positions, kinds);
        // Only the current channel's strip keeps its selection and sets the phase control, using
        // the kind from the role table.
        if (i != g_currentChannel) {
            strip->setSelected(false);
            continue;
        }
        showSpeakerPhase(kinds.at(i));
    }

    // Reset on every refresh. It is set only when joint test is on and a partner strip exists, and
    // then holds the partner's grid index.
    ui->channelWidget->jointChannel = -1;
    if (ui->jointTestBtn->isChecked()) {
        if (ChannelFrame* partner = findJointPartnerFrame(g_currentChannel)) {
            partner->setSelected(true);
            const int index = ui->channelGridLay->indexOf(partner);
            ui->channelWidget->jointChannel = index;
        }
    }
    // Cleared first, so no speakers from the previous role table remain.
    ui->channelWidget->clearSpeakers();
    ui->channelWidget->setUsedSpeakers(positions, kinds);

    refreshGain(g_currentChannel);
    if (ChannelLab* label = findChannelLab(g_currentChannel))
        label->setCurrent(true);
    redrawCurrentChannel(dataLocked != 0);
    ui->channelWidget->showChannelSpeaker(g_currentChannel);
}

void OstrelAudio::showErrorDialog(int code) {
    // While the box is visible, code -10 leaves its text alone. Any other code replaces the text
    // of a visible box but does not run it again.
    if (errorBox->isVisible() && code == -10)
        return;
    errorBox->setTitle(tr("错误提示"));
    errorBox->setText(AppData::errorText(code));
    if (!errorBox->isVisible())
        runNotice(errorBox);
}

void OstrelAudio::sl_setValue_error(int errorId) {
    qDebug() << "ErrorId: " << errorId;
}

void OstrelAudio::onSourceReport() {
    int mix = 0;
    // A failed read shows index 0.
    if (tdsp_dev_sys_get_mix_source(&mix) != 0)
        mix = 0;
    {
        // Blocked so that this programmatic change does not emit currentIndexChanged to the
        // combo's handlers.
        const QSignalBlocker block(ui->matrixSourceCom);
        ui->matrixSourceCom->setCurrentIndex(mix);
    }
    mixSourceIndex = mix;
    refreshInputSource();
}

// Arrival of the processor while not connected: open it one reconnect
// interval after the last arrival.
void OstrelAudio::onDeviceArrived(int vendor, int product) {
    // Only events for the configured vendor and product count.
    if (vendor != AppData::hidIdValue(g_hidVendorId) || product != AppData::hidIdValue(g_hidProductId))
        return;
    if (g_deviceConnected)
        return;
    qDebug() << "dev arrived";
    // Stopping and restarting makes a burst of arrivals open once, reconnectMs after the last
    // arrival.
    reconnectTimer->stop();
    reconnectTimer->start();
}

void OstrelAudio::onDeviceRemoved(int vendor, int product) {
    if (vendor != AppData::hidIdValue(g_hidVendorId) || product != AppData::hidIdValue(g_hidProductId))
        return;
    // There is nothing to end when no link runs or holds; g_deviceConnected turns true once an
    // open succeeds.
    if (!g_deviceConnected)
        return;
    qDebug() << "dev removed";
    endLinkAttempt();
}

// ---------------------------------------------------------------------------
// Menus and wiring

void OstrelAudio::initMenus() {
    sceneMenu = new QMenu(this);
    // The order matters: initConnections binds sceneActs by index to the six scene slots.
    const QStringList sceneTexts = {tr("加载 机器预置场景"),   tr("另存为 机器预置场景"),
                                    tr("加载 电脑上场景文件"), tr("另存为 电脑上场景文件"),
                                    tr("加载 整机场景"),       tr("保存 整机场景")};
    for (const QString& text : sceneTexts) {
        auto* act = new QAction(text, sceneMenu);
        sceneActs.append(act);
        sceneMenu->addAction(act);
    }

    optionMenu = new QMenu(this);
    langMenu = new QMenu(optionMenu);
    simplifiedAct = new QAction(QStringLiteral("简体中文"), langMenu);
    traditionalAct = new QAction(QStringLiteral("繁体中文"), langMenu);
    englishAct = new QAction(QStringLiteral("English"), langMenu);
    for (QAction* act : {simplifiedAct, traditionalAct, englishAct}) {
        act->setCheckable(true);
        langMenu->addAction(act);
    }

    const QStringList optionTexts = {tr("语言"),         tr("倒车音量"),       tr("人声增强"),
                                     tr("噪声门"),       tr("恢复出厂设置"),   tr("输入音量"),
                                     tr("开机默认音源"), tr("主音源衰减比例"), tr("开关机延时"),
                                     tr("省电模式"),     tr("加密"),           tr("固件升级"),
                                     tr("关于")};
    // The 13 items are indexed from 0 here, while initConnections numbers them from 1. So its item
    // 11 is optionActs.at(10), the lock action kept as optJmAct.
    for (const QString& text : optionTexts)
        optionActs.append(new QAction(text, optionMenu));
    optJmAct = optionActs.at(10);

    carbackMenu = new QMenu(optionMenu);
    carbackActs.append(new QAction(tr("静音"), carbackMenu));
    // Index 0 mutes and indexes 1 to 4 are the fractions; initConnections maps the five actions to
    // 0, 25, 33, 50 and 75.
    for (const char* fraction : {"1/4", "1/3", "1/2", "3/4"})
        carbackActs.append(new QAction(QLatin1String(fraction) + tr("音量"), carbackMenu));
    for (QAction* act : carbackActs) {
        act->setCheckable(true);
        carbackMenu->addAction(act);
    }
    voiceMenu = new QMenu(optionMenu);
    // Eleven actions, where each action's index is its level, 0 through 10.
    for (int n = 0; n <= 10; ++n) {
        auto* act = new QAction(QString::number(n), voiceMenu);
        act->setCheckable(true);
        voiceActs.append(act);
        voiceMenu->addAction(act);
    }
    optionActs.at(0)->setMenu(langMenu);
    optionActs.at(1)->setMenu(carbackMenu);
    optionActs.at(2)->setMenu(voiceMenu);

    langGroup = new QActionGroup(optionMenu);
    for (QAction* act : {simplifiedAct, traditionalAct, englishAct})
        langGroup->addAction(act);
    carbackGroup = new QActionGroup(carbackMenu);
    for (QAction* act : carbackActs)
        carbackGroup->addAction(act);
    voiceGroup = new QActionGroup(voiceMenu);
    for (QAction* act : voiceActs)
        voiceGroup->addAction(act);
    for (QActionGroup* group : {langGroup, carbackGroup, voiceGroup})
        group->setExclusive(true);
    // The initial checks are mute and level 0.
    carbackActs.at(0)->setChecked(true);
    voiceActs.at(0)->setChecked(true);
    for (QAction* act : optionActs)
        optionMenu->addAction(act);

    effectMenu = new QMenu(this);
    const QStringList effectTexts = {tr("标准"), tr("低音"), tr("古典"), tr("爵士"), tr("流行"), tr("摇滚")};
    for (const QString& text : effectTexts) {
        auto* act = new QAction(text, effectMenu);
        act->setCheckable(true);
        effectActs.append(act);
    }
    soundGroup = new QActionGroup(effectMenu);
    soundGroup->setExclusive(true);
    for (QAction* act : effectActs) {
        soundGroup->addAction(act);
        effectMenu->addAction(act);
    }

    ui->sceneToolBtn->setMenu(sceneMenu);
    ui->optionToolBtn->setMenu(optionMenu);
    ui->soundeffectBtn->setMenu(effectMenu);

    // Language types 2 and 3 pick the other two translations, and anything else picks the first.
    // The matching language action is checked.
    const int language = AppData::languageType();
    const char* file = ":/qt/app_zh_Hans.qm";
    QAction* checked = simplifiedAct;
    if (language == 2) {
        file = ":/qt/app_zh_Hant.qm";
        checked = traditionalAct;
    } else if (language == 3) {
        file = ":/qt/app_en.qm";
        checked = englishAct;
    }
    translator->load(QString::fromLatin1(file));
    qApp->installTranslator(translator);
    checked->setChecked(true);
}

void OstrelAudio::initConnections() {
    // Rows 1-11: option items 4, 5, 6, 7, 8, 11, 13, 9, 10, 2, 12.
    using Slot = void (OstrelAudio::*)();
    // Each row ties option item N, counted from 1, to optionActs.at(N - 1). Items 1 and 3 are not
    // listed; they only open their submenus.
    const struct {
        int item;
        Slot slot;
    } options[] = {{4, &OstrelAudio::sl_noisegate_show},
                   {5, &OstrelAudio::sl_reset_show},
                   {6, &OstrelAudio::sl_inputVol_show},
                   {7, &OstrelAudio::sl_boot_default_rs_show},
                   {8, &OstrelAudio::sl_master_attenution_show},
                   {11, &OstrelAudio::sl_JMValue_show},
                   {13, &OstrelAudio::sl_about_show},
                   {9, &OstrelAudio::sl_on_off_show},
                   {10, &OstrelAudio::sl_powersave_show},
                   {2, &OstrelAudio::sl_reverSource_show},
                   {12, &OstrelAudio::sl_upgrade}};
    for (const auto& row : options)
        connect(optionActs.at(row.item - 1), &QAction::triggered, this, row.slot);

    const Slot effects[] = {&OstrelAudio::sl_normal, &OstrelAudio::sl_bass, &OstrelAudio::sl_classic,
                            &OstrelAudio::sl_jazz,   &OstrelAudio::sl_pop,  &OstrelAudio::sl_rock};
    // The counts of 6 must match the effect and scene actions built in initMenus.
    for (int i = 0; i < 6; ++i)
        connect(effectActs.at(i), &QAction::triggered, this, effects[i]);

    const Slot scenes[] = {
        &OstrelAudio::sl_load_dev_preset_scene,   &OstrelAudio::sl_saveas_dev_preset_scene,
        &OstrelAudio::sl_load_local_preset_scene, &OstrelAudio::sl_saveas_local_preset_scene,
        &OstrelAudio::sl_load_total_preset_scene, &OstrelAudio::sl_saveas_total_preset_scene};
    for (int i = 0; i < 6; ++i)
        connect(sceneActs.at(i), &QAction::triggered, this, scenes[i]);

    connect(englishAct, &QAction::triggered, this, &OstrelAudio::sl_english);
    connect(simplifiedAct, &QAction::triggered, this, &OstrelAudio::sl_simplified_chinese);
    connect(traditionalAct, &QAction::triggered, this, &OstrelAudio::sl_traditonal_chinese);

    // Carback action i sends carbackValues[i]; for example, the third action, 1/3, sends 33.
    const int carbackValues[] = {0, 25, 33, 50, 75};
    for (int i = 0; i < 5; ++i) {
        const int value = carbackValues[i];
        connect(carbackActs.at(i), &QAction::triggered, this, [this, value] { onCarbackChosen(value); });
    }
    // Voice action n passes its own index as the level.
    for (int n = 0; n <= 10; ++n)
        connect(voiceActs.at(n), &QAction::triggered, this, [this, n] { onVoiceChosen(n); });

    // These signals cross to the worker thread, so they are queued and run there in the order they
    // were emitted.
    connect(this, &OstrelAudio::si_factory_reset, worker, &MsgWorker::sl_factory_reset);
    connect(this, &OstrelAudio::si_load_local_preset, worker, &MsgWorker::sl_load_clientScene);
    connect(this, &OstrelAudio::si_save_local_preset, worker, &MsgWorker::sl_save_clientScene);
    connect(this, &OstrelAudio::si_load_wholescene_preset, worker, &MsgWorker::sl_load_wholeScene);
    connect(this, &OstrelAudio::si_save_wholescene_preset, worker, &MsgWorker::sl_save_wholeScene);
    connect(this, &OstrelAudio::si_bqf_valueChanged, worker, &MsgWorker::sl_set_bqf_value);
    connect(this, &OstrelAudio::si_xover_valueChange, worker, &MsgWorker::sl_set_xover_value);
    connect(this, &OstrelAudio::si_tdsp_dev_link, worker, &MsgWorker::sl_tdsp_dev_link);
    connect(worker, &MsgWorker::si_setValue_error, this, &OstrelAudio::sl_setValue_error);
    // Direct: every sending thread writes its own frames, under g_hidMutex.
    connect(this, &OstrelAudio::si_dev_write, worker, &MsgWorker::sl_Hid_write, Qt::DirectConnection);
    connect(this, &OstrelAudio::si_sourceReport, this, &OstrelAudio::onSourceReport);
    connect(this, &OstrelAudio::si_mainvolReport, this, &OstrelAudio::refreshMainVolume);

    connect(ui->eqPlot, &CustomEqPlot::si_bqf_selected, this, &OstrelAudio::sl_bqf_selected);
    connect(ui->eqPlot, &CustomEqPlot::si_bqf_changed, this, &OstrelAudio::sl_bqf_valueChange);
    connect(ui->eqPlot, &CustomEqPlot::si_xover_changed, this, &OstrelAudio::sl_xover_valueChange);
    connect(ui->eqPlot, &CustomEqPlot::si_bqf_timer_changed, this, &OstrelAudio::sl_bqf_timer_valueChange);
    // The flag from the plot is only stored; nothing else happens on this signal.
    connect(ui->eqPlot, &CustomEqPlot::si_bqf_moved_if, this, [this](int moved) { bqfMoved = moved; });
    connect(ui->eqPlot, &CustomEqPlot::si_xover_timer_changed, this,
            &OstrelAudio::sl_xover_timer_valueChange);
    connect(ui->eqPlot, &CustomEqPlot::si_bqf_recovery, this, &OstrelAudio::sl_bqf_recovery);
    connect(ui->eqPlot, &CustomEqPlot::si_update_channel_type, this, &OstrelAudio::sl_set_eq_type);
    connect(ui->channelWidget, &CarHornWidget::si_peaker_select, this,
            &OstrelAudio::sl_channelHornLab_pressed);
    // QOverload picks the double overload of valueChanged.
    connect(ui->PhaseValue, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            [this](double value) { onPhaseValueChanged(value); });
}
