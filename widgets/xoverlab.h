// The heading of a crossover column: a small red high-pass or low-pass shape
// along the top edge and a caption centred below it.
#ifndef WIDGETS_XOVERLAB_H
#define WIDGETS_XOVERLAB_H

#include <QLabel>
#include <QString>

class QPainter;

class XoverLab : public QLabel {
    Q_OBJECT

public:
    explicit XoverLab(QWidget* parent = nullptr);

    void setLabelText(const QString& text);
    const QString& caption() const { return labelText; }
    // 0 high-pass marker; any other value the low-pass one.
    void setSide(int side);

protected:
    void paintEvent(QPaintEvent* event) override;
    void drawMarker(QPainter* painter);

private:
    QString labelText;
    int side = 0;
};

#endif
