// Speaker-role exclusivity between channel frames: roles chosen in the
// current frame's menu through the window relay, written to the simulated
// processor, and after every step each frame offers exactly the roles that no
// other channel's bands hold or lie in.
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QToolButton>

#include <memory>

#include "gui/gui_test.h"
#include "rolemodel.h"
#include "rolerelay.h"
#include "shell/appdata.h"
#include "sonarith/product/car_audio/tdsp_speaker.h"
#include "widgets/carhornwidget.h"
#include "widgets/channelframe.h"
#include "widgets/hornlab.h"

using tvtest::roleActionNamed;

namespace {

using Roles = QList<QPair<int, int>>;

// Reads the position and kind the processor holds for each main channel, in channel order. Both
// start at 0, so a channel the call leaves unwritten reads as (0,0).
Roles productRoles() {
    Roles roles;
    for (int i = 0; i < AppData::mainChannelCount(); ++i) {
        int position = 0;
        int kind = 0;
        tdsp_audio_output_speaker_get(i, &position, &kind);
        roles << qMakePair(position, kind);
    }
    return roles;
}

// Frames 0..n-1 on a strip, the car picture and the relay between them.
struct Strip {
    // Frames are built first and parented to the strip widget. The relay is given the frames and
    // the car picture; applyFromProduct then loads the processor's roles before select(0) makes
    // channel 0 current.
    explicit Strip(int n) {
        auto* layout = new QHBoxLayout(&widget);
        for (int i = 0; i < n; ++i) {
            frames << new ChannelFrame(&widget, 1, i);
            layout->addWidget(frames.last());
        }
        car = new CarHornWidget(&widget);
        layout->addWidget(car);
        relay = std::make_unique<tvtest::RoleRelay>(frames, car);
        relay->applyFromProduct();
        relay->select(0);
    }

    // A press on the frame's caption, then a role from its menu.
    void choose(int channel, const QString& action) {
        // The first QLabel child of the frame is taken as its caption. Press and release both land
        // at (3,3), and the release reports no buttons still held.
        QLabel* caption = frames[channel]->findChild<QLabel*>();
        const QPoint at(3, 3);
        tvtest::sendMouse(caption, QEvent::MouseButtonPress, at);
        tvtest::sendMouse(caption, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        QAction* a = roleActionNamed(frames[channel], action);
        // QVERIFY2 here only returns from choose, so a caller that goes on must check
        // QTest::currentTestFailed itself, as randomWalk does.
        QVERIFY2(a, qPrintable(action));
        // A disabled action fails the test instead of being triggered anyway, so each choice must
        // pick a role that the rule still offers.
        QVERIFY2(a->isEnabled(), qPrintable(action + " is not offered"));
        a->trigger();
    }

    // Declared first so it is destroyed last: the relay goes before the widget deletes the frames
    // and car it parents.
    QWidget widget;
    QList<ChannelFrame*> frames;
    CarHornWidget* car = nullptr;
    std::unique_ptr<tvtest::RoleRelay> relay;
};

// Every frame offers what the band sets of the product API's roles allow, and
// shows its own channel's role.
bool framesAgree(const Strip& strip, QString& why) {
    // The roles are read fresh from the processor on each call, so the check follows every write
    // the relay made.
    const Roles roles = productRoles();
    for (int i = 0; i < strip.frames.size(); ++i) {
        const ChannelFrame* frame = strip.frames[i];
        // Offered roles are compared as the whole list of enabled action names, so an extra or a
        // missing one both fail. why names the first frame that differs.
        const QStringList want = tvtest::expectedEnabled(i, roles);
        const QStringList got = tvtest::enabledActions(frame);
        if (got != want) {
            why = QStringLiteral("frame %1 offers %2, wanted %3").arg(i).arg(got.join(' '), want.join(' '));
            return false;
        }
        // Beyond what it offers, each frame's own position and kind must equal the pair the
        // processor holds for its channel.
        if (qMakePair(frame->indexType(), frame->speakerType()) != roles[i]) {
            why = QStringLiteral("frame %1 shows %2,%3, the product holds %4,%5")
                      .arg(i)
                      .arg(frame->indexType())
                      .arg(frame->speakerType())
                      .arg(roles[i].first)
                      .arg(roles[i].second);
            return false;
        }
    }
    return true;
}

// The car picture shows a speaker exactly where some channel holds a role
// of that label, storing one of those roles, red only for the current
// channel's role.
bool carAgrees(const Strip& strip, QString& why) {
    const Roles roles = productRoles();
    // The one label allowed to be highlighted is the label for the current channel's role, looked
    // up through g_currentChannel.
    const HornLab* red = strip.car->labelFor(roles[g_currentChannel].first, roles[g_currentChannel].second);
    for (HornLab* label : strip.car->findChildren<HornLab*>()) {
        bool held = false;
        bool stored = false;
        for (const auto& role : roles)
            if (role.first != 0 && strip.car->labelFor(role.first, role.second) == label) {
                held = true;
                stored = stored || (label->index == role.first && label->speaker == role.second);
            }
        // An unused label may keep a stale flag: it shows nothing either way.
        if (label->used != held || (held && !stored) || (held && label->highlighted != (label == red))) {
            why = QStringLiteral("%1: used %2 held %3 stored %4,%5 red %6")
                      .arg(label->objectName())
                      .arg(label->used)
                      .arg(held)
                      .arg(label->index)
                      .arg(label->speaker)
                      .arg(label->highlighted);
            return false;
        }
    }
    return true;
}

// The do/while(false) wrapper makes the macro one statement and gives each use its own why string.
#define VERIFY_FRAMES_AGREE(strip)                          \
    do {                                                    \
        QString why;                                        \
        QVERIFY2(framesAgree(strip, why), qPrintable(why)); \
    } while (false)

}  // namespace

class ChannelRolesTest : public tvtest::GuiTest {
    Q_OBJECT

private slots:
    // QtTest runs init before every test function, so each one starts with channel 0 current
    // whatever the last one left.
    void init() { AppData::setCurrentChannel(0); }

    // Choices on four frames of a processor without roles, as "channel:action";
    // then what frame `look` must not offer.
    void sequences_data() {
        QTest::addColumn<QStringList>(
            "preset");  // "channel:position:kind", written before the frames read them
        QTest::addColumn<QStringList>("choices");
        QTest::addColumn<int>("look");
        // disabled lists names in the order of tvtest::roleActionRows, since sequences collects
        // them in that order and compares the lists whole.
        QTest::addColumn<QStringList>("disabled");
        const QStringList none;
        QTest::newRow("tweeter taken")
            << none << QStringList{"1:front_left_tweeter"} << 0
            << QStringList{"front_left_tweeter", "front_left_midrange_tweeter", "front_left_full"};
        // Once channel 1 goes back to null_act, nothing stays blocked on frame 0, so a released
        // role is offered again.
        QTest::newRow("tweeter left again")
            << none << QStringList{"1:front_left_tweeter", "1:null_act"} << 0 << QStringList{};
        // After the tweeter is released, only the listed front-left roles stay blocked: those tied
        // to the mid-woofer that channel 2 still holds.
        QTest::newRow("tweeter left, mid-woofer held")
            << none << QStringList{"1:front_left_tweeter", "2:front_left_midrange_woofer", "1:null_act"} << 0
            << QStringList{"front_left_midrange", "front_left_woofer", "front_left_midrange_woofer",
                           "front_left_full"};
        QTest::newRow("mid-tweeter left, mid-woofer held")
            << none
            << QStringList{"1:front_left_midrange_tweeter", "2:front_left_midrange_woofer", "1:null_act"} << 0
            << QStringList{"front_left_midrange", "front_left_woofer", "front_left_midrange_woofer",
                           "front_left_full"};
        // Frame 3 holds neither choice, yet all six front-right roles are closed to it once the
        // mid-tweeter and mid-woofer are both held.
        QTest::newRow("mid-tweeter and mid-woofer side by side")
            << none << QStringList{"1:front_right_midrange_tweeter", "2:front_right_midrange_woofer"} << 3
            << QStringList{"front_right_tweeter",         "front_right_midrange",
                           "front_right_woofer",          "front_right_midrange_tweeter",
                           "front_right_midrange_woofer", "front_right_full"};
        QTest::newRow("mono subwoofer") << none << QStringList{"1:f_subwoofer"} << 0
                                        << QStringList{"l_subwoofer", "r_subwoofer", "f_subwoofer"};
        // After channel 1 drops the left subwoofer, frame 0 may take it again, but not the right
        // one channel 2 holds, nor f_subwoofer.
        QTest::newRow("left subwoofer left, right held")
            << none << QStringList{"1:l_subwoofer", "2:r_subwoofer", "1:null_act"} << 0
            << QStringList{"r_subwoofer", "f_subwoofer"};
        QTest::newRow("surround") << none << QStringList{"1:l_surr"} << 0 << QStringList{"l_surr"};
        QTest::newRow("centre tweeter left, woofer held")
            << none << QStringList{"1:fc_highfre", "2:fc_lowfre", "1:null_act"} << 0
            << QStringList{"fc_lowfre", "fc_fullfre"};
        QTest::newRow("centre full range") << none << QStringList{"2:fc_fullfre"} << 0
                                           << QStringList{"fc_highfre", "fc_lowfre", "fc_fullfre"};
        QTest::newRow("change inside a side")
            << none << QStringList{"1:rear_left_tweeter", "1:rear_left_woofer"} << 0
            << QStringList{"rear_left_woofer", "rear_left_midrange_woofer", "rear_left_full"};
        QTest::newRow("change across groups") << none << QStringList{"1:front_left_full", "1:fc_fullfre"} << 0
                                              << QStringList{"fc_highfre", "fc_lowfre", "fc_fullfre"};
        QTest::newRow("full range left, tweeter held")
            << none
            << QStringList{"1:rear_right_full", "1:null_act", "2:rear_right_tweeter", "3:rear_right_woofer"}
            << 0
            << QStringList{"rear_right_tweeter", "rear_right_woofer", "rear_right_midrange_tweeter",
                           "rear_right_midrange_woofer", "rear_right_full"};
        // The same role code is preset on channels 1 and 2. When channel 1 leaves it, the copy on
        // channel 2 still blocks it for frame 0.
        QTest::newRow("a role held twice, one leaves")
            << QStringList{"1:1:1", "2:1:1"} << QStringList{"1:null_act"} << 0
            << QStringList{"front_left_tweeter", "front_left_midrange_tweeter", "front_left_full"};
        QTest::newRow("rear mid-tweeter held")
            << QStringList{"2:3:4"} << QStringList{"1:rear_left_woofer"} << 0
            << QStringList{"rear_left_tweeter",          "rear_left_midrange",        "rear_left_woofer",
                           "rear_left_midrange_tweeter", "rear_left_midrange_woofer", "rear_left_full"};
        QTest::newRow("rear-centre roles held")
            << QStringList{"2:6:1", "3:6:2"} << QStringList{"1:front_left_full"} << 0
            << QStringList{"front_left_tweeter",
                           "front_left_midrange",
                           "front_left_woofer",
                           "front_left_midrange_tweeter",
                           "front_left_midrange_woofer",
                           "front_left_full",
                           "rc_treble",
                           "rc_midrange"};
        // None of the preset pairs matches a menu action, so the only roles blocked on frame 0 are
        // those tied to the woofer channel 1 chose.
        QTest::newRow("roles without action block nothing")
            << QStringList{"1:5:2", "2:1:6", "3:6:0"} << QStringList{"1:front_left_woofer"} << 0
            << QStringList{"front_left_woofer", "front_left_midrange_woofer", "front_left_full"};
    }

    void sequences() {
        QFETCH(QStringList, preset);
        QFETCH(QStringList, choices);
        QFETCH(int, look);
        QFETCH(QStringList, disabled);
        // The product is set, attached and connected so that role writes reach the simulated
        // processor. The speaker table is cleared first, so only the preset rows hold roles when
        // the frames first read them.
        tvtest::Product product("QVB540");
        QVERIFY(product.attachGraph());
        product.setConnected(true);
        QCOMPARE(tdsp_audio_output_speaker_clear(), 0);
        for (const QString& p : preset) {
            const QStringList f = p.split(':');
            QCOMPARE(tdsp_audio_output_speaker_set(f[0].toInt(), f[1].toInt(), f[2].toInt()), 0);
        }
        // The strip is built only after the preset writes, since its constructor loads the roles
        // from the processor.
        Strip strip(4);
        VERIFY_FRAMES_AGREE(strip);
        for (const QString& c : choices) {
            const QStringList f = c.split(':');
            strip.choose(f[0].toInt(), f[1]);
            // Each choice must be written with result 0 and leave every frame agreeing with the
            // processor before the next one runs.
            QCOMPARE(strip.relay->lastWrite, 0);
            VERIFY_FRAMES_AGREE(strip);
        }
        // Only frame look is inspected at the end, and its disabled names are gathered in table
        // order to match the row's list.
        QStringList off;
        for (const tvtest::RoleActionRow& row : tvtest::roleActionRows())
            if (!roleActionNamed(strip.frames[look], row.name)->isEnabled())
                off << row.name;
        QCOMPARE(off, disabled);
    }

    // The processor refuses a role: every frame and the picture go back to
    // the roles it holds.
    void refusedRoleRestores() {
        tvtest::Product product("QVB540");
        QVERIFY(product.attachGraph());
        product.setConnected(true);
        QCOMPARE(tdsp_audio_output_speaker_clear(), 0);
        // Channel 1 starts with position 2, kind 0, which front_right_full keeps, as the indexType
        // check after the first choice shows.
        QCOMPARE(tdsp_audio_output_speaker_set(1, 2, 0), 0);
        Strip strip(4);
        strip.choose(1, "front_right_full");
        QCOMPARE(strip.frames[1]->indexType(), 2);
        // The log is cleared so that sets holds only the write of the refused choice, and refuse
        // makes the next speaker write answer -3.
        product.car().clearLog();
        product.car().refuse("speaker", -3);
        strip.choose(1, "front_left_woofer");
        // The relay records the failed result, and exactly one set was attempted for it.
        QCOMPARE(strip.relay->lastWrite, -3);
        QCOMPARE(product.car().sets(), (std::vector<std::string>{"prefix=2;speaker=1&1&3"}));
        // After the refusal the frames must again match what the processor holds, so frame 1 shows
        // its kept role on the button and in the checked action.
        VERIFY_FRAMES_AGREE(strip);
        QCOMPARE(strip.frames[1]->indexType(), 2);
        QCOMPARE(strip.frames[1]->speakerType(), 0);
        QCOMPARE(tvtest::roleButton(strip.frames[1])->text(), QStringLiteral("前右全频"));
        QVERIFY(roleActionNamed(strip.frames[1], "front_right_full")->isChecked());
        QVERIFY(!roleActionNamed(strip.frames[1], "front_left_woofer")->isChecked());
        // The other frames offer the refused role again and still block the kept one.
        QVERIFY(roleActionNamed(strip.frames[0], "front_left_woofer")->isEnabled());
        QVERIFY(!roleActionNamed(strip.frames[0], "front_right_tweeter")->isEnabled());
        // The picture shows the kept role, not the refused one.
        QVERIFY(strip.car->labelFor(2, 0)->used);
        QVERIFY(strip.car->labelFor(2, 0)->highlighted);
        QVERIFY(!strip.car->labelFor(1, 3)->used);
        // With the fault cleared, the same choice succeeds, and the picture moves from the (2,0)
        // label to the (1,3) label.
        product.car().clearFaults();
        strip.choose(1, "front_left_woofer");
        QCOMPARE(strip.relay->lastWrite, 0);
        VERIFY_FRAMES_AGREE(strip);
        QVERIFY(strip.car->labelFor(1, 3)->used);
        QVERIFY(!strip.car->labelFor(2, 0)->used);
    }

    // Whole tables: duplicates, unknown codes, short lists, own entries.
    void applyRoleTable_data() {
        // positions and kinds give one pair per channel index. ownPosition and ownKind are the
        // frame's expected indexType and speakerType, checked is the space-joined names of checked
        // actions, and buttonText is the role button's text.
        QTest::addColumn<QList<int>>("positions");
        QTest::addColumn<QList<int>>("kinds");
        QTest::addColumn<int>("frameId");
        QTest::addColumn<QStringList>("disabled");
        QTest::addColumn<int>("ownPosition");
        QTest::addColumn<int>("ownKind");
        QTest::addColumn<QString>("checked");
        QTest::addColumn<QString>("buttonText");
        const QStringList frontLeft{"front_left_tweeter",         "front_left_midrange",
                                    "front_left_woofer",          "front_left_midrange_tweeter",
                                    "front_left_midrange_woofer", "front_left_full"};
        // Frame 0 is not channel 2, so it gets the table's blocks and loses the role it had
        // chosen, falling back to null_act.
        QTest::newRow("channel 2 front-left full, other frame")
            << QList<int>{0, 0, 1} << QList<int>{0, 0, 0} << 0 << frontLeft << 0 << 0 << "null_act"
            << "空";
        // The same table on frame 2 adopts channel 2's pair, and its own entry blocks nothing for
        // it.
        QTest::newRow("channel 2 front-left full, own frame")
            << QList<int>{0, 0, 1} << QList<int>{0, 0, 0} << 2 << QStringList{} << 1 << 0 << "front_left_full"
            << "前左全频";
        QTest::newRow("a role held twice")
            << QList<int>{3, 3, 0} << QList<int>{6, 6, 0} << 2 << QStringList{"l_subwoofer", "f_subwoofer"}
            << 0 << 0 << "null_act"
            << "空";
        // Frame 3 adopts the unknown pair (5,2) with no action checked and an empty button, while
        // the other unknown codes block no role.
        QTest::newRow("unknown codes block nothing")
            << QList<int>{9, 1, -1, 5} << QList<int>{0, 9, 2, 2} << 3 << QStringList{} << 5 << 2 << ""
            << "";
        // An unknown own pair (9,3) is also adopted, but here null_act is checked.
        QTest::newRow("own unknown code")
            << QList<int>{0, 9} << QList<int>{0, 3} << 1 << QStringList{} << 9 << 3 << "null_act"
            << "空";
        QTest::newRow("own rear mid-tweeter") << QList<int>{0, 3} << QList<int>{0, 4} << 1 << QStringList{}
                                              << 3 << 4 << "rear_left_midrange_tweeter"
                                              << "后左中高频";
        QTest::newRow("own rear-centre treble")
            << QList<int>{0, 6} << QList<int>{0, 1} << 1 << QStringList{} << 6 << 1 << "rc_treble"
            << "后中置高频";
        QTest::newRow("short lists") << QList<int>{7} << QList<int>{} << 4 << QStringList{"l_surr"} << 0 << 0
                                     << "null_act"
                                     << "空";
        // Empty lists unblock everything and reset the frame to (0,0) with null_act checked.
        QTest::newRow("empty lists") << QList<int>{} << QList<int>{} << 0 << QStringList{} << 0 << 0
                                     << "null_act"
                                     << "空";
        QTest::newRow("frame beyond the outputs")
            << QList<int>{1, 2} << QList<int>{1, 1} << 12
            << QStringList{"front_left_tweeter",  "front_left_midrange_tweeter",  "front_left_full",
                           "front_right_tweeter", "front_right_midrange_tweeter", "front_right_full"}
            << 1 << 5 << "front_left_midrange_woofer"
            << "前左中低频";
    }

    void applyRoleTable() {
        QFETCH(QList<int>, positions);
        QFETCH(QList<int>, kinds);
        QFETCH(int, frameId);
        QFETCH(QStringList, disabled);
        QFETCH(int, ownPosition);
        QFETCH(int, ownKind);
        QFETCH(QString, checked);
        QFETCH(QString, buttonText);
        tvtest::Product product("QVB540");
        // Unlike in sequences, the product is only set here, not attached or connected.
        ChannelFrame frame(nullptr, 1, frameId);
        // Something to undo first: a role of its own and other roles blocked.
        roleActionNamed(&frame, "front_left_midrange_woofer")->trigger();
        // (8,0) and (5,0) are blocked beforehand, so the rows check that applyRoleTable drops
        // blocks the table no longer calls for.
        frame.blockConflictingRoles(8, 0);
        frame.blockConflictingRoles(5, 0);
        // The spy starts after the setup, so it counts only what applyRoleTable emits, which must
        // be nothing.
        QSignalSpy spy(&frame, &ChannelFrame::si_channel_type_change);
        frame.applyRoleTable(positions, kinds);
        QCOMPARE(spy.count(), 0);
        QStringList off;
        QStringList marked;
        for (const tvtest::RoleActionRow& row : tvtest::roleActionRows()) {
            QAction* a = roleActionNamed(&frame, row.name);
            if (!a->isEnabled())
                off << row.name;
            if (a->isChecked())
                marked << row.name;
        }
        QCOMPARE(off, disabled);
        QCOMPARE(frame.indexType(), ownPosition);
        QCOMPARE(frame.speakerType(), ownKind);
        QCOMPARE(marked.join(' '), checked);
        QCOMPARE(tvtest::roleButton(&frame)->text(), buttonText);
    }

    // Without a product the table has no channels: everything is offered again.
    void applyRoleTableWithoutProduct() {
        ChannelFrame frame(nullptr, 1, 0);
        frame.blockConflictingRoles(1, 0);
        frame.applyRoleTable({1, 1}, {0, 0});
        // 37 enabled actions are expected, so the earlier block of (1,0) must not survive the
        // table.
        QCOMPARE(tvtest::enabledActions(&frame).size(), 37);
        QCOMPARE(frame.indexType(), 0);
    }

    // Many choices of a user over ten frames; after each, the rule holds.
    void randomWalk() {
        tvtest::Product product("QVB540");
        QVERIFY(product.attachGraph());
        product.setConnected(true);
        Strip strip(10);
        VERIFY_FRAMES_AGREE(strip);
        // A fixed seed makes the 2000 steps the same on every run, so the step number in a failure
        // message can be reproduced.
        QRandomGenerator random(18);
        QStringList menuActions;
        for (const tvtest::RoleActionRow& row : tvtest::roleActionRows())
            if (QString::fromLatin1(row.path) != "-")
                menuActions << row.name;
        int changes = 0;
        for (int step = 0; step < 2000; ++step) {
            const int channel = random.bounded(10);
            QStringList offered;
            for (const QString& name : menuActions)
                if (roleActionNamed(strip.frames[channel], name)->isEnabled())
                    offered << name;
            const QString name = offered[random.bounded(offered.size())];
            const auto before =
                qMakePair(strip.frames[channel]->indexType(), strip.frames[channel]->speakerType());
            // The write counter is taken before the choice, so a changed count shows the choice
            // reached the processor.
            const int writes = strip.relay->writes;
            strip.choose(channel, name);
            // A failed check inside choose only leaves choose, so the walk stops here instead of
            // running on.
            if (QTest::currentTestFailed())
                return;
            // Pressing a frame's caption makes its channel current.
            QCOMPARE(g_currentChannel, channel);
            if (strip.relay->writes != writes) {
                // Only choices that wrote something are counted, and each such write must have
                // returned 0.
                QCOMPARE(strip.relay->lastWrite, 0);
                ++changes;
            }
            QString why;
            QVERIFY2(carAgrees(strip, why), qPrintable(QStringLiteral("step %1: %2").arg(step).arg(why)));
            // The message names the step, the action, the channel and the role it had before, so
            // the failing move can be found.
            QVERIFY2(framesAgree(strip, why), qPrintable(QStringLiteral("step %1 (%2 on %3 after %4,%5): %6")
                                                             .arg(step)
                                                             .arg(name)
                                                             .arg(channel)
                                                             .arg(before.first)
                                                             .arg(before.second)
                                                             .arg(why)));
        }
        // More than half of the steps must have written, so the walk cannot pass by mostly
        // repeating choices that change nothing.
        QVERIFY(changes > 1000);
        QString why;
        QVERIFY2(carAgrees(strip, why), qPrintable(why));
    }
};

TARVONDEL_GUI_TEST_MAIN(ChannelRolesTest)
#include "channelroles_test.moc"
