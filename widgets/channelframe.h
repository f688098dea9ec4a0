// One output-channel strip: the channel label above or beside the role button.
// Stand-in with the public interface; the speaker-role menu comes later.
#ifndef WIDGETS_CHANNELFRAME_H
#define WIDGETS_CHANNELFRAME_H

#include <QFrame>
#include <QList>

class QLabel;
class QToolButton;

class ChannelFrame : public QFrame {
    Q_OBJECT
public:
    // orient 0 horizontal, 1 vertical.
    ChannelFrame(QWidget* parent, int orient, int channelId);

    int indexType();
    int speakerType();
    void setSelected(bool selected);
    void setRoleButtonEnabled(bool enabled);
    void resetMinimumSize();
    // Both lists indexed by channel, one entry per main output channel.
    void applyRoleTable(QList<int> indexTypes, QList<int> speakerTypes);
    void updateConflictingRoles(int position, int kind, int selected);
    void retranslateMenu();

signals:
    void si_channel_selecte(int id);
    void si_channel_type_change(int indexType, int speakerType, int selected);

private:
    int orient_;
    int channelId_;
    int indexType_ = 0;
    int speakerType_ = 0;
    QLabel* label_;
    QToolButton* roleButton_;
};

#endif
