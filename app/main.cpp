// The tuning application. The window and the start-up steps come in on top
// of this as they are built.
#include <QApplication>

#include <clocale>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // QApplication takes the locale's number format; device texts need ".".
    std::setlocale(LC_NUMERIC, "C");
    return 0;
}
