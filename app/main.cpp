// The tuning application. The window and the start-up steps come in on top
// of this as they are built.
#include <QApplication>

#include <clocale>

#include <hidapi/hidapi.h>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // QApplication takes the locale's number format; device texts need ".".
    std::setlocale(LC_NUMERIC, "C");
    // hidapi's own set-up once, before any thread opens the device.
    hid_init();
    int result = 0;
    hid_exit();
    return result;
}
