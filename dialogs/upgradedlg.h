// The firmware-upgrade dialog: reads a firmware container ("*bin"), lists one
// row per image, writes the ticked images on a worker thread of its own with
// each image's progress and result, and retries a failed image from its row.
// While a run is in progress it refuses to close and swallows the input of
// every widget it filters, the main window included.
#ifndef DIALOGS_UPGRADEDLG_H
#define DIALOGS_UPGRADEDLG_H

#include <QByteArray>
#include <QDialog>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QVector>

#include <atomic>
#include <memory>

#include "dialogs/upgradedlgthread.h"
#include "dialogs/upgradeprogress.h"

namespace Ui {
class UpgradeDlgClass;
}

class UpgradeDlg : public QDialog {
    Q_OBJECT

public:
    explicit UpgradeDlg(QWidget* parent = nullptr);
    ~UpgradeDlg() override;

    // Fills the path field and loads that file; emits nothing.
    void setFirmwarePath(QString path);
    // Installed on another widget too: swallows its mouse, key, focus-out,
    // wheel and application-deactivation events while an upgrade runs.
    bool eventFilter(QObject* watched, QEvent* event) override;

    bool isUpgrading() const { return m_upgrading; }
    // Tests: the thread and worker of the last run and retry, null once deleted.
    QThread* upgradeThread() const { return m_upgradeThread; }
    QThread* retryThread() const { return m_retryThread; }
    QObject* upgradeWorker() const { return m_upgradeWorker; }
    QObject* retryWorker() const { return m_retryWorker; }

signals:
    void si_newPath(QString path);
    void si_progress(int percent);
    void si_upgrade(QByteArray fda, QVector<int> id_list, tOtaBin otaBin);
    void si_retryUpgrade(QByteArray fda, int otaId, tOtaBin otaBin);

public slots:
    void sl_updateUI(int _cur_index);
    void update_upgradeState(int ret);
    void upgradefinished();
    void retryupgradefinished();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

public:
    // A run must never lose its dialog: accept, reject and done do nothing
    // while upgrading.
    void done(int result) override;

private slots:
    void on_pushButton_clicked();
    void on_upgradeBtn_clicked();
    void on_cancerBtn_clicked();
    void on_pushButton_close_clicked();
    void sl_retry();
    void sl_checked(bool checked);
    void sl_update_progress(int percent);

private:
    void loadFirmwareFile(QString path);
    void clearFirmware();
    void addImageRow(QString typeName, QString version, int row);
    void showDeviceVersions();
    int imageIndexOfRow(int row) const;
    int rowOfImage(int index) const;
    void resetRow(int row);
    void markRowUpgrading(int row);
    void beginRun();
    void endRun(QPointer<QThread>& thread);

    std::unique_ptr<Ui::UpgradeDlgClass> ui;
    QPoint m_pressPoint;
    QPoint m_windowPos;
    bool m_upgrading = false;
    QByteArray m_fileData;
    tOtaBin m_otaBin{};
    int m_curRow = -1;
    QVector<int> m_selection;
    QPointer<QThread> m_upgradeThread;
    QPointer<QThread> m_retryThread;
    QPointer<QObject> m_upgradeWorker;
    QPointer<QObject> m_retryWorker;
};

#endif
