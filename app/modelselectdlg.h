// Confirmation of the processor model at start-up. It also installs the
// translation that boot.ini names, for the rest of the run.
#ifndef APP_MODELSELECTDLG_H
#define APP_MODELSELECTDLG_H

#include <QDialog>
#include <QScopedPointer>

class QTranslator;

namespace Ui {
class ModelSelectDlgClass;
}

class ModelSelectDlg : public QDialog {
    Q_OBJECT
public:
    explicit ModelSelectDlg(QWidget* parent = nullptr);
    ~ModelSelectDlg() override;

private slots:
    void on_pushButton_clicked();

private:
    QScopedPointer<Ui::ModelSelectDlgClass> ui;
    QTranslator* translator;
};

#endif
