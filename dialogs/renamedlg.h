// The name editor of a device preset: letters, digits and Chinese ideographs
// only, cut to 20 GBK bytes while it is typed. It makes no device calls.
#ifndef DIALOGS_RENAMEDLG_H
#define DIALOGS_RENAMEDLG_H

#include <QDialog>
#include <QRegExp>
#include <QScopedPointer>

namespace Ui {
class RenameDlgClass;
}

class RenameDlg : public QDialog {
    Q_OBJECT
public:
    explicit RenameDlg(QWidget* parent = nullptr);
    ~RenameDlg() override;

    // Puts the name in without the length rule; it applies from the first edit.
    void setSceneName(const QString& scene_name);
    // At most 20 bytes in GBK: 2 per ideograph U+4E00..U+9FA5, 1 for the rest.
    static bool isValidSceneName(const QString& name);

signals:
    void si_eidtFinished(QString scene_name);

private slots:
    void sl_editFinished();
    void on_sureBtn_clicked();
    void on_cancelBtn_clicked();

private:
    void applyLengthRule();

    QScopedPointer<Ui::RenameDlgClass> ui;
    QRegExp regExp_;
};

#endif
