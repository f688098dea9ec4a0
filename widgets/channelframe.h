// The selector of one output channel in the channel strip: a "CH<n>" caption
// and a menu button that names the channel's speaker role and offers the roles.
// Roles that other channels hold, and those overlapping them, are disabled in
// the menu; the main window relays every role change between the frames.
#ifndef WIDGETS_CHANNELFRAME_H
#define WIDGETS_CHANNELFRAME_H

#include <QFrame>
#include <QList>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QToolButton;

class ChannelFrame : public QFrame {
    Q_OBJECT

public:
    // orient: 0 horizontal (caption left of the button), 1 vertical (caption above).
    ChannelFrame(QWidget* parent, int orient, int channelId);

    int indexType() const { return m_indexType; }
    int speakerType() const { return m_speakerType; }

    void setSelected(bool on);
    void setRoleButtonEnabled(bool on);
    void resetMinimumSize();
    void retranslateMenu();

    // The action that stands for a role, the none action for codes nobody
    // knows, or null for known codes without an action of their own.
    QAction* roleAction(int indexType, int speakerType) const;

    // Another channel has left (selected 0) or taken the role.
    void updateConflictingRoles(int indexType, int speakerType, int selected);
    void blockConflictingRoles(int indexType, int speakerType);
    void releaseConflictingRoles(int indexType, int speakerType);
    // Entry i of the lists is the role of channel i; missing entries are no role.
    void applyRoleTable(QList<int> indexTypes, QList<int> speakerTypes);

signals:
    void si_channel_selecte(int id);
    void si_channel_type_change(int indexType, int speakerType, int selected);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void sl_btn_clicked();
    void sl_null_act();
    void sl_front_left_tweeter();
    void sl_front_left_midrange();
    void sl_front_left_woofer();
    void sl_front_left_midrange_tweeter();
    void sl_front_left_midrange_woofer();
    void sl_front_left_full();
    void sl_front_right_tweeter();
    void sl_front_right_midrange();
    void sl_front_right_woofer();
    void sl_front_right_midrange_tweeter();
    void sl_front_right_midrange_woofer();
    void sl_front_right_full();
    void sl_rear_left_tweeter();
    void sl_rear_left_midrange();
    void sl_rear_left_woofer();
    void sl_rear_left_midrange_tweeter();
    void sl_rear_left_midrange_woofer();
    void sl_rear_left_full();
    void sl_rear_right_tweeter();
    void sl_rear_right_midrange();
    void sl_rear_right_woofer();
    void sl_rear_right_midrange_tweeter();
    void sl_rear_right_midrange_woofer();
    void sl_rear_right_full();
    void sl_fc_highfre();
    void sl_fc_lowfre();
    void sl_fc_fullfre();
    void sl_fc_treble();
    void sl_fc_midrange();
    void sl_rc_treble();
    void sl_rc_midrange();
    void sl_l_subwoofer();
    void sl_r_subwoofer();
    void sl_f_subwoofer();
    void sl_l_surr();
    void sl_r_surr();

private:
    enum { kRoleCount = 37, kGroupCount = 8, kSideCount = 4 };
    struct RoleRow;
    static const RoleRow kRoles[kRoleCount];

    void buildMenu();
    void setMenuTexts();
    void chooseRole(int row);
    void sl_menu_about_to_show();
    QAction* sideAction(int position, int kind) const;
    void setActionsEnabled(const QList<int>& rows, bool on);

    int m_orient;
    qint16 m_channelId;
    bool m_selected = false;
    int m_indexType = 0;
    int m_speakerType = 0;
    QAction* m_currentAction = nullptr;
    QLabel* m_caption = nullptr;
    QToolButton* m_roleButton = nullptr;
    QMenu* m_rootMenu = nullptr;
    QMenu* m_frontMenu = nullptr;
    QMenu* m_rearMenu = nullptr;
    QMenu* m_centerMenu = nullptr;
    QMenu* m_subMenu = nullptr;
    QMenu* m_surroundMenu = nullptr;
    QMenu* m_sideMenus[kSideCount] = {};
    QAction* m_actions[kRoleCount] = {};
    QActionGroup* m_groups[kGroupCount] = {};
};

#endif
