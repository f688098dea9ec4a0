// Joint-mode choice.
// Stand-in with the public interface the main window relies on.
#ifndef DIALOGS_OUTLINKEDDLG_H
#define DIALOGS_OUTLINKEDDLG_H

#include <QDialog>

class OutLinkedDlg : public QDialog {
    Q_OBJECT
public:
    explicit OutLinkedDlg(QWidget* parent = nullptr);

signals:
    // 1 copy left to right, 2 right to left.
    void si_sure(int mode);
    void si_cancel();
};

#endif
