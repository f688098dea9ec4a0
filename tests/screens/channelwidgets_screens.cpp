// Pictures of the channel widgets for `make screens`, written to SCREENS_DIR:
// the channel frames' three looks, an open role menu with disabled entries,
// the channel labels, the car speaker picture with used, red and joint
// labels, and both crossover labels.
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "screens/screens.h"
#include "shell/appdata.h"
#include "sonarith/product/car_audio/tdsp_speaker.h"
#include "widgets/carhornwidget.h"
#include "widgets/channelframe.h"
#include "widgets/channellab.h"
#include "widgets/xoverlab.h"

namespace {

// Every holder below comes from here, so each picture's top widget carries the object name
// "screen".
QWidget* screen(QWidget* parent = nullptr) {
    auto* w = new QWidget(parent);
    w->setObjectName("screen");
    return w;
}

}  // namespace

// Each slot builds widgets in a holder owned by a unique_ptr (the children die with it), shows it
// and waits until it is exposed so grab() has drawn content. It then writes one PNG with
// tvtest::savePicture, and QVERIFY fails the slot if saving fails.
class ChannelWidgetsScreens : public tvtest::ScreensTest {
    Q_OBJECT

private slots:
    // Current (red border), joint partner (red without border), not selected;
    // vertical strips above, horizontal below.
    void frameLooks() {
        // The product stays open for the whole slot, and the AppData calls below run against it.
        tvtest::Product product("QVB540");
        AppData::setCurrentChannel(0);
        std::unique_ptr<QWidget> holder(screen());
        auto* rows = new QVBoxLayout(holder.get());
        QList<int> positions;
        QList<int> kinds;
        // Fills one position and kind for each channel; every frame gets the same table.
        AppData::dumpChannelSpeakers(positions, kinds);
        for (int orient : {1, 0}) {
            auto* row = new QHBoxLayout;
            rows->addLayout(row);
            for (int id = 0; id < 3; ++id) {
                auto* frame = new ChannelFrame(holder.get(), orient, id);
                frame->applyRoleTable(positions, kinds);
                // Frames 0 and 1 end selected. Frame 2 is selected and then deselected, so it
                // shows the look a frame takes after losing selection.
                frame->setSelected(id < 2);
                if (id == 2) {
                    frame->setSelected(true);
                    frame->setSelected(false);
                }
                row->addWidget(frame);
            }
        }
        holder->resize(540, 130);
        holder->show();
        QVERIFY(QTest::qWaitForWindowExposed(holder.get()));
        QVERIFY(tvtest::savePicture(holder->grab().toImage(), "channelframe_looks.png"));
    }

    // The role menu of channel 6 on a QVB540 with its default roles, open on
    // Front, Left: the roles other channels hold are greyed out.
    void openMenu() {
        tvtest::Product product("QVB540");
        // Channel 6 has index 5.
        AppData::setCurrentChannel(5);
        std::unique_ptr<QWidget> holder(screen());
        auto* layout = new QHBoxLayout(holder.get());
        auto* frame = new ChannelFrame(holder.get(), 1, 5);
        QList<int> positions;
        QList<int> kinds;
        AppData::dumpChannelSpeakers(positions, kinds);
        frame->applyRoleTable(positions, kinds);
        frame->setSelected(true);
        layout->addWidget(frame);
        layout->addStretch();
        holder->resize(140, 60);
        holder->show();
        QVERIFY(QTest::qWaitForWindowExposed(holder.get()));

        // Takes the first QToolButton in the frame. Action 1 of its menu leads to the Front
        // submenu, and action 0 of that leads to Left.
        QMenu* root = frame->findChild<QToolButton*>()->menu();
        QMenu* front = root->actions()[1]->menu();
        QMenu* left = front->actions()[0]->menu();
        root->popup(QPoint(0, 0));
        QTRY_VERIFY(root->isVisible());
        // Highlights the entry each submenu hangs from, so the grabs show the path that is open.
        // Every menu is grabbed while it is visible and hidden afterwards, innermost first.
        root->setActiveAction(root->actions()[1]);
        front->popup(QPoint(0, 0));
        QTRY_VERIFY(front->isVisible());
        front->setActiveAction(front->actions()[0]);
        left->popup(QPoint(0, 0));
        QTRY_VERIFY(left->isVisible());
        const QImage frameImage = holder->grab().toImage();
        const QImage rootImage = root->grab().toImage();
        const QImage frontImage = front->grab().toImage();
        const QImage leftImage = left->grab().toImage();
        left->hide();
        front->hide();
        root->hide();

        // The frame, its menu below, the open submenus to the right of their entries.
        const int entry = root->actionGeometry(root->actions()[1]).top();
        const int sub = front->actionGeometry(front->actions()[0]).top();
        const int menuTop = frameImage.height();
        const int x1 = rootImage.width() - 2;
        const int x2 = x1 + frontImage.width() - 2;
        // Width and height leave a 4 px margin; the height covers the taller of the root menu and
        // the chain of submenus.
        QImage canvas(x2 + leftImage.width() + 4,
                      menuTop + qMax(rootImage.height(), entry + sub + leftImage.height()) + 4,
                      QImage::Format_ARGB32);
        // Filled with the window colour so the margins match the holder's background.
        canvas.fill(holder->palette().color(QPalette::Window));
        QPainter p(&canvas);
        p.drawImage(0, 0, frameImage);
        p.drawImage(0, menuTop, rootImage);
        p.drawImage(x1, menuTop + entry, frontImage);
        p.drawImage(x2, menuTop + entry + sub, leftImage);
        p.end();
        QVERIFY(tvtest::savePicture(canvas, "channelframe_menu.png"));
    }

    // CH1 current, CH2 and CH4 pressed, CH3 neither; CH16 in its colour.
    void channelLabels() {
        std::unique_ptr<QWidget> holder(screen());
        auto* layout = new QVBoxLayout(holder.get());
        for (int id : {0, 1, 2, 3, 15}) {
            auto* label = new ChannelLab(holder.get());
            label->setText(QStringLiteral("CH%1").arg(id + 1));
            label->setAlignment(Qt::AlignCenter);
            label->setChannelId(id);
            layout->addWidget(label);
            if (id == 0)
                label->setCurrent(true);
            // A left press is sent straight to the label with no release after it, which gives
            // these three labels their pressed look.
            if (id == 1 || id == 3 || id == 15) {
                QMouseEvent press(QEvent::MouseButtonPress, QPoint(3, 3), Qt::LeftButton, Qt::LeftButton,
                                  Qt::NoModifier);
                QApplication::sendEvent(label, &press);
            }
        }
        holder->resize(70, 150);
        holder->show();
        QVERIFY(QTest::qWaitForWindowExposed(holder.get()));
        QVERIFY(tvtest::savePicture(holder->grab().toImage(), "channel_labels.png"));
    }

    // Channel 0 (front-left tweeter) current, its joint partner channel 1
    // (front-right tweeter) red too; the other roles in teal.
    void carSpeakers() {
        tvtest::Product product("QVB540");
        // One (position, kind) pair for each of channels 0 to 9. Every set call must return 0, or
        // the slot stops before any picture is taken.
        const int roles[10][2] = {{1, 1}, {2, 1}, {1, 5}, {2, 5}, {5, 0},
                                  {3, 0}, {4, 0}, {7, 0}, {6, 6}, {6, 1}};
        for (int i = 0; i < 10; ++i)
            QCOMPARE(tdsp_audio_output_speaker_set(i, roles[i][0], roles[i][1]), 0);
        AppData::setCurrentChannel(0);
        std::unique_ptr<QWidget> holder(screen());
        auto* layout = new QHBoxLayout(holder.get());
        auto* car = new CarHornWidget(holder.get());
        layout->addWidget(car);
        QList<int> positions;
        QList<int> kinds;
        AppData::dumpChannelSpeakers(positions, kinds);
        car->setUsedSpeakers(positions, kinds);
        // The check that the partner is 1 keeps the picture in line with the description above.
        car->jointChannel = AppData::partnerChannel(0);
        QCOMPARE(car->jointChannel, 1);
        car->showChannelSpeaker(0);
        holder->resize(320, 415);
        holder->show();
        QVERIFY(QTest::qWaitForWindowExposed(holder.get()));
        QVERIFY(tvtest::savePicture(holder->grab().toImage(), "car_speakers.png"));
    }

    void crossoverLabels() {
        std::unique_ptr<QWidget> holder(screen());
        auto* layout = new QHBoxLayout(holder.get());
        auto* high = new XoverLab(holder.get());
        high->setLabelText(QStringLiteral("高通"));
        high->setSide(0);
        auto* low = new XoverLab(holder.get());
        low->setLabelText(QStringLiteral("低通"));
        low->setSide(1);
        for (XoverLab* label : {high, low}) {
            // Both labels get the same fixed size, which together with the layout margins fits the
            // 270 px holder.
            label->setFixedSize(120, 20);
            layout->addWidget(label);
        }
        holder->resize(270, 40);
        holder->show();
        QVERIFY(QTest::qWaitForWindowExposed(holder.get()));
        QVERIFY(tvtest::savePicture(holder->grab().toImage(), "crossover_labels.png"));
    }
};

// The macro writes main(); the moc include is needed because the Q_OBJECT class is defined in this
// .cpp file.
TARVONDEL_GUI_TEST_MAIN(ChannelWidgetsScreens)
#include "channelwidgets_screens.moc"
