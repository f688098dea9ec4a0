// Scene files on the computer, device presets and the last-used paths.
#include <QByteArray>
#include <QFile>
#include <QPointer>
#include <QStringList>

#include <iterator>

#include "app/ostrelaudio.h"
#include "dialogs/devscenedlg.h"
#include "dialogs/linkprocessdlg.h"
#include "dialogs/nodevinfodlg.h"
#include "dialogs/upgradedlg.h"
#include "shell/appdata.h"
#include "shell/message_box.h"
#include "shell/msg_worker.h"
#include "sonarith/product/car_audio/tdsp_product.h"

namespace {

const char* const kPathFile = "./info.txt";

// The five remembered paths in the order of their lines in info.txt. Reading
// goes by position; the keys are written only.
struct PathEntry {
    const char* key;
    QString* path;
};

const PathEntry kPaths[] = {
    {"upgradeFileName", &g_upgradeFileName},
    {"load_local_sceneFileName", &g_loadLocalSceneFileName},
    {"load_whole_sceneFileName", &g_loadWholeSceneFileName},
    {"save_local_sceneFileName", &g_saveLocalSceneFileName},
    {"save_whole_sceneFileName", &g_saveWholeSceneFileName},
};

// The text of info.txt cut into one section per line. A line ends at a ";"
// followed by CR LF or by the end of the text, so that a ";" inside a path
// stays in it; the CR LF starts the next section, before its key. A text
// without any such line end (the lines ended otherwise, or not at all) is
// cut at every ";", as it always was. Only a path holding ";" and CR LF in a
// row reads back otherwise.
QStringList pathSections(const QString& text) {
    const QLatin1String lineEnd("\r\n");
    const bool crlfLines = text.contains(QLatin1Char(';') + lineEnd);
    QStringList sections;
    int start = 0;
    for (int i = text.indexOf(QLatin1Char(';')); i >= 0; i = text.indexOf(QLatin1Char(';'), i + 1)) {
        if (crlfLines && i + 1 < text.size() && !text.midRef(i + 1).startsWith(lineEnd))
            continue;
        sections << text.mid(start, i - start);
        start = i + 1;
    }
    sections << text.mid(start);
    return sections;
}

// Asks for the "not connected" notice in its default texts.
void showNotConnected() {
    auto* notice = new NoDevInfoDlg;
    notice->exec();
}

}  // namespace

void OstrelAudio::loadPathInfo() {
    // Read-write so that a missing file is created, empty.
    QFile file(kPathFile);
    if (!file.open(QIODevice::ReadWrite))
        return;
    QByteArray bytes = file.readAll();
    file.close();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    const QStringList sections = pathSections(QString::fromUtf8(bytes));
    for (int k = 0; k < int(std::size(kPaths)) && k < sections.size(); ++k) {
        const QString& section = sections[k];
        if (section.isEmpty())
            continue;
        // The key ends at the first "::"; the rest, "::" and ";" too, is the path.
        const int separator = section.indexOf(QLatin1String("::"));
        *kPaths[k].path = separator < 0 ? QString() : section.mid(separator + 2);
    }
}

void OstrelAudio::savePathInfo() {
    QString text;
    for (const PathEntry& entry : kPaths)
        text += QLatin1String(entry.key) + "::" + *entry.path + ";\r\n";
    // A failed rewrite keeps the paths of the last one that succeeded.
    replaceFileContents(kPathFile, text.toUtf8());
}

void OstrelAudio::sl_load_dev_preset_scene() {
    auto* dlg = new DevSceneDlg(0);
    connect(dlg, &DevSceneDlg::si_load_scene_success, this, &OstrelAudio::sl_tdsp_dev_link_ret);
    connect(dlg, &DevSceneDlg::si_load_dev_preset, worker, &MsgWorker::sl_load_preset);
    // Relayed to the progress dialog of the load the preset dialog starts.
    connect(worker, &MsgWorker::si_process_error, dlg, &DevSceneDlg::si_error);
    connect(worker, &MsgWorker::si_process_start, dlg, &DevSceneDlg::si_process_start);
    dlg->exec();
}

void OstrelAudio::sl_saveas_dev_preset_scene() {
    auto* dlg = new DevSceneDlg(1);
    dlg->exec();
}

void OstrelAudio::sl_load_local_preset_scene() {
    startSceneOperation(1, g_loadLocalSceneFileName,
                        FileDialog::getOpenFileName(this, tr("选择打开的场景文件"), g_loadLocalSceneFileName,
                                                    tr("场景文件 (*.vqe)")));
}

void OstrelAudio::sl_saveas_local_preset_scene() {
    g_sceneSavePath = FileDialog::getSaveFileName(this, tr("保存场景文件"), g_saveLocalSceneFileName,
                                                  tr("场景文件 (*.vqe)"));
    startSceneOperation(2, g_saveLocalSceneFileName, g_sceneSavePath);
}

void OstrelAudio::sl_load_total_preset_scene() {
    startSceneOperation(3, g_loadWholeSceneFileName,
                        FileDialog::getOpenFileName(this, tr("选择打开的整机场景文件"),
                                                    g_loadWholeSceneFileName, tr("场景文件 (*.vqh)")));
}

void OstrelAudio::sl_saveas_total_preset_scene() {
    g_sceneSavePath = FileDialog::getSaveFileName(this, tr("保存整机场景文件"), g_saveWholeSceneFileName,
                                                  tr("场景文件 (*.vqh);;所有文件(*.*)"));
    startSceneOperation(4, g_saveWholeSceneFileName, g_sceneSavePath);
}

// The chosen file is remembered even when no processor is linked to use it.
void OstrelAudio::startSceneOperation(int type, QString& lastPath, const QString& fileName) {
    if (fileName.isEmpty())
        return;
    lastPath = fileName;
    savePathInfo();
    if (!g_deviceConnected) {
        showNotConnected();
        return;
    }
    runSceneOperation(type, type == 1 || type == 3 ? fileName : QString());
}

// Type 1 and 3 load fileName, 2 and 4 save to g_sceneSavePath; the worker
// does the file and device work while the progress dialog runs modally.
void OstrelAudio::runSceneOperation(int type, const QString& fileName) {
    QPointer<LinkProcessDlg> dlg = new LinkProcessDlg;
    dlg->start(type);
    connect(worker, &MsgWorker::si_process_error, dlg, &LinkProcessDlg::sl_error);
    connect(worker, &MsgWorker::si_process_start, dlg, &LinkProcessDlg::sl_query_start);
    auto finished = [this, dlg, type](int code) { onSceneFinished(dlg, type, code); };
    switch (type) {
    case 1:
        connect(dlg, &LinkProcessDlg::si_load_clinetScene_ret, this, finished);
        emit si_load_local_preset(fileName);
        break;
    case 2:
        connect(dlg, &LinkProcessDlg::si_save_clineScene_ret, this, finished);
        emit si_save_local_preset();
        break;
    case 3:
        connect(dlg, &LinkProcessDlg::si_load_wholeScene_ret, this, finished);
        emit si_load_wholescene_preset(fileName);
        break;
    default:
        connect(dlg, &LinkProcessDlg::si_save_WholeScene_ret, this, finished);
        emit si_save_wholescene_preset();
        break;
    }
    dlg->exec();
    // Left without a result (the event loop was quit): nothing will close it.
    if (dlg && dlg->isVisible())
        delete dlg;
}

void OstrelAudio::onSceneFinished(LinkProcessDlg* dlg, int type, int code) {
    if (code != TDSP_PROCESS_DONE || (type != 2 && type != 4)) {
        endSceneOperation(dlg, code);
        return;
    }
    // A save publishes 100 when the upload is complete, before the file is
    // written, and whatever became of it: its outcome is known once the
    // worker has left the save. The dialog stays up until then.
    QPointer<LinkProcessDlg> progress(dlg);
    QMetaObject::invokeMethod(
        worker,
        [this, progress] {
            const int code = lastSceneWriteResult() > 0 ? TDSP_PROCESS_DONE : -3;
            QMetaObject::invokeMethod(
                this, [this, progress, code] { endSceneOperation(progress, code); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void OstrelAudio::endSceneOperation(LinkProcessDlg* dlg, int code) {
    // Closing releases it later (delete on close): its signal may still run.
    if (dlg)
        dlg->close();
    if (code == TDSP_PROCESS_DONE) {
        sl_tdsp_dev_link_ret(1);
        return;
    }
    showNotice(tr("错误提示"), AppData::errorText(code));
}

void OstrelAudio::sl_update_path(QString pathName) {
    g_upgradeFileName = pathName;
    savePathInfo();
}

void OstrelAudio::sl_upgrade() {
    auto* dlg = new UpgradeDlg(this);
    // While an upgrade runs the window takes no input.
    installEventFilter(dlg);
    dlg->setFirmwarePath(g_upgradeFileName);
    connect(dlg, &UpgradeDlg::si_newPath, this, &OstrelAudio::sl_update_path);
    dlg->exec();
}
