// Start-up of the application: single instance, font, style sheet and palette,
// boot.ini, model confirmation, the main window and the event loop.
#ifndef APP_STARTUP_H
#define APP_STARTUP_H

#include <QString>

namespace startup {

// The whole program: creates the application object, then runs `run`.
int main(int argc, char** argv);

// Everything after the application object exists; tests call it in-process.
// Returns the exit status: 0 when another instance runs or the model choice
// is cancelled, else the event loop's result. SIGTERM and SIGINT quit.
int run();

// The application font, the style sheet and the palette taken from it.
void applyLookAndFeel();

// The single-instance lock file.
QString lockFilePath();

// Reads the style sheet resource as the product does (words joined by line
// breaks); empty when the resource does not open.
QString loadStyleSheet();

}  // namespace startup

#endif
