// The data-lock password dialog.
// Stand-in with the public interface the main window relies on.
#ifndef DIALOGS_ENTERJMVALUE_H
#define DIALOGS_ENTERJMVALUE_H

#include <QDialog>

class EnterJmValue : public QDialog {
    Q_OBJECT
public:
    explicit EnterJmValue(QWidget* parent = nullptr);

    // 0 lock, 1 unlock.
    void setMode(int mode);

signals:
    void si_sure();
    void si_clearJm();
};

#endif
