/*
 * Starts in two stages: a short-lived core application loads the settings and may answer the
 * command line and exit, then the GUI application runs the console program until its event loop
 * ends.
 */
#include <QApplication>

#include "commandline.h"
#include "consoleprogram.h"
#include "consolesettings.h"
#include "settings.h"
#include "startuplog.h"
#include "translations.h"

int main(int argc, char** argv) {
    kvt::StartStartupClock();
    QString language;
    {
        // Without a display: the settings the start needs, and the command line's answers.
        QCoreApplication core(argc, argv);
        const auto settings = kvt::OpenConsoleSettings();
        language = kvt::UiLanguage(*settings);
        kvt::InstallTranslations(language);
        if (const std::optional<int> code = kvt::AnswerInfoOptions(core.arguments())) {
            return *code;
        }
    }
    QApplication app(argc, argv);
    // Installed again because the first translations went with the core application at the end of
    // its block.
    kvt::InstallTranslations(language);
    kvt::ConsoleProgram program;
    return app.exec();
}
