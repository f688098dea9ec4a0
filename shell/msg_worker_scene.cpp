// The worker's scene-file operations: files on the computer, read and
// written on the worker thread under the progress dialog.
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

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

// The file a link names, through every link on the way, so that replacing
// keeps the link and writes the file the user meant.
QString followLinks(const QString& path) {
    QFileInfo info(path);
    for (int depth = 0; depth < 64 && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.isSymLink() ? path : info.filePath();
}

// The start of name that takes at most `bytes` on disk, cut between characters.
QString nameStart(const QString& name, int bytes) {
    QString start;
    for (int i = 0; i < name.size();) {
        const int n = name.at(i).isHighSurrogate() && i + 1 < name.size() ? 2 : 1;
        const QString longer = start + name.mid(i, n);
        if (QFile::encodeName(longer).size() > bytes)
            break;
        start = longer;
        i += n;
    }
    return start;
}

// Opens a new file of its own in target's folder. Its name keeps only the
// start of target's: a name near the file system's limit (255 bytes) leaves
// no room for the suffix QSaveFile adds to the whole name.
bool openBeside(QFile& file, const QFileInfo& target) {
    const QString prefix = target.dir().filePath(nameStart(target.fileName(), 32) + '.');
    for (int attempt = 0; attempt < 16; ++attempt) {
        file.setFileName(prefix + QString::number(QRandomGenerator::global()->generate(), 36) + ".tmp");
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return true;
        // Only a name taken already is worth another try.
        if (!file.exists())
            return false;
    }
    return false;
}

}  // namespace

bool replaceFileContents(const QString& path, const QByteArray& bytes) {
    // Written beside the file and renamed over it at the end, so that a
    // failed write leaves the old file whole. A short write under a file-size
    // cap can still look like a success: each step is checked first.
    if (path.isEmpty())
        return false;
    const QFileInfo target(followLinks(path));
    if (target.isDir() || (target.exists() && !target.isWritable()))
        return false;
    QFile temp;
    if (!openBeside(temp, target))
        return false;
    const QByteArray targetName = QFile::encodeName(target.filePath());
    // A file saved over keeps its mode.
    struct stat old = {};
    bool ok = ::stat(targetName.constData(), &old) != 0 || ::fchmod(temp.handle(), old.st_mode & 07777) == 0;
    ok = ok && temp.write(bytes) == bytes.size() && temp.flush();
    // EINVAL: a file system that cannot sync; the rename still replaces whole.
    ok = ok && (::fsync(temp.handle()) == 0 || errno == EINVAL);
    temp.close();
    ok = ok && temp.error() == QFileDevice::NoError &&
         std::rename(QFile::encodeName(temp.fileName()).constData(), targetName.constData()) == 0;
    if (!ok)
        temp.remove();
    return ok;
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
