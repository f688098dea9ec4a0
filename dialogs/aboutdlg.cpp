/*
 * Shows the build moment as a yyyymmddhhmmss software version. It also shows the version text a
 * connected processor reports, or a fixed model name when none is connected.
 */
#include "dialogs/aboutdlg.h"

#include <QLocale>

#include <cstring>

#include "shell/appdata.h"
#include "sonarith/product/car_audio/tdsp_firmware.h"
#include "ui_aboutdlg.h"

// Example: "Sep  7 2023" and "01:02:03". The double space collapses, giving the parts Sep, 7 and
// 2023, so the month becomes 09 and the day 07. The clock becomes 010203, for a result of
// "20230907010203". An unmatched month name leaves the month empty.
QString buildVersionString(const QString& date, const QString& time) {
    QString day = date;
    day.replace(QLatin1String("  "), QLatin1String(" "));
    QString clock = time;
    clock.remove(QLatin1Char(':'));
    const QStringList parts = day.split(QLatin1Char(' '));
    const QString monthName = parts.value(0);
    const QString dayText = parts.value(1);
    const QString year = parts.value(2);

    const QLocale english(QLocale::English, QLocale::UnitedStates);
    QString month;
    for (int m = 1; m <= 12; ++m) {
        if (english.monthName(m, QLocale::ShortFormat) == monthName) {
            month = m < 10 ? QStringLiteral("0%1").arg(m) : QString::number(m);
            break;
        }
    }
    QString dd = dayText.toInt() < 10 ? QLatin1Char('0') + dayText : dayText;
    return year + month + dd + clock;
}

AboutDlg::AboutDlg(QWidget* parent)
    : QDialog(parent, Qt::WindowFlags()), ui(std::make_unique<Ui::AboutDlgClass>()) {
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
    setWindowTitle(tr("关于"));
    setAttribute(Qt::WA_DeleteOnClose);
    showVersions();
    setFixedSize(300, 120);
}

AboutDlg::~AboutDlg() = default;

void AboutDlg::showVersions() {
    ui->label->setText(tr("软件版本信息：") +
                       buildVersionString(QStringLiteral(__DATE__), QStringLiteral(__TIME__)));
    if (!g_deviceConnected) {
        ui->label_2->setText(tr("设备版本信息：") + QStringLiteral("QVXS960E"));
        return;
    }
    // The buffer is zeroed and its last byte forced to NUL, so the text ends inside the buffer
    // even if the processor fills all of it.
    char version[TDSP_VERSION_SIZE];
    std::memset(version, 0, sizeof version);
    if (tdsp_dev_get_version(version) != 0) {
        ui->label_2->setText(tr("设备版本信息：获取设备版本失败"));
        return;
    }
    version[sizeof version - 1] = '\0';
    ui->label_2->setText(tr("设备版本信息：") + QString::fromLatin1(version));
}
