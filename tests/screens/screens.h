// What every picture program for `make screens` shares: the look the running
// application has (font, style sheet, palette), applied before the first
// widget exists, and the folder the pictures go to.
//
//   class ThingScreens : public tvtest::ScreensTest {   // instead of GuiTest
//       Q_OBJECT
//   private slots:
//       void thing() { ...; QVERIFY(tvtest::savePicture(w.grab(), "thing.png")); }
//   };
//   TARVONDEL_GUI_TEST_MAIN(ThingScreens)
#ifndef TESTS_SCREENS_SCREENS_H
#define TESTS_SCREENS_SCREENS_H

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QString>

#include "app/startup.h"
#include "gui/gui_test.h"

namespace tvtest {

// Constructed by the test main once the application object exists, so every
// widget of the program is polished with the application's own sheet.
class ScreensTest : public GuiTest {
protected:
    ScreensTest() { startup::applyLookAndFeel(); }
};

// SCREENS_DIR, or a folder of this run when it is not set.
inline QString screensDir() {
    const QString dir = qEnvironmentVariableIsEmpty("SCREENS_DIR") ? tempPath("screens")
                                                                   : qEnvironmentVariable("SCREENS_DIR");
    QDir().mkpath(dir);
    return dir;
}

inline bool savePicture(const QImage& image, const QString& name) {
    const QString file = QDir(screensDir()).filePath(name);
    const bool ok = !image.isNull() && image.save(file, "PNG");
    if (ok)
        qInfo().noquote() << "wrote" << file;
    return ok;
}

inline bool savePicture(const QPixmap& shot, const QString& name) {
    return savePicture(shot.toImage(), name);
}

}  // namespace tvtest

#endif
