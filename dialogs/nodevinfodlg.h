// The notice box: one message, no buttons; the title bar's close button ends it.
// As created it says that no processor is connected.
#ifndef DIALOGS_NODEVINFODLG_H
#define DIALOGS_NODEVINFODLG_H

#include <QDialog>
#include <QScopedPointer>

namespace Ui {
class NoDevInfoDlgClass;
}

class NoDevInfoDlg : public QDialog {
    Q_OBJECT
public:
    explicit NoDevInfoDlg(QWidget* parent = nullptr);
    ~NoDevInfoDlg() override;

    void setText(QString text);
    void setTitle(QString title);
    QString text() const;

private:
    QScopedPointer<Ui::NoDevInfoDlgClass> ui;
};

#endif
