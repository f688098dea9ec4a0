/*
 * Builds one output channel's caption and role button, whose menu offers the speaker roles of the
 * kRoles table, and keeps roles that clash with other channels' roles disabled. Each table row
 * gives a role's slot, action name, position and kind codes, text, exclusive group and menu place.
 * buildMenu turns the rows into checkable actions, and the generated slots map each action back to
 * its row through rowOfSlot. chooseRole reports the left role with 0 and the new one with 1
 * through si_channel_type_change, and updateConflictingRoles applies such a report by releasing or
 * blocking. applyRoleTable resets everything from a list of every channel's role, while a release
 * rebuilds clashes from roles read back with tdsp_audio_output_speaker_get.
 */
#include "widgets/channelframe.h"

#include <algorithm>
#include <cstddef>

#include <QAction>
#include <QActionGroup>
#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include "shell/appdata.h"
#include "sonarith/product/car_audio/tdsp_speaker.h"

namespace {

// Which menu a row's action sits in; kNoMenu rows still get an action, group and slot, so
// applyRoleTable can check one read back for a channel even though no menu offers it.
enum Place { kRoot, kFrontLeft, kFrontRight, kRearLeft, kRearRight, kCenter, kSubwoofer, kSurround, kNoMenu };

// Each group becomes one exclusive QActionGroup; only the empty role sits in kGroupNone.
enum Group { kGroupNone, kGroupFL, kGroupFR, kGroupRL, kGroupRR, kGroupCentre, kGroupSub, kGroupSurround };

// Rows of the role table, named for the lookups below.
enum Row {
    // Row 0, the empty role: the enable loops start after it and blocking returns on it, so
    // nothing here disables it.
    kNull = 0,
    // Side s, at position s + 1, fills rows 1 + 6s through 6 + 6s, so front left is rows 1..6 and
    // rear right rows 19..24.
    kSideFirst = 1,  // four sides of six: tweeter, midrange, woofer, mid-tweeter, mid-woofer, full
    // These values index both kRoles and m_actions, so they must follow the table's order row for
    // row.
    kFcHigh = 25,
    kFcLow,
    kFcFull,
    kFcTreble,
    kFcMidrange,
    kRcTreble,
    kRcMidrange,
    kLSub,
    kRSub,
    kFSub,
    kLSurr,
    kRSurr,
};

// Offsets inside a side's six rows.
enum SideOffset { kT = 0, kM, kW, kMT, kMW, kFull };

constexpr int kSideRows = 6;

// Offset of a side row for a kind code 0..5.
constexpr int kKindOffset[6] = {kFull, kT, kM, kW, kMT, kMW};

// What a side role blocks, by its offset: the roles whose bands contain its
// bands or lie inside them.
const QList<int> kSideBlocks[kSideRows] = {
    {kT, kMT, kFull},               // tweeter
    {kM, kMT, kMW, kFull},          // midrange
    {kW, kMW, kFull},               // woofer
    {kT, kM, kMT, kFull},           // midrange-tweeter
    {kM, kW, kMW, kFull},           // midrange-woofer
    {kT, kM, kW, kMT, kMW, kFull},  // full range
};

// The row of the role table whose slot is `slot`; each slot stands in one row.
template <typename Entry, std::size_t N, typename Slot>
int rowOfSlot(const Entry (&rows)[N], Slot slot) {
    // A linear search in table order; with a slot in two rows the first would win.
    for (std::size_t r = 0; r < N; ++r)
        if (rows[r].slot == slot)
            return static_cast<int>(r);
    // A slot absent from the table falls back to row 0, the empty role.
    return 0;
}

// The red border is added only for the frame of the current channel.
const char* const kStyleSelectedBorder = "ChannelFrame{border:1 solid #ff3535;}";
const char* const kStyleSelectedCaptions =
    "ChannelFrame[orient = \"vertical\"] QLabel{background-color:#ff6b6b} "
    "ChannelFrame[orient = \"horizontal\"] QLabel{background-color:#ff3535}";
const char* const kStyleSelectedButton =
    "QToolButton{background-color:#ff3535;} QToolButton::menu-button{background-color:#ff3535;} "
    "QToolButton::menu-arrow{image: url(:/OstrelAudio/resources/icon/red_down.png);}";
const char* const kStyleNormalFrame =
    "ChannelFrame{border:0;} ChannelFrame[orient = \"vertical\"] QLabel{background-color:#444444} "
    "ChannelFrame[orient = \"horizontal\"] QLabel{background-color:#292c33}";
const char* const kStyleNormalButton =
    "QToolButton{background-color:transparent;} QToolButton::menu-button{background-color:#292c33;} "
    "QToolButton::menu-arrow{image: url(:/OstrelAudio/resources/icon/down.png);}";

}  // namespace

// One menu role: position and kind are the codes stored and passed to speakerName, group is its
// exclusive action group and place is its menu. Two rows may share codes, as fc_highfre and
// fc_treble both hold 5 and 1; roleAction resolves that pair to fc_highfre.
struct ChannelFrame::RoleRow {
    void (ChannelFrame::*slot)();
    const char* name;  // object name of the action
    int position;
    int kind;
    const char* text;  // context ChannelFrame
    int group;
    int place;
};

// Within each side the rows run tweeter, midrange, woofer, midrange-tweeter, midrange-woofer,
// full, which kKindOffset and kSideBlocks rely on.
const ChannelFrame::RoleRow ChannelFrame::kRoles[kRoleCount] = {
    {&ChannelFrame::sl_null_act, "null_act", 0, 0, QT_TRANSLATE_NOOP("ChannelFrame", "空"), kGroupNone,
     kRoot},
    {&ChannelFrame::sl_front_left_tweeter, "front_left_tweeter", 1, 1,
     QT_TRANSLATE_NOOP("ChannelFrame", "高频"), kGroupFL, kFrontLeft},
    {&ChannelFrame::sl_front_left_midrange, "front_left_midrange", 1, 2,
     QT_TRANSLATE_NOOP("ChannelFrame", "中频"), kGroupFL, kFrontLeft},
    {&ChannelFrame::sl_front_left_woofer, "front_left_woofer", 1, 3,
     QT_TRANSLATE_NOOP("ChannelFrame", "低频"), kGroupFL, kFrontLeft},
    {&ChannelFrame::sl_front_left_midrange_tweeter, "front_left_midrange_tweeter", 1, 4,
     QT_TRANSLATE_NOOP("ChannelFrame", "中高频"), kGroupFL, kFrontLeft},
    {&ChannelFrame::sl_front_left_midrange_woofer, "front_left_midrange_woofer", 1, 5,
     QT_TRANSLATE_NOOP("ChannelFrame", "中低频"), kGroupFL, kFrontLeft},
    {&ChannelFrame::sl_front_left_full, "front_left_full", 1, 0, QT_TRANSLATE_NOOP("ChannelFrame", "全频"),
     kGroupFL, kFrontLeft},
    {&ChannelFrame::sl_front_right_tweeter, "front_right_tweeter", 2, 1,
     QT_TRANSLATE_NOOP("ChannelFrame", "高频"), kGroupFR, kFrontRight},
    {&ChannelFrame::sl_front_right_midrange, "front_right_midrange", 2, 2,
     QT_TRANSLATE_NOOP("ChannelFrame", "中频"), kGroupFR, kFrontRight},
    {&ChannelFrame::sl_front_right_woofer, "front_right_woofer", 2, 3,
     QT_TRANSLATE_NOOP("ChannelFrame", "低频"), kGroupFR, kFrontRight},
    {&ChannelFrame::sl_front_right_midrange_tweeter, "front_right_midrange_tweeter", 2, 4,
     QT_TRANSLATE_NOOP("ChannelFrame", "中高频"), kGroupFR, kFrontRight},
    {&ChannelFrame::sl_front_right_midrange_woofer, "front_right_midrange_woofer", 2, 5,
     QT_TRANSLATE_NOOP("ChannelFrame", "中低频"), kGroupFR, kFrontRight},
    {&ChannelFrame::sl_front_right_full, "front_right_full", 2, 0, QT_TRANSLATE_NOOP("ChannelFrame", "全频"),
     kGroupFR, kFrontRight},
    {&ChannelFrame::sl_rear_left_tweeter, "rear_left_tweeter", 3, 1,
     QT_TRANSLATE_NOOP("ChannelFrame", "高频"), kGroupRL, kRearLeft},
    {&ChannelFrame::sl_rear_left_midrange, "rear_left_midrange", 3, 2,
     QT_TRANSLATE_NOOP("ChannelFrame", "中频"), kGroupRL, kRearLeft},
    {&ChannelFrame::sl_rear_left_woofer, "rear_left_woofer", 3, 3, QT_TRANSLATE_NOOP("ChannelFrame", "低频"),
     kGroupRL, kRearLeft},
    {&ChannelFrame::sl_rear_left_midrange_tweeter, "rear_left_midrange_tweeter", 3, 4,
     QT_TRANSLATE_NOOP("ChannelFrame", "中高频"), kGroupRL, kNoMenu},
    {&ChannelFrame::sl_rear_left_midrange_woofer, "rear_left_midrange_woofer", 3, 5,
     QT_TRANSLATE_NOOP("ChannelFrame", "中低频"), kGroupRL, kRearLeft},
    {&ChannelFrame::sl_rear_left_full, "rear_left_full", 3, 0, QT_TRANSLATE_NOOP("ChannelFrame", "全频"),
     kGroupRL, kRearLeft},
    {&ChannelFrame::sl_rear_right_tweeter, "rear_right_tweeter", 4, 1,
     QT_TRANSLATE_NOOP("ChannelFrame", "高频"), kGroupRR, kRearRight},
    {&ChannelFrame::sl_rear_right_midrange, "rear_right_midrange", 4, 2,
     QT_TRANSLATE_NOOP("ChannelFrame", "中频"), kGroupRR, kRearRight},
    {&ChannelFrame::sl_rear_right_woofer, "rear_right_woofer", 4, 3,
     QT_TRANSLATE_NOOP("ChannelFrame", "低频"), kGroupRR, kRearRight},
    {&ChannelFrame::sl_rear_right_midrange_tweeter, "rear_right_midrange_tweeter", 4, 4,
     QT_TRANSLATE_NOOP("ChannelFrame", "中高频"), kGroupRR, kNoMenu},
    {&ChannelFrame::sl_rear_right_midrange_woofer, "rear_right_midrange_woofer", 4, 5,
     QT_TRANSLATE_NOOP("ChannelFrame", "中低频"), kGroupRR, kRearRight},
    {&ChannelFrame::sl_rear_right_full, "rear_right_full", 4, 0, QT_TRANSLATE_NOOP("ChannelFrame", "全频"),
     kGroupRR, kRearRight},
    {&ChannelFrame::sl_fc_highfre, "fc_highfre", 5, 1, QT_TRANSLATE_NOOP("ChannelFrame", "高频"),
     kGroupCentre, kCenter},
    {&ChannelFrame::sl_fc_lowfre, "fc_lowfre", 5, 3, QT_TRANSLATE_NOOP("ChannelFrame", "低频"), kGroupCentre,
     kCenter},
    {&ChannelFrame::sl_fc_fullfre, "fc_fullfre", 5, 0, QT_TRANSLATE_NOOP("ChannelFrame", "全频"),
     kGroupCentre, kCenter},
    {&ChannelFrame::sl_fc_treble, "fc_treble", 5, 1, QT_TRANSLATE_NOOP("ChannelFrame", "前中置高频"),
     kGroupCentre, kNoMenu},
    {&ChannelFrame::sl_fc_midrange, "fc_midrange", 5, 2, QT_TRANSLATE_NOOP("ChannelFrame", "前中置中频"),
     kGroupCentre, kNoMenu},
    {&ChannelFrame::sl_rc_treble, "rc_treble", 6, 1, QT_TRANSLATE_NOOP("ChannelFrame", "后中置高频"),
     kGroupCentre, kNoMenu},
    {&ChannelFrame::sl_rc_midrange, "rc_midrange", 6, 2, QT_TRANSLATE_NOOP("ChannelFrame", "后中置中频"),
     kGroupCentre, kNoMenu},
    {&ChannelFrame::sl_l_subwoofer, "l_subwoofer", 3, 6, QT_TRANSLATE_NOOP("ChannelFrame", "左超低频"),
     kGroupSub, kSubwoofer},
    {&ChannelFrame::sl_r_subwoofer, "r_subwoofer", 4, 6, QT_TRANSLATE_NOOP("ChannelFrame", "右超低频"),
     kGroupSub, kSubwoofer},
    {&ChannelFrame::sl_f_subwoofer, "f_subwoofer", 6, 6, QT_TRANSLATE_NOOP("ChannelFrame", "超低频"),
     kGroupSub, kSubwoofer},
    {&ChannelFrame::sl_l_surr, "l_surr", 7, 0, QT_TRANSLATE_NOOP("ChannelFrame", "左环绕"), kGroupSurround,
     kSurround},
    {&ChannelFrame::sl_r_surr, "r_surr", 8, 0, QT_TRANSLATE_NOOP("ChannelFrame", "右环绕"), kGroupSurround,
     kSurround},
};

ChannelFrame::ChannelFrame(QWidget* parent, int orient, int channelId)
    : QFrame(parent), m_orient(orient), m_channelId(static_cast<qint16>(channelId)) {
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ChannelFrame"));
    setWindowTitle(tr("ChannelFrame"));

    // Captions count from 1: channel 0 shows CH1.
    m_caption = new QLabel(QStringLiteral("CH%1").arg(m_channelId + 1), this);
    m_caption->setAlignment(Qt::AlignCenter);
    m_roleButton = new QToolButton(this);
    // MenuButtonPopup splits the button; the click connected at the end opens the same menu from
    // its main part.
    m_roleButton->setPopupMode(QToolButton::MenuButtonPopup);
    m_roleButton->setText(tr("空"));
    m_roleButton->setStyleSheet(QStringLiteral("QToolButton:disabled{background-color:transparent;}"));
    // Both filters turn any press into a channel selection before the widget handles it.
    m_caption->installEventFilter(this);
    m_roleButton->installEventFilter(this);

    // Only orient 0 (horizontal) and 1 (vertical) get a layout, the orient property the style
    // sheets match on, and a minimum size.
    if (m_orient == 0 || m_orient == 1) {
        const bool vertical = m_orient == 1;
        setProperty("orient", vertical ? "vertical" : "horizontal");
        QBoxLayout* layout = vertical ? static_cast<QBoxLayout*>(new QVBoxLayout(this))
                                      : static_cast<QBoxLayout*>(new QHBoxLayout(this));
        layout->setContentsMargins(2, 2, 2, 2);
        layout->setSpacing(0);
        m_caption->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        m_roleButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        layout->addWidget(m_caption, vertical ? 1 : 0);
        layout->addWidget(m_roleButton, vertical ? 1 : 0);
        layout->setStretchFactor(m_caption, 1);
        layout->setStretchFactor(m_roleButton, 1);
        resetMinimumSize();
    }

    // The menu must exist before setMenu hands it to the button.
    buildMenu();
    m_roleButton->setMenu(m_rootMenu);
    connect(m_roleButton, &QToolButton::clicked, this, &ChannelFrame::sl_btn_clicked);
}

void ChannelFrame::buildMenu() {
    m_rootMenu = new QMenu(this);
    // A menu opened from the keyboard had no press to make this channel current.
    connect(m_rootMenu, &QMenu::aboutToShow, this, &ChannelFrame::sl_menu_about_to_show);
    // Groups are indexed by each row's group value.
    for (int g = 0; g < kGroupCount; ++g) {
        m_groups[g] = new QActionGroup(this);
        m_groups[g]->setExclusive(true);
    }
    for (int r = 0; r < kRoleCount; ++r) {
        auto* action = new QAction(this);
        action->setObjectName(QString::fromLatin1(kRoles[r].name));
        action->setCheckable(true);
        // Exclusivity holds only inside one group, which chooseRole makes up for across groups.
        m_groups[kRoles[r].group]->addAction(action);
        connect(action, &QAction::triggered, this, kRoles[r].slot);
        m_actions[r] = action;
    }

    // Actions enter a menu in table order.
    auto addPlace = [this](QMenu* menu, int place) {
        for (int r = 0; r < kRoleCount; ++r)
            if (kRoles[r].place == place)
                menu->addAction(m_actions[r]);
    };
    addPlace(m_rootMenu, kRoot);
    // Menus are made untitled; setMenuTexts names them so retranslateMenu can rename them later.
    m_frontMenu = m_rootMenu->addMenu(QString());
    m_sideMenus[0] = m_frontMenu->addMenu(QString());
    m_sideMenus[1] = m_frontMenu->addMenu(QString());
    m_rearMenu = m_rootMenu->addMenu(QString());
    m_sideMenus[2] = m_rearMenu->addMenu(QString());
    m_sideMenus[3] = m_rearMenu->addMenu(QString());
    // Side menus 0..3 are front left, front right, rear left and rear right, matching places
    // kFrontLeft + s.
    for (int s = 0; s < kSideCount; ++s)
        addPlace(m_sideMenus[s], kFrontLeft + s);
    m_centerMenu = m_rootMenu->addMenu(QString());
    addPlace(m_centerMenu, kCenter);
    m_subMenu = m_rootMenu->addMenu(QString());
    addPlace(m_subMenu, kSubwoofer);
    m_surroundMenu = m_rootMenu->addMenu(QString());
    addPlace(m_surroundMenu, kSurround);
    setMenuTexts();
}

void ChannelFrame::setMenuTexts() {
    // tr uses the ChannelFrame context under which the table texts were marked.
    for (int r = 0; r < kRoleCount; ++r)
        m_actions[r]->setText(tr(kRoles[r].text));
    m_frontMenu->setTitle(tr("前置"));
    m_rearMenu->setTitle(tr("后置"));
    m_centerMenu->setTitle(tr("中置"));
    m_subMenu->setTitle(tr("超低"));
    m_surroundMenu->setTitle(tr("环绕"));
    for (int s = 0; s < kSideCount; ++s)
        m_sideMenus[s]->setTitle(s % 2 == 0 ? tr("左") : tr("右"));
}

void ChannelFrame::retranslateMenu() {
    // The button text is rebuilt from the stored role, not from the checked action.
    m_roleButton->setText(AppData::speakerName(m_indexType, m_speakerType));
    setMenuTexts();
}

void ChannelFrame::sl_menu_about_to_show() {
    // A menu opened for the current channel selects nothing.
    if (m_channelId != g_currentChannel)
        emit si_channel_selecte(m_channelId);
}

bool ChannelFrame::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == m_caption || watched == m_roleButton) && event->type() == QEvent::MouseButtonPress)
        emit si_channel_selecte(m_channelId);
    // Returning false lets the caption and button still handle the press.
    return false;
}

void ChannelFrame::sl_btn_clicked() {
    // The main part of the button opens the menu too.
    m_roleButton->showMenu();
}

void ChannelFrame::chooseRole(int row) {
    QAction* chosen = m_actions[row];
    // Picking the held role again sends nothing.
    if (chosen == m_currentAction)
        return;
    // The old action may sit in another exclusive group, which would leave it checked.
    if (m_currentAction)
        m_currentAction->setChecked(false);
    // The old role goes out with 0 before the new one with 1; a receiver that rebuilds the enabled
    // set on release, as releaseConflictingRoles does, would wipe out a block sent first.
    emit si_channel_type_change(m_indexType, m_speakerType, 0);
    m_currentAction = chosen;
    m_indexType = kRoles[row].position;
    m_speakerType = kRoles[row].kind;
    m_roleButton->setText(AppData::speakerName(m_indexType, m_speakerType));
    emit si_channel_type_change(m_indexType, m_speakerType, 1);
}

void ChannelFrame::setSelected(bool on) {
    if (on == m_selected)
        return;
    m_selected = on;
    if (on) {
        QString frame = QString::fromLatin1(kStyleSelectedCaptions);
        // The border is chosen from g_currentChannel at the moment the frame turns selected; a
        // repeated call with the same state returns early.
        if (m_channelId == g_currentChannel)
            frame.prepend(QString::fromLatin1(kStyleSelectedBorder) + QLatin1Char(' '));
        setStyleSheet(frame);
        m_roleButton->setStyleSheet(QString::fromLatin1(kStyleSelectedButton));
    } else {
        setStyleSheet(QString::fromLatin1(kStyleNormalFrame));
        m_roleButton->setStyleSheet(QString::fromLatin1(kStyleNormalButton));
    }
}

void ChannelFrame::setRoleButtonEnabled(bool on) {
    m_roleButton->setEnabled(on);
}

void ChannelFrame::resetMinimumSize() {
    // Other orients keep the default minimum size.
    if (m_orient == 0)
        setMinimumSize(140, 32);
    else if (m_orient == 1)
        setMinimumSize(120, 46);
}

QAction* ChannelFrame::sideAction(int position, int kind) const {
    // Example: position 2 with kind 4 gives 1 + 1 × 6 + kKindOffset[4] = 1 + 6 + 3 = row 10, front
    // right midrange-tweeter. The kind must be 0..5.
    return m_actions[kSideFirst + (position - 1) * kSideRows + kKindOffset[kind]];
}

QAction* ChannelFrame::roleAction(int indexType, int speakerType) const {
    QAction* none = m_actions[kNull];
    // Kinds outside 0..6 on positions 1..6 give the empty role; known kinds without a row give
    // null, which callers treat as no action.
    const bool knownKind = speakerType >= 0 && speakerType <= 6;
    switch (indexType) {
    case 1:
    case 2:
    case 3:
    case 4:
        if (!knownKind)
            return none;
        // Kind 6 is a subwoofer: rear left and rear right have one, and the front sides have none.
        if (speakerType == 6)
            return indexType == 3 ? m_actions[kLSub] : indexType == 4 ? m_actions[kRSub] : nullptr;
        return sideAction(indexType, speakerType);
    case 5:
        if (!knownKind)
            return none;
        // Only centre kinds 0, 1 and 3 map to a row; fc_treble and fc_midrange are never returned.
        switch (speakerType) {
        case 0:
            return m_actions[kFcFull];
        case 1:
            return m_actions[kFcHigh];
        case 3:
            return m_actions[kFcLow];
        default:
            return nullptr;
        }
    case 6:
        if (!knownKind)
            return none;
        switch (speakerType) {
        case 1:
            return m_actions[kRcTreble];
        case 2:
            return m_actions[kRcMidrange];
        case 6:
            return m_actions[kFSub];
        default:
            return nullptr;
        }
    // Surround ignores the kind.
    case 7:
        return m_actions[kLSurr];
    case 8:
        return m_actions[kRSurr];
    // Position 0 and unknown positions give the empty role.
    default:
        return none;
    }
}

void ChannelFrame::setActionsEnabled(const QList<int>& rows, bool on) {
    for (int r : rows)
        m_actions[r]->setEnabled(on);
}

void ChannelFrame::updateConflictingRoles(int indexType, int speakerType, int selected) {
    // 0 releases the role, and any other value blocks its conflicts.
    if (selected == 0)
        releaseConflictingRoles(indexType, speakerType);
    else
        blockConflictingRoles(indexType, speakerType);
}

void ChannelFrame::blockConflictingRoles(int indexType, int speakerType) {
    QAction* action = roleAction(indexType, speakerType);
    // Null and the empty role block nothing.
    if (!action || action == m_actions[kNull])
        return;
    // The row is found by the action's place in m_actions.
    const int row = static_cast<int>(std::find(m_actions, m_actions + kRoleCount, action) - m_actions);
    if (row >= kSideFirst && row < kFcHigh) {
        // Example: row 10 is front right midrange-tweeter; (10 - 1) / 6 * 6 = 6, so first is row
        // 7, and offset (10 - 1) % 6 = 3 blocks kT, kM, kMT and kFull, which are rows 7, 8, 10 and
        // 12.
        const int first = kSideFirst + (row - kSideFirst) / kSideRows * kSideRows;
        for (int offset : kSideBlocks[(row - kSideFirst) % kSideRows])
            m_actions[first + offset]->setEnabled(false);
        return;
    }
    // Outside the sides, centre full range blocks both centre bands, a centre band blocks itself
    // and full range, a front subwoofer blocks both side subwoofers, and each side subwoofer
    // blocks the front one; rear centre and surround roles block only themselves.
    switch (row) {
    case kFcFull:
        setActionsEnabled({kFcHigh, kFcLow, kFcFull}, false);
        break;
    case kFcHigh:
        setActionsEnabled({kFcHigh, kFcFull}, false);
        break;
    case kFcLow:
        setActionsEnabled({kFcLow, kFcFull}, false);
        break;
    case kRcTreble:
    case kRcMidrange:
    case kLSurr:
    case kRSurr:
        m_actions[row]->setEnabled(false);
        break;
    case kLSub:
        setActionsEnabled({kLSub, kFSub}, false);
        break;
    case kRSub:
        setActionsEnabled({kRSub, kFSub}, false);
        break;
    case kFSub:
        setActionsEnabled({kLSub, kRSub, kFSub}, false);
        break;
    default:
        break;
    }
}

// A left role may overlap roles that still other channels hold, so the
// enabled set is rebuilt from the roles the product API holds. The current
// channel is the one leaving: its old role is still stored there.
void ChannelFrame::releaseConflictingRoles(int indexType, int speakerType) {
    QAction* action = roleAction(indexType, speakerType);
    if (!action || action == m_actions[kNull])
        return;
    // Everything but the empty role is enabled, then blocks are laid again from what the others
    // hold.
    for (int r = kNull + 1; r < kRoleCount; ++r)
        m_actions[r]->setEnabled(true);
    const int n = AppData::mainChannelCount();
    for (int i = 0; i < n; ++i) {
        // This frame's own role never blocks its own menu, and the current channel's stored role
        // is the one being left.
        if (i == m_channelId || i == g_currentChannel)
            continue;
        int position = 0;
        int kind = 0;
        // Channels whose role can't be read block nothing.
        if (tdsp_audio_output_speaker_get(i, &position, &kind) == 0)
            blockConflictingRoles(position, kind);
    }
}

// Unlike chooseRole, this resets the state without sending any signal.
void ChannelFrame::applyRoleTable(QList<int> indexTypes, QList<int> speakerTypes) {
    for (int r = kNull + 1; r < kRoleCount; ++r)
        m_actions[r]->setEnabled(true);
    const int n = AppData::mainChannelCount();
    for (int i = 0; i < n; ++i) {
        // Short lists: a channel without an entry holds no role.
        const int position = indexTypes.value(i, 0);
        const int kind = speakerTypes.value(i, 0);
        // Every other channel's role blocks its conflicts here; this frame's own role blocks
        // nothing.
        if (i != m_channelId) {
            blockConflictingRoles(position, kind);
            continue;
        }
        // Unchecked by hand for the same reason as in chooseRole.
        if (m_currentAction)
            m_currentAction->setChecked(false);
        m_indexType = position;
        m_speakerType = kind;
        // May be null for a role with no action, as position 1 with kind 6; then nothing stays
        // checked.
        m_currentAction = roleAction(position, kind);
        // The button names the role also when no action stands for it, so
        // it never shows a role the channel has left.
        m_roleButton->setText(AppData::speakerName(position, kind));
        if (m_currentAction)
            m_currentAction->setChecked(true);
    }
}

// The role slots the header declares: each finds its own row in the table,
// so the table alone says which role a slot takes.
#define CHANNEL_FRAME_ROLE_SLOT(name)                       \
    void ChannelFrame::name() {                             \
        chooseRole(rowOfSlot(kRoles, &ChannelFrame::name)); \
    }
// Each slot named here sits in one kRoles row; one left out of the table would choose the empty
// role.
CHANNEL_FRAME_ROLE_SLOT(sl_null_act)
CHANNEL_FRAME_ROLE_SLOT(sl_front_left_tweeter)
CHANNEL_FRAME_ROLE_SLOT(sl_front_left_midrange)
CHANNEL_FRAME_ROLE_SLOT(sl_front_left_woofer)
CHANNEL_FRAME_ROLE_SLOT(sl_front_left_midrange_tweeter)
CHANNEL_FRAME_ROLE_SLOT(sl_front_left_midrange_woofer)
CHANNEL_FRAME_ROLE_SLOT(sl_front_left_full)
CHANNEL_FRAME_ROLE_SLOT(sl_front_right_tweeter)
CHANNEL_FRAME_ROLE_SLOT(sl_front_right_midrange)
CHANNEL_FRAME_ROLE_SLOT(sl_front_right_woofer)
CHANNEL_FRAME_ROLE_SLOT(sl_front_right_midrange_tweeter)
CHANNEL_FRAME_ROLE_SLOT(sl_front_right_midrange_woofer)
CHANNEL_FRAME_ROLE_SLOT(sl_front_right_full)
CHANNEL_FRAME_ROLE_SLOT(sl_rear_left_tweeter)
CHANNEL_FRAME_ROLE_SLOT(sl_rear_left_midrange)
CHANNEL_FRAME_ROLE_SLOT(sl_rear_left_woofer)
CHANNEL_FRAME_ROLE_SLOT(sl_rear_left_midrange_tweeter)
CHANNEL_FRAME_ROLE_SLOT(sl_rear_left_midrange_woofer)
CHANNEL_FRAME_ROLE_SLOT(sl_rear_left_full)
CHANNEL_FRAME_ROLE_SLOT(sl_rear_right_tweeter)
CHANNEL_FRAME_ROLE_SLOT(sl_rear_right_midrange)
CHANNEL_FRAME_ROLE_SLOT(sl_rear_right_woofer)
CHANNEL_FRAME_ROLE_SLOT(sl_rear_right_midrange_tweeter)
CHANNEL_FRAME_ROLE_SLOT(sl_rear_right_midrange_woofer)
CHANNEL_FRAME_ROLE_SLOT(sl_rear_right_full)
CHANNEL_FRAME_ROLE_SLOT(sl_fc_highfre)
CHANNEL_FRAME_ROLE_SLOT(sl_fc_lowfre)
CHANNEL_FRAME_ROLE_SLOT(sl_fc_fullfre)
CHANNEL_FRAME_ROLE_SLOT(sl_fc_treble)
CHANNEL_FRAME_ROLE_SLOT(sl_fc_midrange)
CHANNEL_FRAME_ROLE_SLOT(sl_rc_treble)
CHANNEL_FRAME_ROLE_SLOT(sl_rc_midrange)
CHANNEL_FRAME_ROLE_SLOT(sl_l_subwoofer)
CHANNEL_FRAME_ROLE_SLOT(sl_r_subwoofer)
CHANNEL_FRAME_ROLE_SLOT(sl_f_subwoofer)
CHANNEL_FRAME_ROLE_SLOT(sl_l_surr)
CHANNEL_FRAME_ROLE_SLOT(sl_r_surr)
#undef CHANNEL_FRAME_ROLE_SLOT
