/*
 * Builds the model confirmation dialog. The constructor styles the combo popup, leaves the combo
 * disabled, fixes the size, installs an application-wide translator chosen by
 * AppData::languageType and preselects row 4. The button slot then either stores the chosen index
 * as the model type and accepts, or shows an error notice for rows past kLastUsableModel.
 */
#include "app/modelselectdlg.h"

#include <QApplication>
#include <QListView>
#include <QTranslator>

#include "dialogs/nodevinfodlg.h"
#include "shell/appdata.h"
#include "ui_modelselectdlg.h"

namespace {
// Only the first five entries open a product row.
constexpr int kLastUsableModel = 4;
}  // namespace

ModelSelectDlg::ModelSelectDlg(QWidget* parent) : QDialog(parent), ui(new Ui::ModelSelectDlgClass) {
    ui->setupUi(this);
    auto* view = new QListView;
    view->setStyleSheet("QListView{font-size:12pt;}");
    ui->comboBox->setView(view);
    ui->comboBox->setEnabled(false);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(400, 250);

    // The translator's parent is qApp, not the dialog, so it stays installed after the dialog is
    // gone. Language types other than 2 and 3 keep the first file.
    translator = new QTranslator(qApp);
    const char* file = ":/qt/app_zh_Hans.qm";
    switch (AppData::languageType()) {
    case 2:
        file = ":/qt/app_zh_Hant.qm";
        break;
    case 3:
        file = ":/qt/app_en.qm";
        break;
    default:
        break;
    }
    translator->load(QString::fromLatin1(file));
    qApp->installTranslator(translator);

    setWindowTitle(tr("型号选择"));
    QPixmap title(":/OstrelAudio/resources/icon/title.png");
    if (!title.isNull())
        ui->label->setPixmap(title.scaled(380, 40, Qt::KeepAspectRatio, Qt::FastTransformation));
    ui->comboBox->setCurrentIndex(4);
}

ModelSelectDlg::~ModelSelectDlg() = default;

void ModelSelectDlg::on_pushButton_clicked() {
    const int index = ui->comboBox->currentIndex();
    // Indexes 0 to 4 become the model type as they are; the dialog then closes with accept.
    if (index <= kLastUsableModel) {
        AppData::setModelType(index);
        accept();
        return;
    }
    auto* notice = new NoDevInfoDlg;
    notice->setTitle(tr("错误提示"));
    notice->setText(AppData::errorText(-13));
    notice->exec();
}
