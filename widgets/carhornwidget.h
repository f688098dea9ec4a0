// The car picture with one speaker icon per position and kind. Stand-in with
// the public interface the main window drives; the picture itself comes later.
#ifndef WIDGETS_CARHORNWIDGET_H
#define WIDGETS_CARHORNWIDGET_H

#include <QList>
#include <QWidget>

class CarHornWidget : public QWidget {
    Q_OBJECT
public:
    explicit CarHornWidget(QWidget* parent = nullptr);

    // Joint-partner channel highlighted with the current channel, -1 for none.
    int partnerChannel = -1;

    void clearSpeakers();
    void setUsedSpeakers(QList<int> positions, QList<int> kinds);
    void setSpeakerUsed(int position, int kind, bool used);
    void showChannelSpeaker(int channel);

signals:
    void si_peaker_select(int position, int kind);
};

#endif
