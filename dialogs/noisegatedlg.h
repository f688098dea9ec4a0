// A modal settings dialog.
// Stand-in with the public interface the main window relies on.
#ifndef DIALOGS_NOISEGATEDLG_H
#define DIALOGS_NOISEGATEDLG_H

#include <QDialog>

class NoisegateDlg : public QDialog {
    Q_OBJECT
public:
    explicit NoisegateDlg(QWidget* parent = nullptr);
};

#endif
