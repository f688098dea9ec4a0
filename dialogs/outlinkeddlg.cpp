#include "outlinkeddlg.h"

OutLinkedDlg::OutLinkedDlg(QWidget* parent) : QDialog(parent) {}

