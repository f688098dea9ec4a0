#include "inputvoldlg.h"

InputVolDlg::InputVolDlg(QWidget* parent) : QDialog(parent) {}

