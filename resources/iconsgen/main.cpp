// Writes every registered picture below the folder given as the only argument.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <string>
#include <vector>

#include "iconsgen.h"

namespace {

// One registration: the output path below the root folder, the image size and the drawing
// function.
struct Picture {
    std::string path;
    int width;
    int height;
    iconsgen::DrawFn draw;
};

// A function-local static, so registrations made from other files' static initialisers find the
// vector already constructed, whatever their order.
std::vector<Picture>& pictures() {
    static std::vector<Picture> all;
    return all;
}

}  // namespace

// Always returns true, so the picture macros can call it as a static bool initialiser.
bool iconsgen::add(const char* path, int width, int height, DrawFn draw) {
    pictures().push_back({path, width, height, std::move(draw)});
    return true;
}

int main(int argc, char** argv) {
    // The application object must exist before any painter draws text with fonts.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s RESOURCES_FOLDER\n", argv[0]);
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    int failed = 0;
    for (const Picture& pic : pictures()) {
        QImage image(pic.width, pic.height, QImage::Format_ARGB32_Premultiplied);
        // Every picture starts fully transparent, so whatever a body leaves undrawn stays clear.
        image.fill(Qt::transparent);
        {
            // The painter's scope closes before saving, so all drawing has ended when the image is
            // written.
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            pic.draw(p, pic.width, pic.height);
        }
        const QString file = root.filePath(QString::fromStdString(pic.path));
        // Creates the picture's subfolder, such as icon/, below the root.
        QDir().mkpath(QFileInfo(file).path());
        // A .ico suffix selects the ICO writer; every other suffix is written as PNG.
        const char* format = file.endsWith(".ico") ? "ICO" : "PNG";
        if (!image.save(file, format)) {
            // Qt writes .ico through its ico image plugin; without it the picture is kept as PNG data.
            if (!image.save(file, "PNG")) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
                ++failed;
            }
        }
    }
    // The count covers every registration, including pictures that failed to write.
    std::printf("%zu pictures written to %s\n", pictures().size(), argv[1]);
    // Exits with 1 when any picture could not be written.
    return failed ? 1 : 0;
}
