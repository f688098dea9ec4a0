#include "devscenedlg.h"

DevSceneDlg::DevSceneDlg(int mode, QWidget* parent) : QDialog(parent) {
    Q_UNUSED(mode);
    setAttribute(Qt::WA_DeleteOnClose);
}

