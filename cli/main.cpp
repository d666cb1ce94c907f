// SPDX-License-Identifier: GPL-3.0-or-later
// kvt7418-cli: the module's commands for test benches and scripts. Qt Core, Serial Port and
// Network only, so it runs without a display; a certificate (`check`, `clone`) is drawn on the
// offscreen platform.
#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "args.h"
#include "commands.h"
#include "translations.h"

namespace {

// Standard error carries the command line's own messages, which scripts read; Qt's notes about
// the platform (no XDG_RUNTIME_DIR over SSH, fonts) are not about the module. Errors pass.
void QtMessages(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg) {
        std::fprintf(stderr, "kvt7418-cli: %s\n", text.toLocal8Bit().constData());
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    const kvt::cli::ParseResult parsed = kvt::cli::ParseArgs(words);
    if (parsed.args.help) {
        std::fputs(kvt::cli::HelpText().c_str(), stdout);
        return kvt::cli::exitcode::Ok;
    }
    if (parsed.args.version) {
        std::printf("kvt7418-cli %s\n", KVT_VERSION);
        return kvt::cli::exitcode::Ok;
    }
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "kvt7418-cli: %s (try --help)\n", parsed.error.c_str());
        return kvt::cli::exitcode::Usage;
    }
    qInstallMessageHandler(QtMessages);
    // A certificate's fonts need a QGuiApplication; the page needs no screen.
    std::unique_ptr<QCoreApplication> app;
    if (kvt::cli::DrawsPages(parsed.args)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    // The messages are English; so are the texts the command line takes from the console's
    // cores (exception meanings, the sensor check's reasons, the certificate).
    kvt::InstallTranslations(kvt::language::English);
    return kvt::cli::Run(parsed.args, stdout, stderr);
}
