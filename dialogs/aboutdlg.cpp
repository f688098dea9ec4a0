#include "aboutdlg.h"

AboutDlg::AboutDlg(QWidget* parent) : QDialog(parent) {}

