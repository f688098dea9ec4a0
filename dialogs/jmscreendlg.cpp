#include "jmscreendlg.h"

JMScreenDlg::JMScreenDlg(QWidget* parent) : QWidget(parent) {}

void JMScreenDlg::showAt(int x, int y, int width, int height) {
    setFixedSize(width, height);
    move(x, y);
    show();
}

void JMScreenDlg::retranslate() {}
