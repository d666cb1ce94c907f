// SPDX-License-Identifier: GPL-3.0-or-later
// kvt7418-cli: the module's commands for test benches and scripts. Qt Core, Serial Port and
// Network, and Qt Gui on the offscreen platform for the certificates of `clone`, so it runs
// without a display.
#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "args.h"
#include "commands.h"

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
        std::fprintf(stderr, "kvt7418-cli: %s\n", parsed.error.c_str());
        std::fputs(kvt::cli::HelpText().c_str(), stderr);
        return kvt::cli::exitcode::Usage;
    }
    // A certificate's fonts need a QGuiApplication; the offscreen platform needs no display.
    std::unique_ptr<QCoreApplication> app;
    if (parsed.args.command == "clone") {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    return kvt::cli::Run(parsed.args, stdout, stderr);
}
