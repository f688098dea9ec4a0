#include "outresetdlg.h"

OutResetDlg::OutResetDlg(QWidget* parent) : QDialog(parent) {}

