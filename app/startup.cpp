#include "app/startup.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QLockFile>
#include <QPalette>
#include <QScopedPointer>
#include <QScreen>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QStringList>
#include <QTextStream>
#include <QTimer>

#include <fcntl.h>
#include <hidapi/hidapi.h>
#include <sys/socket.h>
#include <unistd.h>
#include <clocale>
#include <csignal>

#include "app/modelselectdlg.h"
#include "app/ostrelaudio.h"
#include "shell/appdata.h"

namespace startup {

namespace {

const char* const kStyleSheet = ":/OstrelAudio/resources/qssStyle/blackblue.qss";

// SIGTERM and SIGINT reach the event loop through a socket pair: the handler
// only writes one byte.
int g_signalPipe[2] = {-1, -1};
volatile sig_atomic_t g_quitRequested = 0;

void onSignal(int) {
    g_quitRequested = 1;
    const char byte = 1;
    if (g_signalPipe[0] >= 0) {
        ssize_t written = ::write(g_signalPipe[0], &byte, 1);
        (void)written;
    }
}

// Installs the handlers for one run and puts the previous ones back after it.
class SignalQuit {
public:
    SignalQuit() {
        if (g_signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) == 0) {
            for (int fd : g_signalPipe)
                ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        }
        drain();
        g_quitRequested = 0;
        if (g_signalPipe[1] >= 0) {
            notifier_.reset(new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read));
            QObject::connect(notifier_.data(), &QSocketNotifier::activated, [] {
                drain();
                QCoreApplication::quit();
            });
        }
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &action, &oldTerm_);
        sigaction(SIGINT, &action, &oldInt_);
    }
    ~SignalQuit() {
        sigaction(SIGTERM, &oldTerm_, nullptr);
        sigaction(SIGINT, &oldInt_, nullptr);
        notifier_.reset();
        drain();
    }
    static bool quitRequested() { return g_quitRequested != 0; }

private:
    static void drain() {
        char buffer[64];
        while (g_signalPipe[1] >= 0 && ::read(g_signalPipe[1], buffer, sizeof buffer) > 0) {
        }
    }

    QScopedPointer<QSocketNotifier> notifier_;
    struct sigaction oldTerm_ {};
    struct sigaction oldInt_ {};
};

void ensureBootIni() {
    const QString path = AppData::bootIniPath();
    if (QFile::exists(path))
        return;
    const QString folder = path.left(path.lastIndexOf('/'));
    if (!QDir(folder).exists())
        QDir().mkdir(folder);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.close();
}

}  // namespace

void applyLookAndFeel() {
    // Without the family, fontconfig falls back to a face without CJK glyphs.
    QFont::insertSubstitution("Microsoft Yahei", "WenQuanYi Micro Hei");
    QFont font("Microsoft Yahei");
    font.setPixelSize(13);
    QApplication::setFont(font);
    const QString sheet = loadStyleSheet();
    if (sheet.isEmpty())
        return;
    // The sheet begins with "QPalette{background:#292c33;}": the colour sits at 20.
    QApplication::setPalette(QPalette(QColor(sheet.mid(20, 7))));
    qApp->setStyleSheet(sheet);
}

QString lockFilePath() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QStringLiteral("/tarvondel-tuner.lock");
}

QString loadStyleSheet() {
    QFile file(kStyleSheet);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QTextStream stream(&file);
    QStringList words;
    while (!stream.atEnd()) {
        QString word;
        stream >> word;
        if (!word.isEmpty())
            words.append(word);
    }
    return words.join('\n');
}

int run() {
    SignalQuit signalQuit;
    // Nothing goes to the running instance; a lock left by a dead one is taken over.
    QLockFile lock(lockFilePath());
    if (!lock.tryLock(0))
        return 0;

    applyLookAndFeel();
    ensureBootIni();

    {
        QScopedPointer<ModelSelectDlg> dialog(new ModelSelectDlg);
        if (dialog->exec() != QDialog::Accepted || SignalQuit::quitRequested())
            return 0;
    }

    OstrelAudio window;
    window.setWindowTitle("Tarvondel");
    window.refreshAllFromDevice();
    // Showing grows the window to what its layout needs; centre that size.
    window.resize(window.size().expandedTo(window.minimumSizeHint()));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    window.move((available.width() - window.width()) / 2, (available.height() - window.height()) / 2);
    window.show();
    // The first open, and with it the link's modal dialog, runs in the loop's
    // first turn: a close or a quit before the loop runs would be lost, and the
    // program would go on without a window.
    QTimer::singleShot(0, &window, &OstrelAudio::sl_open_hid);
    if (SignalQuit::quitRequested())
        return 0;
    return QApplication::exec();
}

int main(int argc, char** argv) {
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QApplication app(argc, argv);
    // Qt takes the locale from the environment; the library writes numbers with "%g".
    std::setlocale(LC_NUMERIC, "C");
    // hidapi's own set-up once, before any thread opens the device.
    hid_init();
    const int result = run();
    hid_exit();
    return result;
}

}  // namespace startup
