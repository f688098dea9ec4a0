// Selectable channel label beside the plot. Stand-in with the public interface.
#ifndef WIDGETS_CHANNELLAB_H
#define WIDGETS_CHANNELLAB_H

#include <QLabel>

class ChannelLab : public QLabel {
    Q_OBJECT
public:
    explicit ChannelLab(QWidget* parent = nullptr);

    void setChannelId(int id);
    void setCurrent(bool current);
    void clearPressed();

signals:
    void si_channelLab_pressed(int channel_id, bool isPressed);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    int channelId_ = 0;
    bool pressed_ = false;
};

#endif
