// Replacing a file whole, the write behind the scene saves and ./info.txt:
// every name the file system takes, saved over, and the failures that must
// leave the old file as it was.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "gui/gui_test.h"
#include "shell/msg_worker.h"
#include "support/file_size_limit.h"

namespace {

// ext4 and most others take names up to 255 bytes, counted encoded.
constexpr int kNameMax = 255;

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList folderEntries(const QString& path) {
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Longer than any text written over it, so that a cut-off write shows.
QByteArray oldContents() {
    QByteArray old;
    for (int i = 0; i < 1000; ++i)
        old += QByteArray::number(i) + ' ';
    return old;
}

}  // namespace

class MsgWorkerSceneTest : public tvtest::GuiTest {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> folder_;

    QString dir() const { return folder_->path(); }

private slots:
    void init() {
        folder_ = std::make_unique<QTemporaryDir>();
        QVERIFY(folder_->isValid());
    }

    void cleanup() { folder_.reset(); }

    void names_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("bytes");  // the name's length as the file system counts it
        QTest::newRow("short") << "a.vqe" << 5;
        QTest::newRow("250 bytes") << QString(246, 'n') + ".vqe" << 250;
        QTest::newRow("255 bytes") << QString(251, 'n') + ".vqh" << 255;
        // 3 bytes each, then a 2-byte one: 83 * 3 + 2 + 4.
        QTest::newRow("non-ASCII, 255 bytes")
            << QString::fromUtf8("场").repeated(83) + QString::fromUtf8("é.vqe") << 255;
        QTest::newRow("non-ASCII, 254 bytes")
            << QString::fromUtf8("场").repeated(82) + "nn" + QString::fromUtf8("é.vqe") << 254;
        QTest::newRow("dot file at the limit") << "." + QString(254, 'd') << 255;
    }

    // Saved twice, the second over the first: each time the file holds what
    // was written last and nothing else lies beside it.
    void names() {
        QFETCH(QString, name);
        QFETCH(int, bytes);
        QCOMPARE(QFile::encodeName(name).size(), bytes);
        QVERIFY(bytes <= kNameMax);
        const QString path = dir() + "/" + name;
        const QByteArray first = oldContents();
        const QByteArray second("the second scene\0with a NUL", 27);

        QVERIFY(replaceFileContents(path, first));
        QCOMPARE(readAll(path), first);
        QCOMPARE(folderEntries(dir()), QStringList{name});
        QVERIFY(replaceFileContents(path, second));
        QCOMPARE(readAll(path), second);
        QCOMPARE(folderEntries(dir()), QStringList{name});
        // And back to a longer text, so the new file cannot be the old one cut.
        QVERIFY(replaceFileContents(path, first));
        QCOMPARE(readAll(path), first);
        QCOMPARE(folderEntries(dir()), QStringList{name});
    }

    void failedWriteKeepsOldFile_data() { names_data(); }

    // A write that fails part way (a file-size cap below the new text) gives
    // false, keeps the old file whole and leaves no temporary file behind.
    void failedWriteKeepsOldFile() {
        QFETCH(QString, name);
        const QString path = dir() + "/" + name;
        const QByteArray old("old");
        QVERIFY(replaceFileContents(path, old));
        {
            testsupport::FileSizeLimit limit(16);
            QVERIFY(limit.active());
            QVERIFY(!replaceFileContents(path, oldContents()));
        }
        QCOMPARE(readAll(path), old);
        QCOMPARE(folderEntries(dir()), QStringList{name});
    }

    // What cannot be replaced whole is refused and left alone.
    void refused() {
        QVERIFY(QDir(dir()).mkdir("folder"));
        QVERIFY(!replaceFileContents(dir() + "/folder", "x"));
        QVERIFY(QFileInfo(dir() + "/folder").isDir());
        QVERIFY(!replaceFileContents(dir() + "/no such folder/a.vqe", "x"));
        QVERIFY(!replaceFileContents(QString(), "x"));
        // One byte over the limit: no file and nothing beside it.
        QVERIFY(!replaceFileContents(dir() + "/" + QString(kNameMax + 1, 'n'), "x"));
        QCOMPARE(folderEntries(dir()), QStringList{"folder"});
    }

    // Replacing keeps what the user set on the file: a link still points to
    // the file it named, which gets the new text; the file's mode stays.
    void keepsLinkAndMode() {
        const QString target = dir() + "/" + QString(250, 't');
        const QString link = dir() + "/link.vqe";
        QVERIFY(replaceFileContents(target, "old"));
        const QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
        QVERIFY(QFile::setPermissions(target, mode));
        QVERIFY(QFile::link(target, link));

        QVERIFY(replaceFileContents(link, "new"));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(QFileInfo(link).symLinkTarget(), target);
        QCOMPARE(readAll(target), QByteArray("new"));
        QCOMPARE(QFileInfo(target).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                 mode);
        QCOMPARE(folderEntries(dir()), QStringList({"link.vqe", QString(250, 't')}));
    }
};

TARVONDEL_GUI_TEST_MAIN(MsgWorkerSceneTest)
#include "msg_worker_scene_test.moc"
