// Car speaker picture: which labels the roles mark, which turn red, what a
// press reports, hover, and the car picture stretched to the widget.
#include <QApplication>
#include <QSignalSpy>

#include "gui/gui_test.h"
#include "shell/appdata.h"
#include "sonarith/product/car_audio/tdsp_speaker.h"
#include "widgets/carhornwidget.h"
#include "widgets/hornlab.h"

namespace {

// The 28 object names of the speaker labels. Construction checks that each resolves and that the
// widget has exactly 28 direct HornLab children, so this list covers all of them; changedLabels
// reports in this order.
const QStringList kLabels = {
    "fl_tweeterLab",
    "fl_mid_tweeterLab",
    "fl_mid_mtLab",
    "fl_mid_wooferLab",
    "fl_mf_woofer_fullLab",
    "fr_tweeterLab",
    "fr_mid_tweeterLab",
    "fr_mid_mtLab",
    "fr_mid_wooferLab",
    "fr_woofer_mf_fullLab",
    "fc_tweeterLab",
    "fc_midLab",
    "fc_wooferLab",
    "rl_tweeterLab",
    "rl_mid_mtLab",
    "rl_mid_wooferLab",
    "rl_woofer_mf_fullLab",
    "rr_tweeterLab",
    "rr_mid_mtLab",
    "rr_mid_wooferLab",
    "rr_woofer_mf_fullLab",
    "l_surrLab",
    "r_surrLab",
    "l_subwfLab",
    "r_subwfLab",
    "subwfLab",
    "rc_midLab",
    "rc_tweeterLab",
};

// findChild searches recursively and returns null when no child has the name. Only construction
// checks for null, through QVERIFY2; the other helpers use the result directly.
HornLab* label(const CarHornWidget& car, const QString& name) {
    return car.findChild<HornLab*>(name);
}

// "name=used,highlighted,index,speaker" for every label that is not in its
// first state (unused, plain, -1, -1).
QStringList changedLabels(const CarHornWidget& car) {
    // Entries follow the order of kLabels, so tests that compare whole lists sort both sides
    // first.
    QStringList out;
    for (const QString& name : kLabels) {
        const HornLab* l = label(car, name);
        // A label counts as changed when any one of its four fields differs from the start state.
        // For example "fl_mid_mtLab=1,1,1,0" means used, highlighted, index 1 and speaker 0; the
        // bools print as 0 or 1.
        if (l->used || l->highlighted || l->index != -1 || l->speaker != -1)
            out << QStringLiteral("%1=%2,%3,%4,%5")
                       .arg(name)
                       .arg(int(l->used))
                       .arg(int(l->highlighted))
                       .arg(l->index)
                       .arg(l->speaker);
    }
    return out;
}

// The three outcomes of shadeOf. The metatype declaration after the namespace lets a Shade be held
// in a QVariant.
enum class Shade { Red, Teal, Blank };

// What a label shows in a grab of the whole picture: red or teal speaker
// pixels, or only the car beneath.
Shade shadeOf(const QImage& image, const QRect& r) {
    // Counts over the rectangle with both edges inclusive, matching QRect::bottom() and right(),
    // so a label's geometry is covered pixel for pixel.
    int red = 0;
    int teal = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Red means a strong red channel with weak green and blue. A pixel that is not red
            // counts as teal only when blue beats red by more than 40 and green beats red by more
            // than 30. Grey car pixels, whose channels are near equal, match neither test.
            if (c.red() > 200 && c.green() < 90 && c.blue() < 90)
                ++red;
            else if (c.blue() > c.red() + 40 && c.green() > c.red() + 30)
                ++teal;
        }
    // Red takes precedence: more than 20 red pixels give Red whatever the teal count. Otherwise
    // more than 20 teal pixels give Teal, and 20 or fewer of each give Blank.
    if (red > 20)
        return Shade::Red;
    return teal > 20 ? Shade::Teal : Shade::Blank;
}

// Writes the roles to channels 0, 1, 2 and so on in list order, as (position, kind). Each write
// must return 0.
void setRoles(const QList<QPair<int, int>>& roles) {
    for (int i = 0; i < roles.size(); ++i)
        QCOMPARE(tdsp_audio_output_speaker_set(i, roles[i].first, roles[i].second), 0);
}

}  // namespace

Q_DECLARE_METATYPE(Shade)

class CarHornWidgetTest : public tvtest::GuiTest {
    Q_OBJECT

private slots:
    // Qt Test runs init before every test function. Resetting to channel 0 keeps a channel set by
    // one test from leaking into the next; several expectations rely on channel 0's role being the
    // red one.
    void init() { AppData::setCurrentChannel(0); }

    void construction() {
        CarHornWidget car;
        QCOMPARE(car.objectName(), QStringLiteral("CarHornWidgetClass"));
        QCOMPARE(car.windowTitle(), QStringLiteral("CarHornWidget"));
        // The design size; stretchedCar checks the picture at this size as well.
        QCOMPARE(car.size(), QSize(298, 393));
        // No joint channel until a test assigns one.
        QCOMPARE(car.jointChannel, -1);
        // Only direct children are counted, so the 28 names in kLabels are all the HornLab
        // children there are.
        QCOMPARE(car.findChildren<HornLab*>(QString(), Qt::FindDirectChildrenOnly).size(), 28);
        QCOMPARE(changedLabels(car), QStringList{});
        // The lying labels have vertical 0 and are 41x29. The wide subwoofer labels keep vertical
        // 1 yet share the 41x29 size; every other label is 29x41.
        const QStringList lying = {"fc_tweeterLab", "fc_midLab", "fc_wooferLab", "rc_midLab",
                                   "rc_tweeterLab"};
        const QStringList wide = {"l_subwfLab", "r_subwfLab", "subwfLab"};
        for (const QString& name : kLabels) {
            HornLab* l = label(car, name);
            QVERIFY2(l, qPrintable(name));
            QCOMPARE(l->vertical, lying.contains(name) ? 0 : 1);
            // Minimum and maximum equal this size, so the labels have a fixed size that layouts
            // cannot stretch.
            const QSize size = lying.contains(name) || wide.contains(name) ? QSize(41, 29) : QSize(29, 41);
            QCOMPARE(l->minimumSize(), size);
            QCOMPARE(l->maximumSize(), size);
            QVERIFY(!l->normalPixmap.isNull());
            QVERIFY(!l->hoverPixmap.isNull());
            QVERIFY(!l->highlightPixmap.isNull());
            QCOMPARE(l->normalPixmap.size(), size);
            // Until a label is used it shows no pixmap and no text, although all three pictures
            // are already loaded.
            QVERIFY(l->pixmap(Qt::ReturnByValue).isNull());
            QCOMPARE(l->text(), QString());
        }
        // Every label sits inside the widget, none over another.
        car.show();
        // Geometry is only checked after the window is exposed and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(&car));
        for (const QString& a : kLabels) {
            // Each label must lie inside the widget and, checked over every ordered pair of
            // different names, overlap no other label.
            QVERIFY(car.rect().contains(label(car, a)->geometry()));
            for (const QString& b : kLabels)
                if (a != b)
                    QVERIFY2(!label(car, a)->geometry().intersects(label(car, b)->geometry()),
                             qPrintable(a + " over " + b));
        }
        // The columns run front to back, the front centre sits in the top half.
        QVERIFY(label(car, "fl_tweeterLab")->y() < label(car, "fl_mf_woofer_fullLab")->y());
        // Rear labels sit below the front ones, so front to back runs top to bottom.
        QVERIFY(label(car, "fl_mf_woofer_fullLab")->y() < label(car, "rl_tweeterLab")->y());
        // In the front-centre row the woofer is to the left of the tweeter.
        QVERIFY(label(car, "fc_wooferLab")->x() < label(car, "fc_tweeterLab")->x());
        // In the rear centre the tweeter sits above the midrange.
        QVERIFY(label(car, "rc_tweeterLab")->y() < label(car, "rc_midLab")->y());
        // The left subwoofer is to the left of the shared subwoofer label.
        QVERIFY(label(car, "l_subwfLab")->x() < label(car, "subwfLab")->x());
    }

    // Each row lists nine expected names, for kinds -1 to 7, at index kind + 1; an empty string
    // means labelFor returns null.
    void labelLookup_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<QStringList>("byKind");  // kinds -1..7
        const QString none;
        // Position 0 has no label for any kind.
        QTest::newRow("0") << 0 << QStringList{none, none, none, none, none, none, none, none, none};
        // For the front sides, kinds 0 and 2 share the mid_mt label; kinds 1, 3, 4 and 5 have
        // their own labels; kinds -1, 6 and 7 have none.
        QTest::newRow("front left") << 1
                                    << QStringList{none,
                                                   "fl_mid_mtLab",
                                                   "fl_tweeterLab",
                                                   "fl_mid_mtLab",
                                                   "fl_mf_woofer_fullLab",
                                                   "fl_mid_tweeterLab",
                                                   "fl_mid_wooferLab",
                                                   none,
                                                   none};
        QTest::newRow("front right") << 2
                                     << QStringList{none,
                                                    "fr_mid_mtLab",
                                                    "fr_tweeterLab",
                                                    "fr_mid_mtLab",
                                                    "fr_woofer_mf_fullLab",
                                                    "fr_mid_tweeterLab",
                                                    "fr_mid_wooferLab",
                                                    none,
                                                    none};
        // The rear sides have no mid-tweeter label: kind 4 falls back to the mid_mt label, and
        // kind 6 gives the side's subwoofer.
        QTest::newRow("rear left") << 3
                                   << QStringList{none,
                                                  "rl_mid_mtLab",
                                                  "rl_tweeterLab",
                                                  "rl_mid_mtLab",
                                                  "rl_woofer_mf_fullLab",
                                                  "rl_mid_mtLab",
                                                  "rl_mid_wooferLab",
                                                  "l_subwfLab",
                                                  none};
        QTest::newRow("rear right") << 4
                                    << QStringList{none,
                                                   "rr_mid_mtLab",
                                                   "rr_tweeterLab",
                                                   "rr_mid_mtLab",
                                                   "rr_woofer_mf_fullLab",
                                                   "rr_mid_mtLab",
                                                   "rr_mid_wooferLab",
                                                   "r_subwfLab",
                                                   none};
        // The centre has labels for kinds 0 to 3 only, with 0 and 2 both on fc_midLab.
        QTest::newRow("centre") << 5 << QStringList{none,        "fc_midLab",    "fc_tweeterLab",
                                                    "fc_midLab", "fc_wooferLab", none,
                                                    none,        none,           none};
        // The rear centre maps kind 1 to the tweeter, kind 2 to the midrange and kind 6 to the
        // shared subwoofer.
        QTest::newRow("rear centre") << 6 << QStringList{none, none, "rc_tweeterLab", "rc_midLab", none,
                                                         none, none, "subwfLab",      none};
        // The surround positions ignore the kind, including -1 and 7, so all nine entries name the
        // same label.
        QStringList left;
        QStringList right;
        for (int i = 0; i < 9; ++i) {
            left << "l_surrLab";
            right << "r_surrLab";
        }
        QTest::newRow("left surround") << 7 << left;
        QTest::newRow("right surround") << 8 << right;
        // Positions outside 1 to 8, on either side, give no label.
        QTest::newRow("9") << 9 << QStringList{none, none, none, none, none, none, none, none, none};
        QTest::newRow("-1") << -1 << QStringList{none, none, none, none, none, none, none, none, none};
    }

    // A null label is compared as an empty string, so the table's empty entries stand for null.
    void labelLookup() {
        QFETCH(int, position);
        QFETCH(QStringList, byKind);
        CarHornWidget car;
        for (int kind = -1; kind <= 7; ++kind) {
            HornLab* got = car.labelFor(position, kind);
            QCOMPARE(got ? got->objectName() : QString(), byKind.value(kind + 1));
        }
    }

    // Marking all roles at once (on QVB540); the current channel's role red.
    void usedSpeakers_data() {
        // The two lists give each channel's position and kind, by channel index.
        QTest::addColumn<QList<int>>("positions");
        QTest::addColumn<QList<int>>("kinds");
        // The row's current channel. Its role decides which label gets highlighted = 1.
        QTest::addColumn<int>("current");  // its role: the product's default or the lists' entry
        QTest::addColumn<QStringList>("changed");
        // Channels 5 to 7 have position 0 and mark nothing. Channel 0's role (1,0) is current, so
        // fl_mid_mtLab is the only highlighted label. Channels 8 and 9 put speaker 6 on the two
        // side subwoofers.
        QTest::newRow("the defaults")
            << QList<int>{1, 2, 3, 4, 5, 0, 0, 0, 3, 4} << QList<int>{0, 0, 0, 0, 0, 0, 0, 0, 6, 6} << 0
            << QStringList{"fl_mid_mtLab=1,1,1,0", "fr_mid_mtLab=1,0,2,0", "fc_midLab=1,0,5,0",
                           "rl_mid_mtLab=1,0,3,0", "rr_mid_mtLab=1,0,4,0", "l_subwfLab=1,0,3,6",
                           "r_subwfLab=1,0,4,6"};
        // Kinds 0 and 2 both land on fl_mid_mtLab. The label stores the later role, (1,2), and
        // channel 1 being current highlights it.
        QTest::newRow("a shared label keeps the last role")
            << QList<int>{1, 1} << QList<int>{0, 2} << 1 << QStringList{"fl_mid_mtLab=1,1,1,2"};
        // Kinds 2, 4 and 0 all map to rl_mid_mtLab; the last one, kind 0, is the speaker that
        // stays stored.
        QTest::newRow("rear left full, midrange, mid-tweeter")
            << QList<int>{3, 3, 3} << QList<int>{2, 4, 0} << 2 << QStringList{"rl_mid_mtLab=1,1,3,0"};
        // Each surround label takes whatever kind it is given, so 5 and 3 are stored as they are.
        QTest::newRow("surround with any band") << QList<int>{7, 8} << QList<int>{5, 3} << 0
                                                << QStringList{"l_surrLab=1,1,7,5", "r_surrLab=1,0,8,3"};
        // (5,6) and (1,6) both have no label in labelFor, so nothing changes.
        QTest::newRow("roles without a label") << QList<int>{5, 1} << QList<int>{6, 6} << 0 << QStringList{};
        QTest::newRow("no roles at all") << QList<int>{0, 0, 0} << QList<int>{1, 2, 3} << 0 << QStringList{};
        // Channels beyond the kinds list get kind 0, here and in the product writes. That gives
        // (1,1) fl_tweeterLab, (2,0) fr_mid_mtLab and (5,0) fc_midLab, with channel 2 current on
        // the last.
        QTest::newRow("kinds missing")
            << QList<int>{1, 2, 5} << QList<int>{1} << 2
            << QStringList{"fl_tweeterLab=1,0,1,1", "fr_mid_mtLab=1,0,2,0", "fc_midLab=1,1,5,0"};
        // The last role on a label is the one stored. Channel 1's (6,1) makes rc_tweeterLab the
        // highlighted label.
        QTest::newRow("subwoofers and rear centre")
            << QList<int>{6, 6, 6} << QList<int>{6, 1, 2} << 1
            << QStringList{"subwfLab=1,0,6,6", "rc_midLab=1,0,6,2", "rc_tweeterLab=1,1,6,1"};
    }

    // The product is given the same roles first, so the current channel's role read back for
    // highlighting matches the lists.
    void usedSpeakers() {
        QFETCH(QList<int>, positions);
        QFETCH(QList<int>, kinds);
        QFETCH(int, current);
        QFETCH(QStringList, changed);
        tvtest::Product product("QVB540");
        // The product holds the lists' roles (the defaults where they end).
        for (int i = 0; i < positions.size() && i < 10; ++i)
            QCOMPARE(tdsp_audio_output_speaker_set(i, positions[i], kinds.value(i, 0)), 0);
        // The current channel is set before the widget is built and marked, because highlighting
        // is decided while marking.
        AppData::setCurrentChannel(current);
        CarHornWidget car;
        car.setUsedSpeakers(positions, kinds);
        // changedLabels follows kLabels order while the table is written freely, so both sides are
        // sorted.
        QStringList got = changedLabels(car);
        got.sort();
        changed.sort();
        QCOMPARE(got, changed);
    }

    // Marking one role. A label shared by several roles stays while another
    // channel still holds one of them.
    void speakerUsed() {
        // Channels 0 to 4 get (1,0), (1,2), (3,6), none and (2,1). Channels 0 and 1 both land on
        // fl_mid_mtLab.
        tvtest::Product product("QVB540");
        setRoles({{1, 0}, {1, 2}, {3, 6}, {0, 0}, {2, 1}});
        AppData::setCurrentChannel(1);
        CarHornWidget car;
        car.setUsedSpeakers({1, 1, 3, 0, 2}, {0, 2, 6, 0, 1});
        // After marking, the shared label stores channel 1's role, the later one.
        QCOMPARE(label(car, "fl_mid_mtLab")->index, 1);
        QCOMPARE(label(car, "fl_mid_mtLab")->speaker, 2);
        // Channel 1 leaves its midrange; channel 0 still drives the label.
        car.setSpeakerUsed(1, 2, false);
        QCOMPARE(changedLabels(car).filter("fl_mid_mtLab"), QStringList{"fl_mid_mtLab=1,1,1,0"});
        // Channel 1 takes the tweeter: the product holds it first.
        QCOMPARE(tdsp_audio_output_speaker_set(1, 1, 1), 0);
        car.setSpeakerUsed(1, 1, true);
        QCOMPARE(changedLabels(car).filter("fl_"),
                 (QStringList{"fl_tweeterLab=1,1,1,1", "fl_mid_mtLab=1,0,1,0"}));
        // Channel 4 leaves its front-right tweeter while channel 1 is current:
        // nobody else holds it.
        AppData::setCurrentChannel(4);
        // The label becomes unused with index and speaker reset to -1, but its highlighted flag is
        // still 1.
        car.setSpeakerUsed(2, 1, false);
        QCOMPARE(changedLabels(car).filter("fr_"), QStringList{"fr_tweeterLab=0,1,-1,-1"});
        // The current channel is not asked: it is the one letting go.
        AppData::setCurrentChannel(0);
        // fl_mid_mtLab is released even though channel 0 still holds (1,0) in the product, because
        // channel 0 is current.
        car.setSpeakerUsed(1, 0, false);
        QCOMPARE(changedLabels(car).filter("fl_mid_mtLab"), QStringList{"fl_mid_mtLab=0,1,-1,-1"});
        // Roles without a label and no role change nothing.
        const QStringList before = changedLabels(car);
        car.setSpeakerUsed(5, 6, true);
        car.setSpeakerUsed(0, 0, true);
        car.setSpeakerUsed(1, 6, false);
        QCOMPARE(changedLabels(car), before);
    }

    // What the labels show, by grab: red for the current and the joint
    // channel's role, teal for other used roles, the car where none.
    void looks_data() {
        // The channel assigned to jointChannel before showChannelSpeaker(0).
        QTest::addColumn<int>("joint");
        QTest::addColumn<bool>("clearFirst");
        // Labels that must grab as red and as teal; every other label must show only the car.
        QTest::addColumn<QStringList>("red");
        QTest::addColumn<QStringList>("teal");
        // The labels of channels 3 and 4, the centre and the two side subwoofers under the
        // product's default roles that these rows rely on. They stay teal in every row.
        const QStringList others{"fc_midLab", "rl_mid_mtLab", "rr_mid_mtLab", "l_subwfLab", "r_subwfLab"};
        QTest::newRow("current alone")
            << -1 << false << QStringList{"fl_mid_mtLab"} << (QStringList{"fr_mid_mtLab"} + others);
        // Channel 1's default (2,0) lands on fr_mid_mtLab, which turns red alongside channel 0's
        // label.
        QTest::newRow("with its joint partner")
            << 1 << false << QStringList{"fl_mid_mtLab", "fr_mid_mtLab"} << others;
        // Channel 5 is written to (1,2) in the test body, which is channel 0's label, so only one
        // label is red.
        QTest::newRow("joint partner on the same label")
            << 5 << false << QStringList{"fl_mid_mtLab"} << (QStringList{"fr_mid_mtLab"} + others);
        // Channel 6 has no role, and 12 is past the channels, so joint adds no red in either case.
        QTest::newRow("joint channel without a role")
            << 6 << false << QStringList{"fl_mid_mtLab"} << (QStringList{"fr_mid_mtLab"} + others);
        QTest::newRow("joint channel out of range")
            << 12 << false << QStringList{"fl_mid_mtLab"} << (QStringList{"fr_mid_mtLab"} + others);
        // Clearing before showing leaves every label blank in the grab.
        QTest::newRow("cleared, then shown") << 1 << true << QStringList{} << QStringList{};
    }

    void looks() {
        QFETCH(int, joint);
        QFETCH(bool, clearFirst);
        QFETCH(QStringList, red);
        QFETCH(QStringList, teal);
        tvtest::Product product("QVB540");
        // Channel 5 is moved onto channel 0's label, which the joint-5 row depends on.
        QCOMPARE(tdsp_audio_output_speaker_set(5, 1, 2), 0);  // shares channel 0's label
        CarHornWidget car;
        QList<int> positions;
        QList<int> kinds;
        // The widget is marked from the lists AppData fills, so the marks match what the product
        // holds.
        AppData::dumpChannelSpeakers(positions, kinds);
        car.setUsedSpeakers(positions, kinds);
        car.show();
        QVERIFY(QTest::qWaitForWindowExposed(&car));
        if (clearFirst)
            car.clearSpeakers();
        // jointChannel is a public field read by showChannelSpeaker, so it is set first.
        car.jointChannel = joint;
        car.showChannelSpeaker(0);
        const QImage image = car.grab().toImage();
        for (const QString& name : kLabels) {
            const Shade want = red.contains(name)    ? Shade::Red
                               : teal.contains(name) ? Shade::Teal
                                                     : Shade::Blank;
            // Label geometry is in widget coordinates, the same space as the widget grab.
            QVERIFY2(shadeOf(image, label(car, name)->geometry()) == want, qPrintable(name));
        }
        if (clearFirst) {
            // Flags set, nothing shown, until the labels are used again.
            QVERIFY(label(car, "fl_mid_mtLab")->highlighted);
            QVERIFY(label(car, "fr_mid_mtLab")->highlighted);
            car.setUsedSpeakers(positions, kinds);
            QVERIFY(shadeOf(car.grab().toImage(), label(car, "fr_mid_mtLab")->geometry()) == Shade::Red);
        }
        // A channel the product cannot read changes nothing.
        const QImage shown = car.grab().toImage();
        // Channels 10 and -1 must leave the grab pixel for pixel the same as before.
        car.showChannelSpeaker(10);
        car.showChannelSpeaker(-1);
        QCOMPARE(car.grab().toImage(), shown);
    }

    // Presses report the stored role of used labels only, then the pressed
    // role turns red.
    void presses() {
        tvtest::Product product("QVB540");
        CarHornWidget car;
        // Channel 0 (1,0) and channel 1 (1,2) share fl_mid_mtLab, which stores (1,2). Channel 8
        // (3,6) marks l_subwfLab, and channel 0 being current makes fl_mid_mtLab red at the start.
        car.setUsedSpeakers({1, 1, 0, 0, 0, 0, 0, 0, 3}, {0, 2, 0, 0, 0, 0, 0, 0, 6});
        QSignalSpy spy(&car, &CarHornWidget::si_peaker_select);
        auto pressOn = [&](const QString& name, Qt::MouseButton button) {
            tvtest::sendMouse(label(car, name), QEvent::MouseButtonPress, QPoint(5, 5), button, button);
        };
        // fr_tweeterLab is unused, so a press on it emits nothing.
        pressOn("fr_tweeterLab", Qt::LeftButton);
        QCOMPARE(spy.count(), 0);
        // The right button also counts. The signal carries the label's stored index and speaker.
        pressOn("l_subwfLab", Qt::RightButton);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy[0], (QList<QVariant>{3, 6}));
        // The pressed label takes the red mark from the label that had it.
        QVERIFY(label(car, "l_subwfLab")->highlighted);
        QVERIFY(!label(car, "fl_mid_mtLab")->highlighted);
        pressOn("fl_mid_mtLab", Qt::LeftButton);
        // The signal reports the stored (1,2), not channel 0's own kind 0.
        QCOMPARE(spy[1], (QList<QVariant>{1, 2}));
        // Pressing the label that is already red still emits.
        pressOn("fl_mid_mtLab", Qt::LeftButton);  // the red one again
        QCOMPARE(spy.count(), 3);
        QCOMPARE(spy[2], (QList<QVariant>{1, 2}));
        QVERIFY(!label(car, "l_subwfLab")->highlighted);
    }

    // Hover swaps pictures only on used labels that are not red.
    void hover() {
        tvtest::Product product("QVB540");
        CarHornWidget car;
        // Channel 0 (1,0) makes fl_mid_mtLab red, channel 1 (2,0) marks fr_mid_mtLab as plain
        // used, and fc_midLab stays unused.
        car.setUsedSpeakers({1, 2}, {0, 0});  // channel 0 current: front left red
        HornLab* plain = label(car, "fr_mid_mtLab");
        HornLab* redLabel = label(car, "fl_mid_mtLab");
        HornLab* blank = label(car, "fc_midLab");
        auto enter = [](HornLab* l) {
            QEvent e(QEvent::Enter);
            QApplication::sendEvent(l, &e);
        };
        auto leave = [](HornLab* l) {
            QEvent e(QEvent::Leave);
            QApplication::sendEvent(l, &e);
        };
        // Copies of a QPixmap share its cacheKey, so equal keys show which stored picture the
        // label displays.
        auto shows = [](HornLab* l) { return l->pixmap(Qt::ReturnByValue).cacheKey(); };
        QCOMPARE(shows(plain), plain->normalPixmap.cacheKey());
        enter(plain);
        QCOMPARE(shows(plain), plain->hoverPixmap.cacheKey());
        leave(plain);
        QCOMPARE(shows(plain), plain->normalPixmap.cacheKey());
        QCOMPARE(shows(redLabel), redLabel->highlightPixmap.cacheKey());
        enter(redLabel);
        QCOMPARE(shows(redLabel), redLabel->highlightPixmap.cacheKey());
        leave(redLabel);
        QCOMPARE(shows(redLabel), redLabel->highlightPixmap.cacheKey());
        // An unused label keeps whatever it shows across enter and leave.
        const qint64 before = shows(blank);
        enter(blank);
        QCOMPARE(shows(blank), before);
        leave(blank);
        QCOMPARE(shows(blank), before);
    }

    // The car picture is stretched to the widget, aspect ratio not kept.
    void stretchedCar() {
        const QImage picture(":/OstrelAudio/resources/icon/car.png");
        // The source picture is 260x350, while the widget's design size is 298x393.
        QCOMPARE(picture.size(), QSize(260, 350));
        // A point of the body's straight left side, and the transparent middle of the roof.
        QCOMPARE(picture.pixelColor(22, 175).name(), QStringLiteral("#a0a0a0"));
        QCOMPARE(picture.pixelColor(22, 175).alpha(), 255);
        QCOMPARE(picture.pixelColor(130, 200).alpha(), 0);
        QCOMPARE(picture.pixelColor(0, 0).alpha(), 0);
        CarHornWidget car;
        // Twice the design size on both axes.
        car.resize(596, 786);
        car.show();
        QVERIFY(QTest::qWaitForWindowExposed(&car));
        const QImage image = car.grab().toImage();
        QCOMPARE(image.size(), QSize(596, 786));
        // 22 * 596 / 260 = 50.4 and 175 * 786 / 350 = 393.
        QCOMPARE(image.pixelColor(50, 393).name(), QStringLiteral("#a0a0a0"));
        // Ten pixels to either side of the mapped point the grey is absent, so the body side lands
        // at the x this scaling predicts.
        QVERIFY(image.pixelColor(40, 393).name() != QStringLiteral("#a0a0a0"));
        QVERIFY(image.pixelColor(60, 393).name() != QStringLiteral("#a0a0a0"));
        // At the design size: 22 * 298 / 260 = 25.2 and 175 * 393 / 350 = 196.5.
        car.resize(298, 393);
        QCOMPARE(car.grab().toImage().pixelColor(25, 196).name(), QStringLiteral("#a0a0a0"));
    }

    // The empty pictures and every speaker picture of the sets.
    void pictures() {
        // The empty pictures fill a 29x41 or 41x29 label and are transparent everywhere.
        const QImage v(":/OstrelAudio/resources/icon/v_null.png");
        const QImage h(":/OstrelAudio/resources/icon/h_null.png");
        QCOMPARE(v.size(), QSize(29, 41));
        QCOMPARE(h.size(), QSize(41, 29));
        for (const QImage& blank : {v, h})
            for (int y = 0; y < blank.height(); ++y)
                for (int x = 0; x < blank.width(); ++x)
                    QCOMPARE(blank.pixelColor(x, y).alpha(), 0);
        // The red down-arrow image used by the channel frame's red button sheet must load.
        QVERIFY(!QImage(":/OstrelAudio/resources/icon/red_down.png").isNull());
        const QStringList sets = {"left_high", "left",        "right_high", "right",       "top_high",
                                  "top",       "bottom_high", "bottom",     "left_bottom", "right_bottom"};
        for (const QString& set : sets) {
            const QString base = ":/OstrelAudio/resources/icon/" + set;
            const QImage normal(base + "_horn.png");
            const QImage hover(base + "_hover_horn.png");
            const QImage check(base + "_check_horn.png");
            // An inclusive rectangle covering the whole image, hence the size minus one.
            const QRect all(QPoint(0, 0), normal.size() - QSize(1, 1));
            // The normal and hover pictures must classify as teal and the check picture as red,
            // using the same thresholds as the grabs.
            QVERIFY2(shadeOf(normal, all) == Shade::Teal, qPrintable(set));
            QVERIFY2(shadeOf(hover, all) == Shade::Teal, qPrintable(set));
            QVERIFY2(shadeOf(check, all) == Shade::Red, qPrintable(set));
            QCOMPARE(hover.size(), normal.size());
            QVERIFY(hover != normal);
            QCOMPARE(normal.pixelColor(0, 0).alpha(), 0);  // transparent around the speaker
        }
    }
};

TARVONDEL_GUI_TEST_MAIN(CarHornWidgetTest)
#include "carhornwidget_test.moc"
