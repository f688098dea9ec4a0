// The firmware-upgrade dialog and its workers against the product API over a
// simulated processor: loading containers built here byte by byte, runs and
// retries with their progress, and what a run refuses while it lasts.
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <optional>

#include "dialogs/upgradedlg.h"
#include "dialogs/upgradedlgthread.h"
#include "gui/gui_test.h"
#include "shell/message_box.h"
#include "sim/firmware_container.h"
#include "sonarith/flow_file.h"

namespace {

using fwbin::Bytes;
using fwbin::Image;

// Copies a built container into the QByteArray form that the workers' run() calls take.
QByteArray toQ(const Bytes& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
}

// Writes the bytes to a named temporary file and returns its path, or an empty string when the
// file cannot be opened for writing.
QString writeFile(const QString& name, const Bytes& bytes) {
    QString path = tvtest::tempPath(name);
    QFile file(path);
    // Owner read and write are set before opening, so a file of this name left with no
    // permissions, as the unreadable case leaves one, can be truncated and rewritten.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    file.write(toQ(bytes));
    return path;
}

// Root opens a file whatever its mode. While this lives, the calling thread
// works without the two capabilities that override read permission, so a
// file without it cannot be read by root either; they stay permitted and come
// back on destruction. Capabilities belong to a thread: the dialog reads its
// file on the thread that holds this.
class WithoutReadOverride {
public:
    WithoutReadOverride() {
        // capget fills saved_ with the thread's current sets. When it fails, lowered_ stays false,
        // nothing is changed and the destructor restores nothing.
        if (syscall(SYS_capget, &header_, saved_) != 0)
            return;
        // Only the effective set in the first word is cleared, since both capabilities are
        // numbered below 32. The permitted set is left alone, so the saved sets can be put back.
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        // lowered_ is true only when capset succeeded, the one case where there is something to
        // restore.
        lowered_ = syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~WithoutReadOverride() {
        if (lowered_)
            syscall(SYS_capset, &header_, saved_);
    }
    // Copies are deleted so the saved sets are restored exactly once, by the object that lowered
    // them.
    WithoutReadOverride(const WithoutReadOverride&) = delete;
    WithoutReadOverride& operator=(const WithoutReadOverride&) = delete;

private:
    // Version 3 of the header pairs with two data words, hence the two-element arrays. Pid 0
    // addresses the calling thread.
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2] = {};
    bool lowered_ = false;
};

// Builds one image per entry of types, and a missing version defaults to 0x0100. Image i gets a
// pattern of 40 + 10·i bytes seeded with i + 1, so for types {1, 0} the images are 40 and 50 bytes
// and each image in a container has its own length.
std::vector<Image> imagesOf(const QVector<int>& types, const QVector<int>& versions) {
    std::vector<Image> images;
    for (int i = 0; i < types.size(); ++i)
        images.push_back({static_cast<uint8_t>(types[i]), static_cast<uint16_t>(versions.value(i, 0x0100)),
                          fwbin::pattern(40u + 10u * static_cast<size_t>(i), i + 1)});
    return images;
}

// The cells of one table row.
struct Row {
    QTableWidget* table;
    int row;
    // The first column holds a container widget with the checkbox inside, so the box is looked up
    // among its children. A row without that widget gives nullptr.
    QCheckBox* box() const {
        QWidget* cell = table->cellWidget(row, 0);
        return cell ? cell->findChild<QCheckBox*>() : nullptr;
    }
    // Columns 1 and 2 carry the type and version as items. A missing item reads as an empty string
    // instead of dereferencing null.
    QString type() const { return table->item(row, 1) ? table->item(row, 1)->text() : QString(); }
    QString version() const { return table->item(row, 2) ? table->item(row, 2)->text() : QString(); }
    // Columns 3 and 4 hold the progress bar and the state button as cell widgets. qobject_cast
    // gives nullptr if a cell holds anything else.
    QProgressBar* bar() const { return qobject_cast<QProgressBar*>(table->cellWidget(row, 3)); }
    QPushButton* state() const { return qobject_cast<QPushButton*>(table->cellWidget(row, 4)); }
};

Row rowAt(QTableWidget* table, int row) {
    return Row{table, row};
}

// Collects the texts of the QLabel items in layout order, skipping other items. When labels is
// given, it receives the same labels in the same order, so callers can check their format and
// colour.
QStringList labelTexts(QVBoxLayout* layout, QList<QLabel*>* labels = nullptr) {
    QStringList texts;
    for (int i = 0; i < layout->count(); ++i) {
        if (auto* label = qobject_cast<QLabel*>(layout->itemAt(i)->widget())) {
            texts << label->text();
            if (labels)
                labels->append(label);
        }
    }
    return texts;
}

// The targets written so far, with their erase flags.
QStringList written(sim::CarAudio& car) {
    // Each entry reads target/id, for example "OTA_BT/0" for a BT image written with erase flag 0.
    // The list follows the processor's order of writes.
    QStringList out;
    for (const sim::CarFirmware& fw : car.state().firmware)
        out << QStringLiteral("%1/%2").arg(QString::fromStdString(fw.target)).arg(fw.id);
    return out;
}

// The dialog follows the pointer, so one move: each further step would be
// mapped from where the dialog already went.
void dragBy(QWidget* widget, QPoint delta) {
    // The press lands 20 by 10 pixels inside the widget, so the drag starts on the dialog itself
    // and its pos() should shift by exactly delta.
    const QPoint from(20, 10);
    tvtest::drag(widget, from, from + delta, 1);
}

// What a worker emitted, in order.
struct WorkerLog {
    QStringList events;
    template <typename Worker>
    void watch(Worker* worker) {
        // sendOtaId exists only on UpgradeDlgThread. The if constexpr lets the same watch()
        // compile for RetryUpgradeThread, whose log then holds only states and finishes.
        if constexpr (std::is_same_v<Worker, UpgradeDlgThread>)
            QObject::connect(worker, &UpgradeDlgThread::sendOtaId,
                             [this](int id) { events << QStringLiteral("id %1").arg(id); });
        // These connections have no context object, so each lambda runs where the signal is
        // emitted. The tests call run() directly, which keeps the log on the test thread and in
        // emission order.
        QObject::connect(worker, &Worker::sendUpgradeState,
                         [this](int state) { events << QStringLiteral("state %1").arg(state); });
        QObject::connect(worker, &Worker::sendFinishState, [this] { events << QStringLiteral("finish"); });
    }
};

tOtaBin parsed(const Bytes& file) {
    // The workers take both the raw bytes and a parsed table of the same container. The table
    // starts zeroed and the parser's return value is ignored, so a test can pair a table parsed
    // from the whole file with bytes cut short.
    tOtaBin bin{};
    tdsp_otaBin_parse(file.data(), static_cast<unsigned>(file.size()), &bin);
    return bin;
}

}  // namespace

class UpgradeDlgTest : public tvtest::GuiTest {
    Q_OBJECT

private slots:
    void init() {
        // A poll interval of 1 keeps simulated runs short. The erase flag is reset because several
        // tests set it and the workers read it.
        flow_set_ota_poll_interval(1);
        g_upgradeEraseFlag = 0;
    }
    // Set back to 0 after each test, so a test's own interval, such as duringARun's, does not
    // carry over.
    void cleanup() { flow_set_ota_poll_interval(0); }

    // Type codes as the rows show them: 0 DSP, 1 BT, 2 WIFI, 3 LINE, 4 DSD. Type-0 rows come after
    // all others, in file order, and a version word shows as high byte dot low byte in decimal, so
    // 0x0A05 reads "10.5".
    void loading_data() {
        QTest::addColumn<QVector<int>>("types");
        QTest::addColumn<QVector<int>>("versions");
        QTest::addColumn<QStringList>("rowTypes");
        QTest::addColumn<QStringList>("rowVersions");
        // Types {1, 0, 3} give rows BT, LINE, DSP. The DSP image moves from index 1 to the last
        // row, while BT and LINE keep their relative order.
        QTest::newRow("BT, DSP, LINE: DSP last")
            << QVector<int>{1, 0, 3} << QVector<int>{0x0101, 0x0102, 0x0103}
            << QStringList{"BT", "LINE", "DSP"} << QStringList{"1.1", "1.3", "1.2"};
        QTest::newRow("one DSP image in row 0")
            << QVector<int>{0} << QVector<int>{0x0200} << QStringList{"DSP"} << QStringList{"2.0"};
        QTest::newRow("one DSD image in row 0")
            << QVector<int>{4} << QVector<int>{0x0001} << QStringList{"DSD"} << QStringList{"0.1"};
        QTest::newRow("versions high.low in decimal")
            << QVector<int>{1, 2} << QVector<int>{0x0102, 0x0A05} << QStringList{"BT", "WIFI"}
            << QStringList{"1.2", "10.5"};
        QTest::newRow("two BT images, two rows") << QVector<int>{1, 1} << QVector<int>{0x0101, 0x0202}
                                                 << QStringList{"BT", "BT"} << QStringList{"1.1", "2.2"};
        // Types {0, 4, 0}: the DSD image (version 0x0003, "0.3") rises to row 0, and the two DSP
        // images follow in file order as "0.1" then "0.2".
        QTest::newRow("two DSP images fill the bottom rows in order")
            << QVector<int>{0, 4, 0} << QVector<int>{0x0001, 0x0003, 0x0002}
            << QStringList{"DSD", "DSP", "DSP"} << QStringList{"0.3", "0.1", "0.2"};
    }

    void loading() {
        QFETCH(QVector<int>, types);
        QFETCH(QVector<int>, versions);
        QFETCH(QStringList, rowTypes);
        QFETCH(QStringList, rowVersions);
        QString path = writeFile("load.bin", fwbin::container(imagesOf(types, versions)));
        UpgradeDlg dlg;
        // Setting the path directly must not emit si_newPath. Only choosing a file through the
        // chooser does, as badFileEmptiesTheTable checks.
        QSignalSpy newPath(&dlg, &UpgradeDlg::si_newPath);
        dlg.setFirmwarePath(path);
        TV_FIND(table, QTableWidget, &dlg, "tableWidget");
        TV_FIND(lineEdit, QLineEdit, &dlg, "lineEdit");
        QCOMPARE(lineEdit->text(), path);
        QVERIFY(lineEdit->isReadOnly());
        QCOMPARE(newPath.count(), 0);
        QCOMPARE(table->rowCount(), rowTypes.size());
        // Each freshly loaded row is unticked, its bar at 0 with no text, and its state button
        // empty and disabled.
        for (int r = 0; r < table->rowCount(); ++r) {
            Row row = rowAt(table, r);
            QCOMPARE(row.type(), rowTypes[r]);
            QCOMPARE(row.version(), rowVersions[r]);
            QVERIFY(row.box() && !row.box()->isChecked());
            QVERIFY(row.bar() && row.bar()->value() == 0 && !row.bar()->isTextVisible());
            QVERIFY(row.state() && row.state()->text().isEmpty() && !row.state()->isEnabled());
        }
    }

    // Each row writes the image it was built from, and its progress lands there.
    void eachRowWritesItsOwnImage_data() {
        // imageOfRow maps each table row to the index of the image it came from, following the
        // reordering checked in loading. With {1, 0, 3}, row 1 is LINE (image 2) and row 2 is DSP
        // (image 1).
        QTest::addColumn<QVector<int>>("types");
        QTest::addColumn<QVector<int>>("imageOfRow");
        QTest::newRow("BT, DSP, LINE") << QVector<int>{1, 0, 3} << QVector<int>{0, 2, 1};
        QTest::newRow("two BT images") << QVector<int>{1, 1} << QVector<int>{0, 1};
        QTest::newRow("two DSP images") << QVector<int>{0, 4, 0} << QVector<int>{1, 0, 2};
    }

    void eachRowWritesItsOwnImage() {
        QFETCH(QVector<int>, types);
        QFETCH(QVector<int>, imageOfRow);
        tvtest::Product product;
        product.setConnected(true);
        std::vector<Image> images = imagesOf(types, {});
        QString path = writeFile("own.bin", fwbin::container(images));
        // A new dialog for each row means no earlier result is left in the table, so only the
        // ticked row can show one.
        for (int r = 0; r < imageOfRow.size(); ++r) {
            UpgradeDlg dlg;
            dlg.setFirmwarePath(path);
            TV_FIND(table, QTableWidget, &dlg, "tableWidget");
            TV_FIND(upgradeBtn, QPushButton, &dlg, "upgradeBtn");
            rowAt(table, r).box()->setChecked(true);
            // Counting writes before the click shows that ticking one row adds exactly one
            // firmware write.
            size_t before = product.car().state().firmware.size();
            upgradeBtn->click();
            QTRY_VERIFY_WITH_TIMEOUT(!dlg.isUpgrading(), 20000);
            sim::CarAudioState s = product.car().state();
            QCOMPARE(s.firmware.size(), before + 1);
            // Each image in the container has its own length, so writing the image of the wrong
            // row would give different bytes here.
            QVERIFY2(s.firmware.back().image == fwbin::imageBytes(images[static_cast<size_t>(imageOfRow[r])]),
                     qPrintable(QStringLiteral("row %1").arg(r)));
            // Only the ticked row gets "成功" and a full bar. Unticked rows keep empty text and zero
            // progress.
            for (int other = 0; other < table->rowCount(); ++other) {
                Row row = rowAt(table, other);
                QCOMPARE(row.state()->text(), other == r ? QStringLiteral("成功") : QString());
                QCOMPARE(row.bar()->value(), other == r ? 100 : 0);
            }
        }
    }

    // A file that is empty, refused, not a file or not readable leaves nothing
    // armed: the ticked images of the file before are not written.
    void badFileEmptiesTheTable_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("refused container") << "refused";
        QTest::newRow("empty file") << "empty";
        QTest::newRow("directory") << "directory";
        QTest::newRow("home folder") << "home";
        QTest::newRow("unreadable file") << "unreadable";
    }

    void badFileEmptiesTheTable() {
        QFETCH(QString, kind);
        tvtest::Product product;
        product.setConnected(true);
        // good.bin is loaded first and both its rows ticked, so the test shows that choosing a bad
        // file drops those ticks instead of writing them.
        QString good = writeFile("good.bin", fwbin::container(imagesOf({1, 0}, {})));
        QString path;
        // Stays empty except in the unreadable case. It is declared at this level so the lowered
        // capabilities last to the end, covering the dialog's read of the file on this thread.
        std::optional<WithoutReadOverride> noOverride;
        if (kind == "refused") {
            Bytes bad = fwbin::container(imagesOf({1, 0}, {}));
            // Flipping one bit of byte 3 is enough for the dialog to refuse the whole container.
            bad[3] ^= 0x40;
            path = writeFile("refused.bin", bad);
        } else if (kind == "empty") {
            path = writeFile("empty.bin", {});
        } else if (kind == "directory") {
            path = tvtest::tempPath("folder.bin");
            // A directory whose name ends in .bin, chosen as if it were a container file.
            QDir().mkpath(path);
        } else if (kind == "home") {
            // The home folder is an existing directory that the test does not create.
            path = QDir::homePath();
        } else {
            path = writeFile("unreadable.bin", fwbin::container(imagesOf({3}, {})));
            // All permission bits are cleared. The probe then confirms, with the override
            // capabilities lowered, that reading really fails before the dialog tries.
            QFile::setPermissions(path, QFileDevice::Permissions());
            noOverride.emplace();
            QFile probe(path);
            if (probe.open(QIODevice::ReadOnly))
                QSKIP("this file system does not enforce read permission");
        }
        UpgradeDlg dlg;
        dlg.setFirmwarePath(good);
        TV_FIND(table, QTableWidget, &dlg, "tableWidget");
        TV_FIND(choose, QPushButton, &dlg, "pushButton");
        TV_FIND(upgradeBtn, QPushButton, &dlg, "upgradeBtn");
        TV_FIND(lineEdit, QLineEdit, &dlg, "lineEdit");
        QCOMPARE(table->rowCount(), 2);
        rowAt(table, 0).box()->setChecked(true);
        rowAt(table, 1).box()->setChecked(true);

        QSignalSpy newPath(&dlg, &UpgradeDlg::si_newPath);
        // The chooser is primed with path, so clicking pushButton behaves as a pick of that file,
        // as the signal checks below confirm.
        FileDialog::setNextFileName(path);
        choose->click();
        // The chooser opens at the file currently loaded, good.bin.
        QCOMPARE(FileDialog::lastDir(), good);
        // Choosing emits si_newPath once with the chosen path, even when that file is then
        // refused.
        QCOMPARE(newPath.count(), 1);
        QCOMPARE(newPath.at(0).at(0).toString(), path);
        QCOMPARE(lineEdit->text(), path);
        // A refused or unreadable choice leaves the table empty instead of keeping good.bin's
        // rows.
        QCOMPARE(table->rowCount(), 0);

        // Upgrading with the emptied table must end without any write, so no tick from the earlier
        // file survives.
        upgradeBtn->click();
        QTRY_VERIFY_WITH_TIMEOUT(!dlg.isUpgrading(), 20000);
        QVERIFY(upgradeBtn->isVisible() || !dlg.isVisible());
        QCOMPARE(written(product.car()), QStringList());
    }

    void cancelledFileDialogChangesNothing() {
        QString good = writeFile("kept.bin", fwbin::container(imagesOf({1}, {})));
        UpgradeDlg dlg;
        dlg.setFirmwarePath(good);
        TV_FIND(choose, QPushButton, &dlg, "pushButton");
        TV_FIND(table, QTableWidget, &dlg, "tableWidget");
        QSignalSpy newPath(&dlg, &UpgradeDlg::si_newPath);
        // An empty name is what a cancelled chooser returns: no signal is emitted, and the loaded
        // row stays.
        FileDialog::setNextFileName(QString());
        choose->click();
        QCOMPARE(newPath.count(), 0);
        QCOMPARE(table->rowCount(), 1);
    }

    void versionLines_data() {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("lines");
        // Replies carry "version=" followed by the text. The prefix is dropped and each line
        // becomes a label, while an unconnected product gives one failure label instead.
        QTest::newRow("one line") << true << "version=QVB540_V1.0.7" << QStringList{"QVB540_V1.0.7"};
        // Splitting "a\nb\n" at line breaks gives three parts, the last one empty, and each part
        // gets its own label.
        QTest::newRow("a trailing line break gives an empty last label") << true << "version=a\nb\n"
                                                                         << QStringList{"a", "b", ""};
        QTest::newRow("markup shown literally") << true << "version=<b>x</b>" << QStringList{"<b>x</b>"};
        QTest::newRow("unconnected") << false << "" << QStringList{"获取设备版本信息失败"};
    }

    void versionLines() {
        QFETCH(bool, connected);
        QFETCH(QString, reply);
        QFETCH(QStringList, lines);
        tvtest::Product product;
        product.setConnected(connected);
        // An empty reply column means no canned reply is set for that row.
        if (!reply.isEmpty())
            product.car().replyWith("version", reply.toStdString());
        UpgradeDlg dlg;
        TV_FIND(msgLayout, QVBoxLayout, &dlg, "msgLayout");
        QList<QLabel*> labels;
        // The labels already exist after construction, with no further call on the dialog.
        QCOMPARE(labelTexts(msgLayout, &labels), lines);
        for (QLabel* label : labels) {
            // Plain text keeps markup such as "<b>x</b>" from being rendered.
            QCOMPARE(label->textFormat(), Qt::PlainText);
            QCOMPARE(label->alignment(), Qt::AlignCenter);
            // Polishing applies the style before the palette is read, so the colour compared is
            // the one the label is drawn with.
            label->ensurePolished();
            QColor colour = label->palette().color(label->foregroundRole());
            // Only the failure label is red. Version lines from a connected product use another
            // colour.
            QCOMPARE(colour == QColor(Qt::red), !connected);
        }
    }

    // The main window's way: a child of the window, filtering its events,
    // run with exec(). BT and DSP both ticked, "仅升级".
    void runWritesTickedImagesWithProgress() {
        tvtest::Product product;
        product.setConnected(true);
        // Each update then reports these three percentages in turn, and the row being written
        // shows each of them.
        product.car().edit([](sim::CarAudioState& s) { s.otaPercents = {30, 60, 100}; });
        // BT and DSP are types 1 and 0, so they are also rows 0 and 1 of the table.
        std::vector<Image> images = {{1, 0x0105, fwbin::pattern(600, 3)},
                                     {0, 0x0207, fwbin::pattern(1000, 4)}};
        Bytes file = fwbin::container(images);
        QString path = writeFile("run.bin", file);

        QWidget mainWindow;
        // The dialog is parented to the window and filters the window's events. It must still
        // delete itself after closing, which guard shows.
        auto* dlg = new UpgradeDlg(&mainWindow);
        mainWindow.installEventFilter(dlg);
        dlg->setFirmwarePath(path);
        // QPointers become null when their object is deleted, so the end of the test can check
        // that the dialog, its thread and its worker are all gone.
        QPointer<UpgradeDlg> guard(dlg);
        QPointer<QThread> thread;
        QPointer<QObject> worker;
        QList<int> bt, dsp;
        QStringList states;
        // exec() blocks in the modal loop, so all work on the dialog happens in this callback,
        // which receives the modal widget.
        tvtest::ModalDriver driver([&](QWidget* modal) {
            QCOMPARE(modal, static_cast<QWidget*>(dlg));
            TV_FIND(table, QTableWidget, dlg, "tableWidget");
            TV_FIND(upgradeBtn, QPushButton, dlg, "upgradeBtn");
            TV_FIND(tips, QLabel, dlg, "tips");
            // Every value the bars take is recorded, so the full sequence can be compared after
            // the run.
            QObject::connect(rowAt(table, 0).bar(), &QProgressBar::valueChanged, [&](int v) { bt << v; });
            QObject::connect(rowAt(table, 1).bar(), &QProgressBar::valueChanged, [&](int v) { dsp << v; });
            rowAt(table, 0).box()->setChecked(true);
            rowAt(table, 1).box()->setChecked(true);
            QVERIFY(!tips->isVisible());
            upgradeBtn->click();
            // The thread and worker already exist when the click returns.
            thread = dlg->upgradeThread();
            worker = dlg->upgradeWorker();
            QVERIFY(thread && worker);
            QCOMPARE(tips->text(), QStringLiteral("升级过程中请勿退出！"));
            QTRY_VERIFY_WITH_TIMEOUT(!dlg->isUpgrading(), 20000);
            // After the run the tips label hides and the upgrade button returns. The state buttons
            // stay disabled because both rows succeeded, and the bars now show their text.
            QVERIFY(!tips->isVisible() && upgradeBtn->isVisible());
            for (int r = 0; r < 2; ++r) {
                states << rowAt(table, r).state()->text();
                QVERIFY(!rowAt(table, r).state()->isEnabled());
                QVERIFY(rowAt(table, r).bar()->isTextVisible());
            }
            // Escape ends exec() once the run is over. During a run it is swallowed, as duringARun
            // shows.
            QTest::keyClick(dlg, Qt::Key_Escape);
        });
        dlg->exec();
        // wait() reports whether the callback ran through its checks.
        QVERIFY(driver.wait());
        QTRY_VERIFY(guard.isNull());
        QTRY_VERIFY(thread.isNull());
        QVERIFY(worker.isNull());
        // g_upgradeDlg is cleared by the time the dialog is gone, so no pointer to a deleted
        // dialog remains.
        QVERIFY(g_upgradeDlg.load() == nullptr);

        sim::CarAudioState s = product.car().state();
        QCOMPARE(written(product.car()), (QStringList{"OTA_BT/0", "OTA_DSP/0"}));
        // The container has an 8-byte head followed by the images back to back. Each written image
        // is 8 bytes longer than its pattern, so BT spans file bytes 8 to 616 and DSP the 1008
        // bytes from 616 to the end.
        QCOMPARE(s.firmware[0].image, Bytes(file.begin() + 8, file.begin() + 8 + 608));
        QCOMPARE(s.firmware[1].image, Bytes(file.begin() + 8 + 608, file.end()));
        // size is the length of each written image, matching those spans.
        QCOMPARE(s.firmware[0].size, 608);
        QCOMPARE(s.firmware[1].size, 1008);
        // 256-byte pieces: 256, 512 and 608 of 608 bytes, then the processor's own 30, 60, 100.
        QCOMPARE(bt, (QList<int>{42, 84, 100, 30, 60, 100}));
        // 256, 512, 768 and 1008 of 1008 bytes.
        QCOMPARE(dsp, (QList<int>{25, 50, 76, 100, 30, 60, 100}));
        QCOMPARE(states, (QStringList{"成功", "成功"}));
    }

    void refusedImageIsRetriedWithTheOptionNowChosen() {
        tvtest::Product product;
        product.setConnected(true);
        std::vector<Image> images = {{1, 0x0105, fwbin::pattern(300, 5)},
                                     {0, 0x0207, fwbin::pattern(500, 6)}};
        Bytes file = fwbin::container(images);
        UpgradeDlg dlg;
        dlg.setFirmwarePath(writeFile("retry.bin", file));
        dlg.show();
        TV_FIND(table, QTableWidget, &dlg, "tableWidget");
        TV_FIND(upgradeBtn, QPushButton, &dlg, "upgradeBtn");
        TV_FIND(cpBtn, QRadioButton, &dlg, "cpBtn");
        // BT (type 1) sorts above DSP (type 0), so rows 0 and 1 are BT and DSP.
        Row bt = rowAt(table, 0), dsp = rowAt(table, 1);
        bt.box()->setChecked(true);
        dsp.box()->setChecked(true);
        // The head record goes through, BT's first data record is refused.
        product.car().failFileRecord(1, 0xFD);
        upgradeBtn->click();
        QTRY_VERIFY_WITH_TIMEOUT(!dlg.isUpgrading(), 20000);
        // The refused image leaves its row on "重试" with the button enabled, while the other ticked
        // image is still written.
        QCOMPARE(bt.state()->text(), QStringLiteral("重试"));
        QVERIFY(bt.state()->isEnabled());
        QCOMPARE(dsp.state()->text(), QStringLiteral("成功"));
        QVERIFY(!dsp.state()->isEnabled());

        // cpBtn is chosen only after the first run. The retry's write below carries id 1 where the
        // first run wrote 0, so the retry reads the option as it is now.
        QTest::mouseClick(cpBtn, Qt::LeftButton);
        QVERIFY(cpBtn->isChecked());
        // Clicking a failed row's state button starts a retry of that one image at once.
        bt.state()->click();
        QVERIFY(dlg.isUpgrading());
        QCOMPARE(bt.state()->text(), QStringLiteral("正在升级"));
        // The retry has its own thread and worker, and both are deleted once it finishes.
        QPointer<QThread> thread = dlg.retryThread();
        QPointer<QObject> worker = dlg.retryWorker();
        QTRY_VERIFY_WITH_TIMEOUT(!dlg.isUpgrading(), 20000);
        QCOMPARE(bt.state()->text(), QStringLiteral("成功"));
        QCOMPARE(dsp.state()->text(), QStringLiteral("成功"));
        // The retry adds a third write instead of replacing any, and it writes the same BT image.
        QCOMPARE(written(product.car()), (QStringList{"OTA_BT/0", "OTA_DSP/0", "OTA_BT/1"}));
        QCOMPARE(product.car().state().firmware.back().image, fwbin::imageBytes(images[0]));
        QTRY_VERIFY(thread.isNull());
        QVERIFY(worker.isNull());
    }

    // Without a connection every ticked row fails and becomes retryable, and nothing reaches the
    // processor.
    void unconnectedRunMarksEveryRowRetry() {
        tvtest::Product product;
        product.setConnected(false);
        UpgradeDlg dlg;
        dlg.setFirmwarePath(writeFile("unconnected.bin", fwbin::container(imagesOf({0, 1, 3}, {}))));
        TV_FIND(table, QTableWidget, &dlg, "tableWidget");
        TV_FIND(upgradeBtn, QPushButton, &dlg, "upgradeBtn");
        for (int r = 0; r < 3; ++r)
            rowAt(table, r).box()->setChecked(true);
        upgradeBtn->click();
        QTRY_VERIFY_WITH_TIMEOUT(!dlg.isUpgrading(), 20000);
        for (int r = 0; r < 3; ++r) {
            QCOMPARE(rowAt(table, r).state()->text(), QStringLiteral("重试"));
            QVERIFY(rowAt(table, r).state()->isEnabled());
        }
        QCOMPARE(written(product.car()), QStringList());
    }

    void nothingTickedWritesNothing() {
        tvtest::Product product;
        product.setConnected(true);
        UpgradeDlg dlg;
        dlg.setFirmwarePath(writeFile("none.bin", fwbin::container(imagesOf({1, 0}, {}))));
        dlg.show();
        TV_FIND(upgradeBtn, QPushButton, &dlg, "upgradeBtn");
        TV_FIND(cancerBtn, QPushButton, &dlg, "cancerBtn");
        upgradeBtn->click();
        // The upgrade button hides at once even with nothing ticked. The run then ends straight
        // away and both buttons come back.
        QVERIFY(!upgradeBtn->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!dlg.isUpgrading(), 20000);
        QVERIFY(upgradeBtn->isVisible() && cancerBtn->isVisible());
        QCOMPARE(written(product.car()), QStringList());
    }

    void idleKeysAndDragging() {
        // Created on the heap because Escape makes the dialog delete itself, which guard detects.
        UpgradeDlg* dlg = new UpgradeDlg;
        QPointer<UpgradeDlg> guard(dlg);
        dlg->move(100, 100);
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg));
        QPoint at = dlg->pos();
        dragBy(dlg, QPoint(30, 40));
        QCOMPARE(dlg->pos(), at + QPoint(30, 40));
        // Return and other keys neither accept nor close an idle dialog. Only Escape closes it.
        QTest::keyClick(dlg, Qt::Key_Return);
        QTest::keyClick(dlg, Qt::Key_A);
        QVERIFY(dlg->isVisible());
        QTest::keyClick(dlg, Qt::Key_Escape);
        QTRY_VERIFY(guard.isNull());
    }

    void closeButtonsCloseWhileIdle_data() {
        QTest::addColumn<QString>("button");
        // Both the cancel button and the title-bar close button delete an idle dialog.
        QTest::newRow("取消") << "cancerBtn";
        QTest::newRow("title bar") << "pushButton_close";
    }

    void closeButtonsCloseWhileIdle() {
        QFETCH(QString, button);
        UpgradeDlg* dlg = new UpgradeDlg;
        QPointer<UpgradeDlg> guard(dlg);
        dlg->show();
        TV_FIND(close, QPushButton, dlg, button);
        close->click();
        QTRY_VERIFY(guard.isNull());
    }

    void workerRun_data() {
        QTest::addColumn<QVector<int>>("list");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QStringList>("targets");
        // Types {1, 1, 2}: index 2 is the WIFI image, written as DSP_WIFI, and index 0 is the
        // first BT image, written as OTA_BT. The order of the list is the order of the writes.
        QTest::newRow("[2, 0]") << QVector<int>{2, 0}
                                << QStringList{"id 2", "state 0", "id 0", "state 0", "finish"}
                                << QStringList{"DSP_WIFI/0", "OTA_BT/0"};
        // An empty list still ends with exactly one finish.
        QTest::newRow("[]") << QVector<int>{} << QStringList{"finish"} << QStringList{};
        // An index outside the three images, above or below, gives state -6 and no write, but the
        // run goes on to the next index.
        QTest::newRow("an index outside the container")
            << QVector<int>{3, -1} << QStringList{"id 3", "state -6", "id -1", "state -6", "finish"}
            << QStringList{};
    }

    void workerRun() {
        QFETCH(QVector<int>, list);
        QFETCH(QStringList, events);
        QFETCH(QStringList, targets);
        tvtest::Product product;
        product.setConnected(true);
        Bytes file = fwbin::container(imagesOf({1, 1, 2}, {}));
        // run() is called directly, so the work happens on the test thread and is complete before
        // the checks.
        UpgradeDlgThread worker;
        WorkerLog log;
        log.watch(&worker);
        worker.run(toQ(file), list, parsed(file));
        QCOMPARE(log.events, events);
        QCOMPARE(written(product.car()), targets);
    }

    void workerRefusesAnImageBeyondTheBytes() {
        tvtest::Product product;
        product.setConnected(true);
        // Chopping the last byte leaves image 0 whole but makes image 1, the LINE image at the
        // end, run past the bytes the worker gets.
        Bytes file = fwbin::container(imagesOf({1, 3}, {}));
        QByteArray cut = toQ(file);
        cut.chop(1);
        UpgradeDlgThread worker;
        WorkerLog log;
        log.watch(&worker);
        // The table is parsed from the whole file and still counts the cut byte, so the refusal
        // comes from checking each image against the bytes actually passed.
        worker.run(cut, {0, 1}, parsed(file));
        QCOMPARE(log.events, (QStringList{"id 0", "state 0", "id 1", "state -6", "finish"}));
        RetryUpgradeThread retry;
        WorkerLog retried;
        retried.watch(&retry);
        // RetryUpgradeThread emits no id, only a state and a finish per run. The same index is
        // refused with the cut bytes and written with the whole file.
        retry.run(cut, 1, parsed(file));
        retry.run(toQ(file), 1, parsed(file));
        QCOMPARE(retried.events, (QStringList{"state -6", "finish", "state 0", "finish"}));
        QCOMPARE(written(product.car()), (QStringList{"OTA_BT/0", "DSP_LINE/0"}));
    }

    // The flag changes after the run has started: every write keeps the first.
    void workerKeepsTheEraseFlagOfTheStart_data() {
        QTest::addColumn<int>("flag");
        QTest::newRow("仅升级") << 0;
        QTest::newRow("升级并清除") << 1;
    }

    void workerKeepsTheEraseFlagOfTheStart() {
        QFETCH(int, flag);
        tvtest::Product product;
        product.setConnected(true);
        Bytes file = fwbin::container(imagesOf({1, 3, 0}, {}));
        g_upgradeEraseFlag = flag;
        UpgradeDlgThread worker;
        // Each sendOtaId sets the global to the other value, so from the first image on the flag
        // no longer matches the one at the start.
        QObject::connect(&worker, &UpgradeDlgThread::sendOtaId, [flag] { g_upgradeEraseFlag = 1 - flag; });
        worker.run(toQ(file), {0, 1, 2}, parsed(file));
        QString id = QString::number(flag);
        // Every write still carries the starting flag as its id. With flag 1 that is "OTA_BT/1",
        // "DSP_LINE/1" and "OTA_DSP/1".
        QCOMPARE(written(product.car()), (QStringList{"OTA_BT/" + id, "DSP_LINE/" + id, "OTA_DSP/" + id}));
        RetryUpgradeThread retry;
        // Restored before the retry, because the lambda above left the other value in place.
        g_upgradeEraseFlag = flag;
        retry.run(toQ(file), 2, parsed(file));
        QCOMPARE(written(product.car()).last(), "OTA_DSP/" + id);
    }

    // While a run lasts nothing can end the dialog or change what it writes.
    void duringARun() {
        tvtest::Product product;
        product.setConnected(true);
        // A slower poll than init's keeps the run going long enough to probe the dialog while it
        // lasts.
        flow_set_ota_poll_interval(50);
        // The DSP image's update creeps up one percent per poll until released.
        product.car().edit([](sim::CarAudioState& s) {
            // The list stops at 99 and never reaches 100, so the DSP update stays in progress.
            s.otaPercents.clear();
            for (int p = 1; p < 100; ++p)
                s.otaPercents.push_back(p);
        });
        // BT's first data record is refused, so BT fails while DSP is still updating. The run then
        // has a failed row whose retry can be tried.
        product.car().failFileRecord(1, 0xFD);
        QWidget mainWindow;
        auto* dlg = new UpgradeDlg(&mainWindow);
        mainWindow.installEventFilter(dlg);
        QPointer<UpgradeDlg> guard(dlg);
        dlg->setFirmwarePath(writeFile("during.bin", fwbin::container(imagesOf({1, 0}, {}))));
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg));
        TV_FIND(table, QTableWidget, dlg, "tableWidget");
        TV_FIND(upgradeBtn, QPushButton, dlg, "upgradeBtn");
        TV_FIND(cpBtn, QRadioButton, dlg, "cpBtn");
        TV_FIND(upBtn, QRadioButton, dlg, "upBtn");
        TV_FIND(choose, QPushButton, dlg, "pushButton");
        Row bt = rowAt(table, 0), dspRow = rowAt(table, 1);

        // Input and deactivation events. The filter returns true for these only while a run lasts.
        const QList<QEvent::Type> swallowed = {QEvent::MouseButtonPress,
                                               QEvent::MouseButtonRelease,
                                               QEvent::MouseButtonDblClick,
                                               QEvent::MouseMove,
                                               QEvent::KeyPress,
                                               QEvent::KeyRelease,
                                               QEvent::FocusOut,
                                               QEvent::Wheel,
                                               QEvent::ApplicationDeactivate};
        // These are the QEvent::Type values of the names above, so the list is pinned to Qt's
        // numbering as well as by name.
        QCOMPARE(QList<int>({swallowed.begin(), swallowed.end()}),
                 (QList<int>{2, 3, 4, 5, 6, 7, 9, 31, 122}));
        // Focus-in, hover, paint, show and resize events pass whether or not a run lasts.
        const QList<QEvent::Type> passed = {QEvent::FocusIn, QEvent::Enter, QEvent::Leave,    QEvent::Resize,
                                            QEvent::Paint,   QEvent::Show,  QEvent::HoverMove};
        // The main window is included because the dialog filters its events too, so input there is
        // cut off during a run as well.
        const QList<QObject*> targets = {dlg, upBtn, cpBtn, choose, table, &mainWindow};
        // Calls eventFilter directly with a bare event of each type on every target. A wrong
        // answer reports the target's name and the numeric type.
        auto checkFilter = [&](bool upgrading) {
            for (QObject* target : targets) {
                for (QEvent::Type type : swallowed + passed) {
                    QEvent event(type);
                    bool expected = upgrading && swallowed.contains(type);
                    QVERIFY2(
                        dlg->eventFilter(target, &event) == expected,
                        qPrintable(QStringLiteral("%1, event %2").arg(target->objectName()).arg(int(type))));
                }
            }
        };
        checkFilter(false);

        bt.box()->setChecked(true);
        dspRow.box()->setChecked(true);
        upgradeBtn->click();
        // When DSP shows "正在升级", BT has already failed, and the run is held by percentages below
        // 100.
        QTRY_COMPARE_WITH_TIMEOUT(dspRow.state()->text(), QStringLiteral("正在升级"), 20000);
        QCOMPARE(bt.state()->text(), QStringLiteral("重试"));
        QVERIFY(bt.state()->isEnabled());
        QVERIFY(dlg->isUpgrading());

        checkFilter(true);
        // Real input on the filtered widgets goes nowhere.
        QTest::mouseClick(cpBtn, Qt::LeftButton);
        // The click is swallowed, so the option cannot change during the run.
        QVERIFY(!cpBtn->isChecked());
        QTest::keyClick(dlg, Qt::Key_Escape);
        QVERIFY(dlg->isVisible());
        // Ticks are undone.
        bt.box()->setChecked(false);
        // Unticking is reverted at once, so the set of images cannot change during the run.
        QVERIFY(bt.box()->isChecked());
        // A failed row's retry waits for the end of the run.
        bt.state()->click();
        // No retry thread is started while the run lasts.
        QVERIFY(!dlg->retryThread());
        // Closing is refused whichever way it is asked.
        QVERIFY(!dlg->close());
        dlg->reject();
        dlg->accept();
        QCloseEvent close;
        QApplication::sendEvent(dlg, &close);
        QVERIFY(!close.isAccepted());
        QVERIFY(dlg->isVisible());
        // Dragging is off too.
        QPoint at = dlg->pos();
        dragBy(dlg, QPoint(30, 40));
        // The position is unchanged because the drag is swallowed.
        QCOMPARE(dlg->pos(), at);

        // Taken before the release, so their deletion after the run can be observed.
        QPointer<QThread> thread = dlg->upgradeThread();
        QPointer<QObject> worker = dlg->upgradeWorker();
        // A single 100 ends the DSP update, which lets the run finish.
        product.car().edit([](sim::CarAudioState& s) { s.otaPercents = {100}; });
        QTRY_VERIFY_WITH_TIMEOUT(!dlg->isUpgrading(), 20000);
        QCOMPARE(dspRow.state()->text(), QStringLiteral("成功"));
        // The refused BT attempt still appears in the processor's list next to DSP. The retry
        // click during the run added nothing.
        QCOMPARE(written(product.car()), (QStringList{"OTA_BT/0", "OTA_DSP/0"}));
        // Once the run is over, the filter lets every event through again.
        checkFilter(false);
        QTRY_VERIFY(thread.isNull());
        QVERIFY(worker.isNull());

        // Escape now closes and deletes the dialog, and g_upgradeDlg is cleared with it.
        QTest::keyClick(dlg, Qt::Key_Escape);
        QTRY_VERIFY(guard.isNull());
        QVERIFY(g_upgradeDlg.load() == nullptr);
    }
};

TARVONDEL_GUI_TEST_MAIN(UpgradeDlgTest)
#include "upgradedlg_test.moc"
