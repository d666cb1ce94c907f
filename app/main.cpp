#include <QApplication>

#include "consoleprogram.h"
#include "startuplog.h"

int main(int argc, char** argv) {
    kvt::StartStartupClock();
    QApplication app(argc, argv);
    kvt::ConsoleProgram program;
    return app.exec();
}
