#include "bootdefaultsourcedlg.h"

BootDefaultSourceDlg::BootDefaultSourceDlg(QWidget* parent) : QDialog(parent) {}

