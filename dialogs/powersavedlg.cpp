#include "powersavedlg.h"

PowerSaveDlg::PowerSaveDlg(QWidget* parent) : QDialog(parent) {}

