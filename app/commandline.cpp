// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandline.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

namespace kvt {

namespace {

// Answers requests for help or the version on standard output, flushed at once, and tells the
// caller whether to stop with exit code 0 or carry on. The parser knows only these two options,
// and its generated help text also carries the notes on the settings file.
void Print(const QString& text) {
    // The temporary byte array lives until the statement ends, so its pointer stays valid
    // throughout fputs.
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

}  // namespace

std::optional<int> AnswerInfoOptions(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QCoreApplication::translate("kvt::CommandLine", "KVT7418 温度变送模块调试软件") +
        QStringLiteral("\n\n") +
        QCoreApplication::translate(
            "kvt::CommandLine",
            "设置保存在用户的配置文件中 (Linux: ~/.config/kvt7418-console.conf):\n"
            "  [Config] Language=zh_CN 或 en: 界面语言, 下次启动时生效\n"
            "  [Config] Zoom=百分比: 窗口缩放; 未设置时窗口放不下屏幕则自动缩小\n"
            "  [Ports] COMn=设备路径: 串口号与设备的对应"));
    const QCommandLineOption help(
        {QStringLiteral("h"), QStringLiteral("help")},
        QCoreApplication::translate("kvt::CommandLine", "显示本帮助后退出"));
    const QCommandLineOption version(
        {QStringLiteral("v"), QStringLiteral("version")},
        QCoreApplication::translate("kvt::CommandLine", "显示版本后退出"));
    parser.addOption(help);
    parser.addOption(version);
    // Qt's own options are unknown here; they are Qt's to read once the window starts.
    parser.parse(arguments);
    // Help is tested first, so -h together with -v prints only the help.
    if (parser.isSet(help)) {
        Print(parser.helpText());
        return 0;
    }
    if (parser.isSet(version)) {
        Print(QStringLiteral("kvt7418-console " KVT_VERSION "\n"));
        return 0;
    }
    return std::nullopt;
}

}  // namespace kvt
