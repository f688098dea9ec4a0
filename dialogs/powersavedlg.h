// A modal settings dialog.
// Stand-in with the public interface the main window relies on.
#ifndef DIALOGS_POWERSAVEDLG_H
#define DIALOGS_POWERSAVEDLG_H

#include <QDialog>

class PowerSaveDlg : public QDialog {
    Q_OBJECT
public:
    explicit PowerSaveDlg(QWidget* parent = nullptr);
};

#endif
