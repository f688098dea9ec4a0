// Channel frame: its menu tree, the role lookup, choosing a role, presses and
// keys, the keyboard-opened menu, and the selection looks by grab.
#include <QActionGroup>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>

#include "gui/gui_test.h"
#include "rolemodel.h"
#include "rolerelay.h"
#include "shell/appdata.h"
#include "sonarith/product/car_audio/tdsp_speaker.h"
#include "widgets/channelframe.h"

using tvtest::roleActionNamed;
using tvtest::roleButton;

namespace {

using Emitted = QList<QList<int>>;

// Turns each si_channel_type_change emission into [position, kind, flag]. In the recorded
// sequences a change emits the role left with flag 0, then the role taken with flag 1.
Emitted typeChanges(const QSignalSpy& spy) {
    Emitted out;
    for (const QList<QVariant>& args : spy)
        out << QList<int>{args[0].toInt(), args[1].toInt(), args[2].toInt()};
    return out;
}

// The frame's caption label, found as its first QLabel child.
QLabel* captionOf(const ChannelFrame* frame) {
    return frame->findChild<QLabel*>();
}

// Nine copies, one for each kind from -1 to 7.
QStringList repeated(const QString& name) {
    QStringList all;
    for (int i = 0; i < 9; ++i)
        all << name;
    return all;
}

// Grabs the whole widget for each call, so it reflects the current sheets.
QColor pixelAt(QWidget* widget, QPoint p) {
    return widget->grab().toImage().pixelColor(p);
}

}  // namespace

// Needed so Emitted can be a data column and go through QFETCH.
Q_DECLARE_METATYPE(Emitted)

class ChannelFrameTest : public tvtest::GuiTest {
    Q_OBJECT

private slots:
    // Channel 0 is made current before each test; the selection looks depend on which channel is
    // current.
    void init() { AppData::setCurrentChannel(0); }

    // The caption is "CH" followed by id + 1, so id 3 gives CH4 and id 15 gives CH16.
    void construction_data() {
        QTest::addColumn<int>("orient");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QVariant>("orientProperty");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<bool>("captionAbove");
        // Orient 1 is vertical, with a 120x46 minimum and the caption above the button. Orient 0
        // is horizontal, with 140x32 and the caption to the left.
        QTest::newRow("vertical 3") << 1 << 3 << "CH4" << QVariant("vertical") << QSize(120, 46) << true;
        QTest::newRow("horizontal 0") << 0 << 0 << "CH1" << QVariant("horizontal") << QSize(140, 32) << false;
        QTest::newRow("horizontal 15")
            << 0 << 15 << "CH16" << QVariant("horizontal") << QSize(140, 32) << false;
        // Any other orient sets no orient property and no minimum size.
        QTest::newRow("other orientation") << 2 << 5 << "CH6" << QVariant() << QSize(0, 0) << false;
    }

    void construction() {
        QFETCH(int, orient);
        QFETCH(int, id);
        QFETCH(QString, caption);
        QFETCH(QVariant, orientProperty);
        QFETCH(QSize, minimum);
        QFETCH(bool, captionAbove);
        ChannelFrame frame(nullptr, orient, id);
        QCOMPARE(frame.objectName(), QStringLiteral("ChannelFrame"));
        QCOMPARE(frame.windowTitle(), QStringLiteral("ChannelFrame"));
        QCOMPARE(captionOf(&frame)->text(), caption);
        QCOMPARE(captionOf(&frame)->alignment(), Qt::AlignCenter);
        // A new frame shows the none role's text.
        QCOMPARE(roleButton(&frame)->text(), QStringLiteral("空"));
        // MenuButtonPopup splits the button: the arrow opens the menu, and the main part is
        // pressed like a plain button.
        QCOMPARE(roleButton(&frame)->popupMode(), QToolButton::MenuButtonPopup);
        QCOMPARE(frame.property("orient"), orientProperty);
        QCOMPARE(frame.minimumSize(), minimum);
        QCOMPARE(frame.indexType(), 0);
        QCOMPARE(frame.speakerType(), 0);
        // Layout is only checked for the two orientations that set a minimum size.
        if (orient == 0 || orient == 1) {
            frame.resize(minimum);
            frame.show();
            QVERIFY(QTest::qWaitForWindowExposed(&frame));
            const QRect c = captionOf(&frame)->geometry();
            const QRect b = roleButton(&frame)->geometry();
            // Above means the caption ends before the button starts vertically; beside means it
            // ends before it horizontally.
            QCOMPARE(c.bottom() < b.top(), captionAbove);
            QCOMPARE(c.right() < b.left(), !captionAbove);
            // resetMinimumSize restores the orientation's minimum after any other value has been
            // set.
            frame.setMinimumSize(10, 10);
            frame.resetMinimumSize();
            QCOMPARE(frame.minimumSize(), minimum);
        }
        // The object name given by the constructor can be replaced afterwards.
        ChannelFrame named(nullptr, 1, 0);
        named.setObjectName("strip");
        QCOMPARE(named.objectName(), QStringLiteral("strip"));
    }

    // Every role action: its role, group, place in the menu, texts.
    void menuTable_data() {
        QTest::addColumn<int>("row");
        for (int r = 0; r < tvtest::roleActionRows().size(); ++r)
            QTest::newRow(tvtest::roleActionRows()[r].name) << r;
    }

    void menuTable() {
        QFETCH(int, row);
        const tvtest::RoleActionRow& want = tvtest::roleActionRows()[row];
        tvtest::Product product("QVB540");
        ChannelFrame frame(nullptr, 1, 0);
        // Each table row has an action that is checkable, enabled and reached through the menu
        // path the table gives.
        QAction* action = roleActionNamed(&frame, want.name);
        QVERIFY(action);
        QVERIFY(action->isCheckable());
        QVERIFY(action->isEnabled());
        QCOMPARE(action->text(), QString::fromUtf8(want.text));
        QCOMPARE(tvtest::menuPathOf(roleButton(&frame)->menu(), action), QString::fromUtf8(want.path));
        // Actions share an exclusive group exactly when the table gives them one.
        QActionGroup* group = action->actionGroup();
        QVERIFY(group);
        QVERIFY(group->isExclusive());
        // Two actions share a group exactly when their group strings are equal.
        for (const tvtest::RoleActionRow& other : tvtest::roleActionRows()) {
            QAction* o = roleActionNamed(&frame, other.name);
            QCOMPARE(o->actionGroup() == group, qstrcmp(other.group, want.group) == 0);
        }
        // The spy starts on a fresh frame, whose role is (0,0).
        QSignalSpy spy(&frame, &ChannelFrame::si_channel_type_change);
        action->trigger();
        QCOMPARE(frame.indexType(), want.position);
        QCOMPARE(frame.speakerType(), want.kind);
        QCOMPARE(roleButton(&frame)->text(), QString::fromUtf8(want.buttonText));
        // The first row is left out of the checked-state and emission checks.
        if (row != 0) {
            QVERIFY(action->isChecked());
            QCOMPARE(typeChanges(spy), (Emitted{{0, 0, 0}, {want.position, want.kind, 1}}));
        }
    }

    // The root menu holds the none action followed by five submenus, in this order.
    void menuShape() {
        ChannelFrame frame(nullptr, 1, 0);
        QMenu* root = roleButton(&frame)->menu();
        QVERIFY(root);
        QStringList top;
        for (QAction* a : root->actions())
            top << a->text();
        QCOMPARE(top, (QStringList{"空", "前置", "后置", "中置", "超低", "环绕"}));
        auto entries = [](QMenu* menu) {
            QStringList texts;
            for (QAction* a : menu->actions())
                texts << a->text();
            return texts;
        };
        const QList<QAction*> entriesOfRoot = root->actions();
        QMenu* front = entriesOfRoot[1]->menu();
        QMenu* rear = entriesOfRoot[2]->menu();
        QCOMPARE(entries(front), (QStringList{"左", "右"}));
        QCOMPARE(entries(rear), (QStringList{"左", "右"}));
        // Front sides have six bands; rear sides lack "中高频" and have five.
        const QStringList six{"高频", "中频", "低频", "中高频", "中低频", "全频"};
        const QStringList five{"高频", "中频", "低频", "中低频", "全频"};
        QCOMPARE(entries(front->actions()[0]->menu()), six);
        QCOMPARE(entries(front->actions()[1]->menu()), six);
        QCOMPARE(entries(rear->actions()[0]->menu()), five);
        QCOMPARE(entries(rear->actions()[1]->menu()), five);
        QCOMPARE(entries(entriesOfRoot[3]->menu()), (QStringList{"高频", "低频", "全频"}));
        QCOMPARE(entries(entriesOfRoot[4]->menu()), (QStringList{"左超低频", "右超低频", "超低频"}));
        QCOMPARE(entries(entriesOfRoot[5]->menu()), (QStringList{"左环绕", "右环绕"}));
        // The root entries that open submenus cannot be checked; only the none action and the leaf
        // actions can.
        for (QAction* a : entriesOfRoot.mid(1))
            QVERIFY(!a->isCheckable());
    }

    // An entry of "null_act" expects the none action and an empty entry expects null, with kinds
    // -1 to 7 at index kind + 1.
    void roleLookup_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<QStringList>("byKind");  // kinds -1..7; "none" the none action, "" nothing
        const QString n = QStringLiteral("null_act");
        // The kind order for a side: 0 full, 1 tweeter, 2 midrange, 3 woofer, 4 midrange-tweeter,
        // 5 midrange-woofer, 6 the side's subwoofer when given, and -1 and 7 none.
        auto side = [&](const QString& s, const QString& sub) {
            return QStringList{n,
                               s + "_full",
                               s + "_tweeter",
                               s + "_midrange",
                               s + "_woofer",
                               s + "_midrange_tweeter",
                               s + "_midrange_woofer",
                               sub,
                               n};
        };
        // Out-of-range positions and position 0 give the none action, not null.
        QTest::newRow("-1") << -1 << repeated(n);
        QTest::newRow("0 none") << 0 << repeated(n);
        QTest::newRow("1 front left") << 1 << side("front_left", "");
        QTest::newRow("2 front right") << 2 << side("front_right", "");
        QTest::newRow("3 rear left") << 3 << side("rear_left", "l_subwoofer");
        QTest::newRow("4 rear right") << 4 << side("rear_right", "r_subwoofer");
        // The centre maps kinds 0, 1 and 3 only; kind 2 gives null, and roleWithoutAction relies
        // on that.
        QTest::newRow("5 centre") << 5 << QStringList{n,  "fc_fullfre", "fc_highfre", "", "fc_lowfre",
                                                      "", "",           "",           n};
        // The rear centre has actions for kinds 1, 2 and 6; the other kinds from 0 to 5 give null.
        QTest::newRow("6 rear centre")
            << 6 << QStringList{n, "", "rc_treble", "rc_midrange", "", "", "", "f_subwoofer", n};
        // The surround actions stand for every kind, as the surround labels do in the car picture.
        QTest::newRow("7 left surround") << 7 << repeated("l_surr");
        QTest::newRow("8 right surround") << 8 << repeated("r_surr");
        QTest::newRow("9") << 9 << repeated(n);
    }

    void roleLookup() {
        QFETCH(int, position);
        QFETCH(QStringList, byKind);
        ChannelFrame frame(nullptr, 1, 0);
        for (int kind = -1; kind <= 7; ++kind) {
            QAction* got = frame.roleAction(position, kind);
            // Indexing by kind + 1 maps kind -1 to the first entry.
            const QString want = byKind[kind + 1];
            QCOMPARE(got ? got->objectName() : QString(), want);
        }
    }

    // Signal sequences of choosing roles, one after another on one frame.
    void choosing_data() {
        QTest::addColumn<QStringList>("before");  // chosen first, not recorded
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<Emitted>("emitted");
        QTest::addColumn<QString>("buttonText");
        // A new frame starts from role (0,0), so the first choice emits that pair before the new
        // one.
        QTest::newRow("from no role")
            << QStringList{} << "front_left_tweeter" << Emitted{{0, 0, 0}, {1, 1, 1}} << "前左高频";
        // Choosing the checked action again emits nothing.
        QTest::newRow("the same role")
            << QStringList{"front_left_tweeter"} << "front_left_tweeter" << Emitted{} << "前左高频";
        QTest::newRow("to none") << QStringList{"front_left_tweeter"} << "null_act"
                                 << Emitted{{1, 1, 0}, {0, 0, 1}} << "空";
        QTest::newRow("none on a new frame")
            << QStringList{} << "null_act" << Emitted{{0, 0, 0}, {0, 0, 1}} << "空";
        QTest::newRow("none again") << QStringList{"null_act"} << "null_act" << Emitted{} << "空";
        QTest::newRow("across groups")
            << QStringList{"front_left_full"} << "fc_fullfre" << Emitted{{1, 0, 0}, {5, 0, 1}} << "中置全频";
        QTest::newRow("inside a group") << QStringList{"rear_left_woofer"} << "rear_left_full"
                                        << Emitted{{3, 3, 0}, {3, 0, 1}} << "后左全频";
        // fc_highfre and fc_treble both stand for (5,1), and switching between them still emits
        // both pairs.
        QTest::newRow("one role, two actions")
            << QStringList{"fc_highfre"} << "fc_treble" << Emitted{{5, 1, 0}, {5, 1, 1}} << "中置高频";
        // fc_midrange stands for (5,2), and the button is left with empty text.
        QTest::newRow("front-centre midrange")
            << QStringList{} << "fc_midrange" << Emitted{{0, 0, 0}, {5, 2, 1}} << "";
        // Moving from a surround reports it with kind 0.
        QTest::newRow("surround to subwoofer")
            << QStringList{"r_surr"} << "f_subwoofer" << Emitted{{8, 0, 0}, {6, 6, 1}} << "超低频";
    }

    void choosing() {
        QFETCH(QStringList, before);
        QFETCH(QString, chosen);
        QFETCH(Emitted, emitted);
        QFETCH(QString, buttonText);
        // The before choices run before the spy exists, so only the last choice is recorded.
        ChannelFrame frame(nullptr, 0, 2);
        for (const QString& name : before)
            roleActionNamed(&frame, name)->trigger();
        QSignalSpy spy(&frame, &ChannelFrame::si_channel_type_change);
        roleActionNamed(&frame, chosen)->trigger();
        QCOMPARE(typeChanges(spy), emitted);
        QCOMPARE(roleButton(&frame)->text(), buttonText);
        // One check mark at most, on the chosen action.
        int checked = 0;
        // Exactly one action may be checked, and it must be the chosen one, or none at all.
        for (QAction* a : frame.findChildren<QAction*>())
            if (a->isCheckable() && a->isChecked()) {
                ++checked;
                QCOMPARE(a->objectName(), chosen);
            }
        QVERIFY(checked <= 1);
    }

    // A role read from the processor that no action stands for: the next
    // choice leaves it, and the button names it meanwhile.
    void roleWithoutAction() {
        tvtest::Product product("QVB540");
        ChannelFrame frame(nullptr, 1, 1);
        roleActionNamed(&frame, "front_left_woofer")->trigger();
        // Each list is indexed by channel, so channel 1 reads (5,2). No action stands for that
        // pair, so the button text is empty and nothing is checked.
        frame.applyRoleTable({0, 5}, {0, 2});
        QCOMPARE(frame.indexType(), 5);
        QCOMPARE(frame.speakerType(), 2);
        QCOMPARE(roleButton(&frame)->text(), QString());
        for (QAction* a : frame.findChildren<QAction*>())
            QVERIFY(!a->isChecked());
        // (1,6) and (6,0) have no action either, and the button text stays empty.
        frame.applyRoleTable({0, 1}, {0, 6});
        QCOMPARE(roleButton(&frame)->text(), QString());  // front-left subwoofer: no name
        frame.applyRoleTable({0, 6}, {0, 0});
        QCOMPARE(roleButton(&frame)->text(), QString());
        // (1,3) matches front_left_woofer, so the button takes its text again.
        frame.applyRoleTable({0, 1}, {0, 3});
        QCOMPARE(roleButton(&frame)->text(), QStringLiteral("前左低频"));
        frame.applyRoleTable({0, 5}, {0, 2});
        QSignalSpy spy(&frame, &ChannelFrame::si_channel_type_change);
        // Leaving the actionless role still reports it, (5,2) with flag 0, before the new role.
        roleActionNamed(&frame, "front_left_tweeter")->trigger();
        QCOMPARE(typeChanges(spy), (Emitted{{5, 2, 0}, {1, 1, 1}}));
        // retranslateMenu rebuilds the button text from the frame's current role: the chosen
        // action's text, or empty again once an actionless role is applied.
        frame.retranslateMenu();
        QCOMPARE(roleButton(&frame)->text(), QStringLiteral("前左高频"));
        frame.applyRoleTable({0, 5}, {0, 2});
        frame.retranslateMenu();
        QCOMPARE(roleButton(&frame)->text(), QString());
    }

    // Overwrites every leaf action text and every non-empty submenu title with "x", then expects
    // retranslateMenu to restore all of them and the button text.
    void retranslate() {
        ChannelFrame frame(nullptr, 1, 0);
        roleActionNamed(&frame, "rear_right_midrange_woofer")->trigger();
        for (QAction* a : frame.findChildren<QAction*>())
            if (!a->menu())
                a->setText("x");
        for (QMenu* m : frame.findChildren<QMenu*>())
            if (!m->title().isEmpty())
                m->setTitle("x");
        frame.retranslateMenu();
        QCOMPARE(roleButton(&frame)->text(), QStringLiteral("后右中低频"));
        for (const tvtest::RoleActionRow& row : tvtest::roleActionRows())
            QCOMPARE(roleActionNamed(&frame, row.name)->text(), QString::fromUtf8(row.text));
        QStringList titles;
        for (QMenu* m : frame.findChildren<QMenu*>())
            titles << m->title();
        titles.sort();
        // The root menu, with an empty title, plus five group submenus and two left/right pairs.
        // findChildren order is not relied on, so both lists are sorted.
        QStringList want{"", "前置", "后置", "中置", "超低", "环绕", "左", "右", "左", "右"};
        want.sort();
        QCOMPARE(titles, want);
    }

    // Presses emit the channel before the widget handles them and still reach it.
    void presses_data() {
        // Only a press on the caption or the role button emits si_channel_selecte.
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("eventType");
        QTest::addColumn<int>("emitted");
        QTest::newRow("press on caption") << "caption" << int(QEvent::MouseButtonPress) << 1;
        QTest::newRow("press on button") << "button" << int(QEvent::MouseButtonPress) << 1;
        QTest::newRow("release on caption") << "caption" << int(QEvent::MouseButtonRelease) << 0;
        QTest::newRow("release on button") << "button" << int(QEvent::MouseButtonRelease) << 0;
        QTest::newRow("double click on caption") << "caption" << int(QEvent::MouseButtonDblClick) << 0;
        QTest::newRow("double click on button") << "button" << int(QEvent::MouseButtonDblClick) << 0;
        QTest::newRow("key on button") << "button" << int(QEvent::KeyPress) << 0;
        // A press on the frame itself emits nothing.
        QTest::newRow("press on frame") << "frame" << int(QEvent::MouseButtonPress) << 0;
    }

    void presses() {
        QFETCH(QString, target);
        QFETCH(int, eventType);
        QFETCH(int, emitted);
        ChannelFrame frame(nullptr, 1, 6);
        frame.resize(120, 46);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        // The widget that receives the event.
        QWidget* widget = target == "caption"  ? static_cast<QWidget*>(captionOf(&frame))
                          : target == "button" ? static_cast<QWidget*>(roleButton(&frame))
                                               : static_cast<QWidget*>(&frame);
        QToolButton* button = roleButton(&frame);
        QList<bool> downWhenEmitted;
        // The caption lets a press through to the frame, which sees it here.
        struct Probe : QObject {
            int presses = 0;
            bool eventFilter(QObject*, QEvent* e) override {
                presses += e->type() == QEvent::MouseButtonPress;
                return false;
            }
        } probe;
        frame.installEventFilter(&probe);
        QSignalSpy spy(&frame, &ChannelFrame::si_channel_selecte);
        // Records whether the button was already down when the signal fired.
        connect(&frame, &ChannelFrame::si_channel_selecte, this,
                [&] { downWhenEmitted << button->isDown(); });
        // The main part of the button, away from the arrow that opens the menu at once.
        const QPoint at(6, widget->height() / 2);
        // Key presses on the button never emit.
        if (eventType == QEvent::KeyPress) {
            QTest::keyClick(widget, Qt::Key_A);
            QTest::keyClick(widget, Qt::Key_Return);
        } else {
            // A release reports no buttons still held; press and double click report the left
            // button.
            tvtest::sendMouse(widget, QEvent::Type(eventType), at, Qt::LeftButton,
                              eventType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton);
        }
        QCOMPARE(spy.count(), emitted);
        if (emitted) {
            // The signal carries the frame's channel id, 6 here.
            QCOMPARE(spy[0][0].toInt(), 6);
            if (target == "caption")
                QCOMPARE(probe.presses, 1);
            if (target == "button") {
                // The button was not yet down at the signal but is down afterwards, so the signal
                // comes first and the press still reaches the button.
                QCOMPARE(downWhenEmitted, QList<bool>{false});
                QVERIFY(button->isDown());  // the press reached the button after the signal
                // Let go outside, so that no click opens the menu.
                tvtest::sendMouse(button, QEvent::MouseButtonRelease, QPoint(-50, -50), Qt::LeftButton,
                                  Qt::NoButton);
                QVERIFY(!button->isDown());
            }
        }
    }

    // Tab to another frame's role button and Space open its menu without a
    // press; the role chosen there is written to that frame's channel.
    void keyboardOpenedMenu() {
        tvtest::Product product("QVB540");
        // Attaches the product and marks it connected, so role writes reach the product and its
        // log.
        QVERIFY(product.attachGraph());
        product.setConnected(true);
        QWidget strip;
        auto* layout = new QHBoxLayout(&strip);
        QList<ChannelFrame*> frames;
        for (int i = 0; i < 3; ++i) {
            frames << new ChannelFrame(&strip, 1, i);
            // Click focus on the frames leaves Tab to move between role buttons.
            frames.last()->setFocusPolicy(Qt::ClickFocus);
            layout->addWidget(frames.last());
        }
        // The relay ties the three frames together, loads their roles from the product and selects
        // frame 0.
        tvtest::RoleRelay relay(frames, nullptr);
        relay.applyFromProduct();
        relay.select(0);
        strip.show();
        // The strip must be the active window for focus and key events to reach the buttons.
        QApplication::setActiveWindow(&strip);
        QVERIFY(QTest::qWaitForWindowActive(&strip));
        roleButton(frames[0])->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(roleButton(frames[0])));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(roleButton(frames[1])));

        QSignalSpy selected(frames[1], &ChannelFrame::si_channel_selecte);
        // The log is emptied so that sets() holds only the write from this choice.
        product.car().clearLog();
        // Inside the open menu, by keys alone: down to "前置", right into it and
        // into "右", down to "中频", Enter. (The front-left roles are held by
        // channel 0, the front-right full range by this channel.)
        const QStringList chain{"前置", "右", "中频"};
        bool menuWasOpen = false;
        bool entered = false;
        QTimer driver;
        // Polls every 50 ms, so the timer can act while the menu is open, even if opening it
        // blocks keyClick. Depth comes from the popup's title: untitled is the root, "前置" is 1,
        // anything else is 2. Down moves until the active entry matches the chain, Right opens a
        // submenu, and Return at depth 2 picks the role.
        connect(&driver, &QTimer::timeout, this, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            // Once Return has been sent, later ticks do nothing.
            if (!menu || entered)
                return;
            menuWasOpen = true;
            const int depth = menu->title().isEmpty() ? 0 : menu->title() == chain[0] ? 1 : 2;
            QAction* active = menu->activeAction();
            if (!active || active->text() != chain[depth]) {
                QTest::keyClick(menu, Qt::Key_Down);
            } else if (depth < 2) {
                QTest::keyClick(menu, Qt::Key_Right);
            } else {
                entered = true;
                QTest::keyClick(menu, Qt::Key_Return);
            }
        });
        driver.start(50);
        QTest::keyClick(roleButton(frames[1]), Qt::Key_Space);
        // Waits up to 20 s for the popup to close after Return.
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activePopupWidget() && entered, 20000);
        driver.stop();
        QVERIFY(menuWasOpen);
        // Opening the menu by key selects the frame once, which makes channel 1 current.
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected[0][0].toInt(), 1);
        QCOMPARE(g_currentChannel, 1);
        QCOMPARE(frames[1]->indexType(), 2);
        QCOMPARE(frames[1]->speakerType(), 2);
        // One write names channel 1's new role, (2,2).
        QCOMPARE(product.car().sets(), (std::vector<std::string>{"prefix=2;speaker=1&2&2"}));
        int position = -1;
        int kind = -1;
        // The product reads back the new role for channel 1.
        QCOMPARE(tdsp_audio_output_speaker_get(1, &position, &kind), 0);
        QCOMPARE(position, 2);
        QCOMPARE(kind, 2);
        // Channel 0's role is unaffected.
        QCOMPARE(tdsp_audio_output_speaker_get(0, &position, &kind), 0);
        QCOMPARE(position, 1);  // channel 0 keeps its default front-left full range
        QCOMPARE(kind, 0);

        // On the current frame the menu opens without another selection.
        QTimer closer;
        // Closes any popup at once, so the second Space returns.
        connect(&closer, &QTimer::timeout, this, [] {
            if (QWidget* popup = QApplication::activePopupWidget())
                popup->close();
        });
        closer.start(50);
        // Frame 1 is already current, so opening its menu emits no further selection.
        QTest::keyClick(roleButton(frames[1]), Qt::Key_Space);
        closer.stop();
        QCOMPARE(selected.count(), 1);
    }

    // Selection looks by grab.
    void looks_data() {
        // current is the current channel's id; calls are the setSelected arguments applied in
        // order; border is whether the left edge turns #ff3535; caption is the expected caption
        // background.
        QTest::addColumn<int>("orient");
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("current");
        QTest::addColumn<QList<bool>>("calls");
        QTest::addColumn<bool>("border");
        QTest::addColumn<QColor>("caption");
        const QColor pink("#ff6b6b");
        const QColor red("#ff3535");
        // A frame whose id is current gets the red border. A selected frame whose id is not
        // current gets only the caption colour: pink when vertical, red when horizontal.
        QTest::newRow("current vertical") << 1 << 2 << 2 << QList<bool>{true} << true << pink;
        QTest::newRow("current horizontal") << 0 << 2 << 2 << QList<bool>{true} << true << red;
        QTest::newRow("partner vertical") << 1 << 3 << 2 << QList<bool>{true} << false << pink;
        QTest::newRow("partner horizontal") << 0 << 3 << 2 << QList<bool>{true} << false << red;
        // Selecting and then deselecting gives the plain captions, #444444 vertical and #292c33
        // horizontal.
        QTest::newRow("unselected vertical")
            << 1 << 2 << 2 << QList<bool>{true, false} << false << QColor("#444444");
        QTest::newRow("unselected horizontal")
            << 0 << 2 << 2 << QList<bool>{true, false} << false << QColor("#292c33");
    }

    void looks() {
        QFETCH(int, orient);
        QFETCH(int, id);
        QFETCH(int, current);
        QFETCH(QList<bool>, calls);
        QFETCH(bool, border);
        QFETCH(QColor, caption);
        AppData::setCurrentChannel(current);
        QWidget holder;
        // A dark holder background makes the frame's edge pixel comparable before and after.
        holder.setStyleSheet("QWidget#holder{background:#101010}");
        holder.setObjectName("holder");
        auto* layout = new QHBoxLayout(&holder);
        layout->setContentsMargins(6, 6, 6, 6);
        auto* frame = new ChannelFrame(&holder, orient, id);
        layout->addWidget(frame);
        holder.resize(180, 70);
        holder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&holder));
        // The edge pixel before any selection; without a border it must stay exactly this.
        const QColor before = pixelAt(frame, QPoint(0, frame->height() / 2));
        for (bool on : calls)
            frame->setSelected(on);
        const QImage image = frame->grab().toImage();
        const QColor edge = image.pixelColor(0, frame->height() / 2);
        if (border)
            QCOMPARE(edge.name(), QStringLiteral("#ff3535"));
        else
            QVERIFY2(edge.name() != "#ff3535", qPrintable(edge.name()));
        if (!border)
            QCOMPARE(edge, before);
        // The caption's background beside its text.
        QLabel* label = captionOf(frame);
        // A point 4 px inside the caption's left edge at half its height, to the side of its
        // centred text.
        const QPoint inside = label->geometry().topLeft() + QPoint(4, label->height() / 2);
        QCOMPARE(image.pixelColor(inside).name(), caption.name());
        // When the last call selected the frame, the button's main part must be close to red: red
        // above 0xf0, green below 0xc0, green and blue within 0x10 of each other.
        if (calls.last()) {
            // The style shades the button from its red background.
            const QRect b = roleButton(frame)->geometry();
            const QColor face = image.pixelColor(b.left() + 4, b.center().y());
            QVERIFY2(face.red() > 0xf0 && face.green() < 0xc0 && qAbs(face.green() - face.blue()) < 0x10,
                     qPrintable(face.name()));
        }
    }

    // The sheets, character for character.
    void sheets() {
        // The caption rules shared by every selected frame.
        const QString captions =
            "ChannelFrame[orient = \"vertical\"] QLabel{background-color:#ff6b6b} "
            "ChannelFrame[orient = \"horizontal\"] QLabel{background-color:#ff3535}";
        const QString redButton =
            "QToolButton{background-color:#ff3535;} QToolButton::menu-button{background-color:#ff3535;} "
            "QToolButton::menu-arrow{image: url(:/OstrelAudio/resources/icon/red_down.png);}";
        // Channel 4 is current, so the id-4 frame is current and the id-5 frame is a partner.
        AppData::setCurrentChannel(4);
        ChannelFrame current(nullptr, 1, 4);
        ChannelFrame partner(nullptr, 0, 5);
        // Before any selection, the button only makes its disabled state transparent.
        QCOMPARE(roleButton(&current)->styleSheet(),
                 QStringLiteral("QToolButton:disabled{background-color:transparent;}"));
        current.setSelected(true);
        partner.setSelected(true);
        // Only the current frame prefixes a border rule; both frames get the same red button
        // sheet.
        QCOMPARE(current.styleSheet(), "ChannelFrame{border:1 solid #ff3535;} " + captions);
        QCOMPARE(partner.styleSheet(), captions);
        QCOMPARE(roleButton(&current)->styleSheet(), redButton);
        QCOMPARE(roleButton(&partner)->styleSheet(), redButton);
        // Deselecting sets border 0, the plain caption colours and a transparent button with the
        // plain arrow.
        partner.setSelected(false);
        QCOMPARE(partner.styleSheet(),
                 QStringLiteral("ChannelFrame{border:0;} ChannelFrame[orient = \"vertical\"] "
                                "QLabel{background-color:#444444} ChannelFrame[orient = \"horizontal\"] "
                                "QLabel{background-color:#292c33}"));
        QCOMPARE(
            roleButton(&partner)->styleSheet(),
            QStringLiteral("QToolButton{background-color:transparent;} "
                           "QToolButton::menu-button{background-color:#292c33;} "
                           "QToolButton::menu-arrow{image: url(:/OstrelAudio/resources/icon/down.png);}"));
    }

    // The look is set once per change: a frame marked as partner keeps its
    // look when its channel becomes current until it is turned off.
    void secondSetSelectedChangesNothing() {
        // With channel 0 current, deselecting an unselected frame sets no sheet at all.
        AppData::setCurrentChannel(0);
        ChannelFrame frame(nullptr, 1, 1);
        frame.setSelected(false);
        QCOMPARE(frame.styleSheet(), QString());
        frame.resize(120, 46);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        frame.setSelected(true);
        const QString sheet = frame.styleSheet();
        const QImage partner = frame.grab().toImage();
        // Channel 1 becomes current, yet a second setSelected(true) keeps the partner sheet and
        // image.
        AppData::setCurrentChannel(1);
        frame.setSelected(true);
        QCOMPARE(frame.styleSheet(), sheet);
        QCOMPARE(frame.grab().toImage(), partner);
        // Turning the frame off and on again applies the current look: the red border at its left
        // edge, halfway down its 46 px height.
        frame.setSelected(false);
        frame.setSelected(true);
        QVERIFY(frame.styleSheet() != sheet);
        QCOMPARE(frame.grab().toImage().pixelColor(0, 23).name(), QStringLiteral("#ff3535"));
    }

    // setRoleButtonEnabled switches only the role button's enabled state, in both directions.
    void roleButtonEnabled() {
        ChannelFrame frame(nullptr, 1, 0);
        frame.setRoleButtonEnabled(false);
        QVERIFY(!roleButton(&frame)->isEnabled());
        frame.setRoleButtonEnabled(true);
        QVERIFY(roleButton(&frame)->isEnabled());
    }
};

TARVONDEL_GUI_TEST_MAIN(ChannelFrameTest)
#include "channelframe_test.moc"
