// The label of one output channel beside the response plot: drawn in the
// channel's colour while it is current or pressed; each press toggles whether
// the main window also draws that channel's curve.
#ifndef WIDGETS_CHANNELLAB_H
#define WIDGETS_CHANNELLAB_H

#include <QLabel>
#include <QString>

class ChannelLab : public QLabel {
    Q_OBJECT

public:
    explicit ChannelLab(QWidget* parent = nullptr);

    void setChannelId(int id);
    void setCurrent(bool on);
    void clearPressed();

signals:
    void si_channelLab_pressed(int channel_id, bool isPressed);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString m_selectedStyle;
    QString m_normalStyle;
    bool m_current = false;
    bool m_pressed = false;
    qint16 m_channelId = 0;
};

#endif
