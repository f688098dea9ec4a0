// The speaker-role menu as a user sees it, written out for the tests: every
// role action with its role, group, menu place, text and button text, and the
// band sets from which the tests derive which roles a frame must offer.
#ifndef TESTS_WIDGETS_ROLEMODEL_H
#define TESTS_WIDGETS_ROLEMODEL_H

#include <QAction>
#include <QList>
#include <QMenu>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QToolButton>

#include "widgets/channelframe.h"

namespace tvtest {

struct RoleActionRow {
    const char* name;  // object name of the action
    int position;
    int kind;
    const char* group;
    const char* path;  // titles from the root menu, "/"-joined; "-" for no menu
    const char* text;
    const char* buttonText;
};

inline const QList<RoleActionRow>& roleActionRows() {
    static const QList<RoleActionRow> rows = {
        {"null_act", 0, 0, "none", "", "空", "空"},
        {"front_left_tweeter", 1, 1, "FL", "前置/左", "高频", "前左高频"},
        {"front_left_midrange", 1, 2, "FL", "前置/左", "中频", "前左中频"},
        {"front_left_woofer", 1, 3, "FL", "前置/左", "低频", "前左低频"},
        {"front_left_midrange_tweeter", 1, 4, "FL", "前置/左", "中高频", "前左中高频"},
        {"front_left_midrange_woofer", 1, 5, "FL", "前置/左", "中低频", "前左中低频"},
        {"front_left_full", 1, 0, "FL", "前置/左", "全频", "前左全频"},
        {"front_right_tweeter", 2, 1, "FR", "前置/右", "高频", "前右高频"},
        {"front_right_midrange", 2, 2, "FR", "前置/右", "中频", "前右中频"},
        {"front_right_woofer", 2, 3, "FR", "前置/右", "低频", "前右低频"},
        {"front_right_midrange_tweeter", 2, 4, "FR", "前置/右", "中高频", "前右中高频"},
        {"front_right_midrange_woofer", 2, 5, "FR", "前置/右", "中低频", "前右中低频"},
        {"front_right_full", 2, 0, "FR", "前置/右", "全频", "前右全频"},
        {"rear_left_tweeter", 3, 1, "RL", "后置/左", "高频", "后左高频"},
        {"rear_left_midrange", 3, 2, "RL", "后置/左", "中频", "后左中频"},
        {"rear_left_woofer", 3, 3, "RL", "后置/左", "低频", "后左低频"},
        {"rear_left_midrange_tweeter", 3, 4, "RL", "-", "中高频", "后左中高频"},
        {"rear_left_midrange_woofer", 3, 5, "RL", "后置/左", "中低频", "后左中低频"},
        {"rear_left_full", 3, 0, "RL", "后置/左", "全频", "后左全频"},
        {"rear_right_tweeter", 4, 1, "RR", "后置/右", "高频", "后右高频"},
        {"rear_right_midrange", 4, 2, "RR", "后置/右", "中频", "后右中频"},
        {"rear_right_woofer", 4, 3, "RR", "后置/右", "低频", "后右低频"},
        {"rear_right_midrange_tweeter", 4, 4, "RR", "-", "中高频", "后右中高频"},
        {"rear_right_midrange_woofer", 4, 5, "RR", "后置/右", "中低频", "后右中低频"},
        {"rear_right_full", 4, 0, "RR", "后置/右", "全频", "后右全频"},
        {"fc_highfre", 5, 1, "centre", "中置", "高频", "中置高频"},
        {"fc_lowfre", 5, 3, "centre", "中置", "低频", "中置低频"},
        {"fc_fullfre", 5, 0, "centre", "中置", "全频", "中置全频"},
        {"fc_treble", 5, 1, "centre", "-", "前中置高频", "中置高频"},
        {"fc_midrange", 5, 2, "centre", "-", "前中置中频", ""},
        {"rc_treble", 6, 1, "centre", "-", "后中置高频", "后中置高频"},
        {"rc_midrange", 6, 2, "centre", "-", "后中置中频", "后中置中频"},
        {"l_subwoofer", 3, 6, "sub", "超低", "左超低频", "左超低频"},
        {"r_subwoofer", 4, 6, "sub", "超低", "右超低频", "右超低频"},
        {"f_subwoofer", 6, 6, "sub", "超低", "超低频", "超低频"},
        {"l_surr", 7, 0, "surround", "环绕", "左环绕", "左环绕"},
        {"r_surr", 8, 0, "surround", "环绕", "右环绕", "右环绕"},
    };
    return rows;
}

inline QAction* roleActionNamed(const ChannelFrame* frame, const QString& name) {
    return frame->findChild<QAction*>(name);
}

inline QToolButton* roleButton(const ChannelFrame* frame) {
    return frame->findChild<QToolButton*>();
}

// The band set a held role covers: a family that only its own members share
// and a bit mask inside it; an empty family for roles that cover nothing.
struct Bands {
    QString family;
    int mask = 0;
};

inline Bands bandsOf(int position, int kind) {
    enum { T = 1, M = 2, W = 4 };
    if (position >= 1 && position <= 4 && kind >= 0 && kind <= 5) {
        const int side[6] = {T | M | W, T, M, W, M | T, M | W};
        return {QStringLiteral("side%1").arg(position), side[kind]};
    }
    if (position == 5 && kind == 0)
        return {QStringLiteral("centre"), T | M | W};
    if (position == 5 && kind == 1)
        return {QStringLiteral("centre"), T};
    if (position == 5 && kind == 3)
        return {QStringLiteral("centre"), W};
    if ((position == 3 || position == 4 || position == 6) && kind == 6)
        return {QStringLiteral("sub"), position == 3 ? 1 : position == 4 ? 2 : 3};
    if (position == 6 && (kind == 1 || kind == 2))
        return {QStringLiteral("rear-centre%1").arg(kind), 1};
    if (position == 7 || position == 8)
        return {QStringLiteral("surround%1").arg(position), 1};
    return {};
}

// Two band sets block each other when one holds the other.
inline bool overlapsWholly(const Bands& a, const Bands& b) {
    if (a.family.isEmpty() || a.family != b.family)
        return false;
    const int both = a.mask & b.mask;
    return both == a.mask || both == b.mask;
}

// The actions a frame of channel `own` must offer while channel i holds
// roles[i]: "空", "前中置高频" and "前中置中频" always, any other action while
// no other channel holds a role whose bands hold or lie in the action's bands.
inline QStringList expectedEnabled(int own, const QList<QPair<int, int>>& roles) {
    QStringList enabled;
    for (const RoleActionRow& row : roleActionRows()) {
        const QString name = QString::fromLatin1(row.name);
        bool on = true;
        if (name != "null_act" && name != "fc_treble" && name != "fc_midrange") {
            const Bands mine = bandsOf(row.position, row.kind);
            for (int i = 0; i < roles.size(); ++i)
                if (i != own && overlapsWholly(mine, bandsOf(roles[i].first, roles[i].second)))
                    on = false;
        }
        if (on)
            enabled << name;
    }
    return enabled;
}

inline QStringList enabledActions(const ChannelFrame* frame) {
    QStringList enabled;
    for (const RoleActionRow& row : roleActionRows()) {
        QAction* action = roleActionNamed(frame, QString::fromLatin1(row.name));
        if (action && action->isEnabled())
            enabled << QString::fromLatin1(row.name);
    }
    return enabled;
}

// Menu path of an action ("-" when it stands in no menu).
inline QString menuPathOf(QMenu* root, const QAction* action, const QString& prefix = QString()) {
    for (QAction* entry : root->actions()) {
        if (entry == action)
            return prefix;
        if (QMenu* sub = entry->menu()) {
            const QString inner = prefix.isEmpty() ? sub->title() : prefix + "/" + sub->title();
            const QString found = menuPathOf(sub, action, inner);
            if (found != QLatin1String("-"))
                return found;
        }
    }
    return QStringLiteral("-");
}

}  // namespace tvtest

#endif
