// The crossover marker label. Stand-in with the public interface.
#ifndef WIDGETS_XOVERLAB_H
#define WIDGETS_XOVERLAB_H

#include <QLabel>

class XoverLab : public QLabel {
    Q_OBJECT
public:
    explicit XoverLab(QWidget* parent = nullptr);

    void setLabelText(QString text);
    // 0 high-pass marker, 1 low-pass marker.
    void setSide(int side);

private:
    int side_ = 0;
};

#endif
