#include "reseteqpassdlg.h"

ResetEqPassDlg::ResetEqPassDlg(QWidget* parent) : QDialog(parent) {}

