#include <QCoreApplication>

#include "commandline.h"
#include "consoleprogram.h"
#include "consolesettings.h"
#include "settings.h"
#include "startuplog.h"
#include "translations.h"
#include "zoom.h"

int main(int argc, char** argv) {
    kvt::StartStartupClock();
    QString language;
    std::optional<int> zoom;
    {
        // Without a display: the settings the start needs, and the command line's answers.
        QCoreApplication core(argc, argv);
        const auto settings = kvt::OpenConsoleSettings();
        language = kvt::UiLanguage(*settings);
        zoom = kvt::StoredZoom(*settings);
        kvt::InstallTranslations(language);
        if (const std::optional<int> code = kvt::AnswerInfoOptions(core.arguments())) {
            return *code;
        }
    }
    kvt::ZoomedApplication zoomed(argc, argv, zoom, kvt::frmMain::kFixedSize);
    kvt::InstallTranslations(language);
    kvt::ConsoleProgram program;
    return zoomed.app().exec();
}
