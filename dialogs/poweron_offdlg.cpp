/*
 * Start-up and shut-down delays. readDelays selects, with signals blocked, the combo entry that
 * matches each delay the product API reports. Each user change writes that box's text as tenths of
 * a second with enable 1. A refused write re-reads both boxes.
 */
#include "dialogs/poweron_offdlg.h"

#include <QComboBox>
#include <QListView>
#include <QSignalBlocker>

#include "dialogs/smalldialog.h"
#include "sonarith/product/car_audio/tdsp_sys.h"
#include "ui_poweron_offdlg.h"

namespace {

// Tenths of a second in the text shown, truncated as the device counts them.
int tenthsOf(const QComboBox* comboBox) {
    return static_cast<int>(comboBox->currentText().toDouble() * 10.0);
}

}  // namespace

PowerOn_OffDlg::PowerOn_OffDlg(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::PowerOn_OffDlgClass>()) {
    ui->setupUi(this);
    setUpSmallDialog(this, tr("开关机延时"));
    ui->comboBox->setView(new QListView(ui->comboBox));
    ui->comboBox_2->setView(new QListView(ui->comboBox_2));
    ui->label->setText(tr("开机延时（单位：s）"));
    ui->label_2->setText(tr("关机延时（单位：s）"));
    readDelays();
}

PowerOn_OffDlg::~PowerOn_OffDlg() = default;

void PowerOn_OffDlg::readDelays() {
    int startEnable = 0, startTenths = 0, stopEnable = 0, stopTenths = 0;
    // Both reads happen before anything changes. A failed read leaves its box on the entry it
    // already shows.
    bool start = tdsp_dev_sys_get_startup_delay(&startEnable, &startTenths) == 0;
    bool stop = tdsp_dev_sys_get_shutdown_delay(&stopEnable, &stopTenths) == 0;
    // Blocked, so selecting an entry here does not run the slots and write the value back to the
    // device.
    QSignalBlocker blockStart(ui->comboBox);
    QSignalBlocker blockStop(ui->comboBox_2);
    if (start)
        ui->comboBox->setCurrentIndex(delayIndex(ui->comboBox, startTenths));
    if (stop)
        ui->comboBox_2->setCurrentIndex(delayIndex(ui->comboBox_2, stopTenths));
}

int PowerOn_OffDlg::delayIndex(QComboBox* comboBox, int tenths) const {
    // For example, 25 tenths gives "2.5". Each entry is parsed as a float and formatted to one
    // decimal before comparing, so an entry "2.50" would also match.
    const QString target = QString::number(tenths / 10.0, 'f', 1);
    for (int i = 0; i < comboBox->count(); ++i) {
        float seconds = comboBox->itemText(i).toFloat();
        if (QString::number(seconds, 'f', 1) == target)
            return i;
    }
    // With signals blocked, this fallback only shows entry 0; the device keeps its own value.
    return 0;
}

// A refused delay shows again what the product API keeps.
void PowerOn_OffDlg::on_comboBox_currentIndexChanged(int value) {
    Q_UNUSED(value);
    // The index argument is unused; the box's current text is what gets written.
    if (tdsp_dev_sys_set_startup_delay(1, tenthsOf(ui->comboBox)) < 0)
        readDelays();
}

void PowerOn_OffDlg::on_comboBox_2_currentIndexChanged(int value) {
    Q_UNUSED(value);
    if (tdsp_dev_sys_set_shutdown_delay(1, tenthsOf(ui->comboBox_2)) < 0)
        readDelays();
}
