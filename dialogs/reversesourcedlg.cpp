#include "reversesourcedlg.h"

ReverseSourceDlg::ReverseSourceDlg(QWidget* parent) : QDialog(parent) {}

