// Channel label: presses, the current mark and clearing, as border colours
// by grab and as signals.
#include <QSignalSpy>

#include "gui/gui_test.h"
#include "widgets/channellab.h"

namespace {

// Sends only a press, never a release, at (5,5), well inside the label. The same button is passed
// for both mouse-button arguments, so a right press carries RightButton in each.
void press(ChannelLab* label, Qt::MouseButton button = Qt::LeftButton) {
    tvtest::sendMouse(label, QEvent::MouseButtonPress, QPoint(5, 5), button, button);
}

}  // namespace

// Checks the label's style sheet, its border colour in a grab and its pressed signal. Each test
// builds its own label.
class ChannelLabTest : public tvtest::GuiTest {
    Q_OBJECT

private slots:
    void construction() {
        ChannelLab label(nullptr);
        QCOMPARE(label.styleSheet(), QStringLiteral("QLabel{color: #dcdcdc;border:2px solid #dcdcdc}"));
        QCOMPARE(label.maximumHeight(), 18);
    }

    // Ids 0, 9 and 15 each get their own colour, while 16 and -1 both expect white. The rows cover
    // the low and high ids shown and values past them.
    void selectedStyle_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("sheet");
        QTest::newRow("0") << 0 << "QLabel{color: rgb(0,170,246) ; border:2px solid rgb(0,170,246) }";
        QTest::newRow("9") << 9 << "QLabel{color: rgb(0,112,237) ; border:2px solid rgb(0,112,237) }";
        QTest::newRow("15") << 15 << "QLabel{color: rgb(40,255,48) ; border:2px solid rgb(40,255,48) }";
        QTest::newRow("16") << 16 << "QLabel{color: rgb(255,255,255) ; border:2px solid rgb(255,255,255) }";
        QTest::newRow("-1") << -1 << "QLabel{color: rgb(255,255,255) ; border:2px solid rgb(255,255,255) }";
    }

    void selectedStyle() {
        QFETCH(int, id);
        QFETCH(QString, sheet);
        ChannelLab label(nullptr);
        // Setting the id alone must leave the grey sheet; the coloured one only appears once the
        // label is marked current.
        label.setChannelId(id);
        QCOMPARE(label.styleSheet(), QStringLiteral("QLabel{color: #dcdcdc;border:2px solid #dcdcdc}"));
        label.setCurrent(true);
        QCOMPARE(label.styleSheet(), sheet);
    }

    // Steps: "press", "right" (a press of the right button), "current", "notcurrent", "clear".
    void steps_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("border");
        QTest::addColumn<QList<bool>>("emitted");
        const QString blue = "#00aaf6";
        const QString grey = "#dcdcdc";
        const QString white = "#ffffff";
        QTest::newRow("press") << 0 << QStringList{"press"} << blue << QList<bool>{true};
        // A second press toggles the mark off: the border turns grey again and the second signal
        // carries false.
        QTest::newRow("press, press")
            << 0 << QStringList{"press", "press"} << grey << QList<bool>{true, false};
        QTest::newRow("right button") << 0 << QStringList{"right"} << blue << QList<bool>{true};
        QTest::newRow("current") << 0 << QStringList{"current"} << blue << QList<bool>{};
        QTest::newRow("current, press") << 0 << QStringList{"current", "press"} << blue << QList<bool>{true};
        // The current mark keeps the border blue even after the second press has emitted false.
        QTest::newRow("current, press, press")
            << 0 << QStringList{"current", "press", "press"} << blue << QList<bool>{true, false};
        // Clearing the current mark does not undo a press, so the border stays blue.
        QTest::newRow("press, not current")
            << 0 << QStringList{"press", "notcurrent"} << blue << QList<bool>{true};
        QTest::newRow("current, not current")
            << 0 << QStringList{"current", "notcurrent"} << grey << QList<bool>{};
        // clearPressed emits false even when no press came first. It also drops the current mark,
        // since the border ends grey.
        QTest::newRow("current, clear") << 0 << QStringList{"current", "clear"} << grey << QList<bool>{false};
        QTest::newRow("press, clear")
            << 0 << QStringList{"press", "clear"} << grey << QList<bool>{true, false};
        QTest::newRow("clear, current again")
            << 0 << QStringList{"current", "clear", "current"} << blue << QList<bool>{false};
        QTest::newRow("id 16 pressed") << 16 << QStringList{"press"} << white << QList<bool>{true};
        QTest::newRow("id -1 current") << -1 << QStringList{"current"} << white << QList<bool>{};
    }

    void steps() {
        QFETCH(int, id);
        QFETCH(QStringList, steps);
        QFETCH(QString, border);
        QFETCH(QList<bool>, emitted);
        QWidget holder;
        holder.setStyleSheet("QWidget{background:#202020}");
        auto* label = new ChannelLab(&holder);
        label->setText("CH1");
        label->setGeometry(4, 4, 48, 18);
        label->setChannelId(id);
        holder.resize(60, 30);
        holder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&holder));
        // The spy starts after setChannelId, so only the steps' signals are counted.
        QSignalSpy spy(label, &ChannelLab::si_channelLab_pressed);
        for (const QString& step : steps) {
            if (step == "press")
                press(label);
            else if (step == "right")
                press(label, Qt::RightButton);
            else if (step == "current")
                label->setCurrent(true);
            else if (step == "notcurrent")
                label->setCurrent(false);
            else if (step == "clear")
                label->clearPressed();
        }
        const QImage image = label->grab().toImage();
        // (0,9) lies on the left border at mid-height, and (24,1) on the top border at mid-width,
        // of the 48x18 label; both fall inside the 2px border.
        QCOMPARE(image.pixelColor(0, 9).name(), border);
        QCOMPARE(image.pixelColor(24, 1).name(), border);
        QList<bool> got;
        for (const QList<QVariant>& args : spy) {
            // Every emission carries the label's id first and the pressed state second.
            QCOMPARE(args[0].toInt(), id);
            got << args[1].toBool();
        }
        QCOMPARE(got, emitted);
    }

    // Before an id is set the coloured style is empty: the label then has no
    // sheet of its own.
    void withoutId() {
        ChannelLab label(nullptr);
        QSignalSpy spy(&label, &ChannelLab::si_channelLab_pressed);
        press(&label);
        QCOMPARE(label.styleSheet(), QString());
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy[0][0].toInt(), 0);
        label.setCurrent(true);
        QCOMPARE(label.styleSheet(), QString());
    }
};

TARVONDEL_GUI_TEST_MAIN(ChannelLabTest)
#include "channellab_test.moc"
