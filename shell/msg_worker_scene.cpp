// The worker's scene-file operations: files on the computer, read and
// written on the worker thread under the progress dialog.
#include <QDebug>
#include <QFile>
#include <QSaveFile>
#include <QSettings>

#include <atomic>
#include <climits>

#include "shell/appdata.h"
#include "shell/hid_link.h"
#include "shell/msg_worker.h"
#include "sonarith/product/car_audio/tdsp_scene.h"

namespace {

// A file that cannot be opened, read or written. The library never gives
// this code itself, so the user learns it was the file, not the device.
constexpr int kFileError = -3;

// Written by the callback before the product API publishes the save's 100,
// read by the GUI thread once it has seen that 100.
std::atomic<int> g_sceneWriteResult{0};

using SceneLoadFn = int (*)(const uint8_t* bytes, int size);
using SceneSaveFn = int (*)(tSceneWriteFn write);

// The key files are scrambled with is a setting; without one the built-in
// key stays in force. Never logged.
int applySceneKey() {
    QSettings settings(AppData::bootIniPath(), QSettings::IniFormat);
    const QByteArray key =
        settings.value("Scene/key", QStringLiteral(TDSP_SCENE_DEFAULT_KEY)).toString().toLatin1();
    return tdsp_set_scene_key(key.constData());
}

// Reads the whole file into bytes; kFileError when it cannot be opened or
// read, or is empty (emptyLine is the debug line then).
int readSceneFile(const QString& fileName, const char* emptyLine, QByteArray& bytes) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return kFileError;
    const qint64 size = file.size();
    if (size == 0) {
        qDebug() << emptyLine;
        return kFileError;
    }
    if (size < 0 || size > INT_MAX)
        return kFileError;
    bytes = file.readAll();
    return bytes.size() == size ? 0 : kFileError;
}

void loadScene(MsgWorker* worker, const QString& fileName, const char* emptyLine, SceneLoadFn load) {
    const hidlink::WriteBinding bind(hidlink::openGeneration());
    int ret = applySceneKey();
    QByteArray bytes;
    if (ret == 0)
        ret = readSceneFile(fileName, emptyLine, bytes);
    if (ret != 0) {
        emit worker->si_process_error(ret);
        return;
    }
    emit worker->si_process_start();
    ret = load(reinterpret_cast<const uint8_t*>(bytes.constData()), bytes.size());
    if (ret != 0)
        emit worker->si_process_error(ret);
}

void saveScene(MsgWorker* worker, SceneSaveFn save) {
    const hidlink::WriteBinding bind(hidlink::openGeneration());
    int ret = applySceneKey();
    if (ret != 0) {
        emit worker->si_process_error(ret);
        return;
    }
    g_sceneWriteResult.store(0);
    emit worker->si_process_start();
    ret = save(sceneFileWriteCallback);
    if (ret != 0)
        emit worker->si_process_error(ret);
}

}  // namespace

bool replaceFileContents(const QString& path, const QByteArray& bytes) {
    // Written beside the file and renamed over it at the end, so that a
    // failed write leaves the old file whole. A short write under a file-size
    // cap can still commit as a success: each step is checked first.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void sceneFileWriteCallback(const uint8_t* data, int length) {
    int result = -1;
    if (!g_sceneSavePath.isEmpty() && data && length > 0) {
        const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), length);
        if (replaceFileContents(g_sceneSavePath, bytes))
            result = length;
    }
    if (result < 0)
        qDebug() << "scene file not written:" << g_sceneSavePath;
    g_sceneWriteResult.store(result);
}

int lastSceneWriteResult() {
    return g_sceneWriteResult.load();
}

void MsgWorker::sl_load_clientScene(QString fileName) {
    loadScene(this, fileName, "文件为空", tdsp_client_scence_load);
}

void MsgWorker::sl_save_clientScene() {
    saveScene(this, tdsp_client_scence_save);
}

void MsgWorker::sl_load_wholeScene(QString fileName) {
    loadScene(this, fileName, "file size is 0", tdsp_client_wholeScence_load);
}

void MsgWorker::sl_save_wholeScene() {
    saveScene(this, tdsp_client_wholeScence_save);
}
