/*
 * Opens targets through the Windows shell or, elsewhere, Qt's desktop services, and tells web
 * addresses from other text. ShellOpen() does not apply that test itself, so a caller that wants
 * only web targets must call IsWebAddress() first.
 */
#include "modopenfile.h"

#include <QDesktopServices>
#include <QUrl>

#ifdef Q_OS_WIN
// windows.h must come first: shellapi.h relies on its types.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on
#endif

namespace kvt {

void ShellOpen(const QString& target, const QString& workDir, int showCode) {
#ifdef Q_OS_WIN
    // Named copies keep the c_str() pointers valid for the whole call.
    const std::wstring file = target.toStdWString();
    const std::wstring dir = workDir.toStdWString();
    ShellExecuteW(nullptr, nullptr, file.c_str(), nullptr,
                  workDir.isEmpty() ? nullptr : dir.c_str(), showCode);
#else
    Q_UNUSED(showCode);
    QDesktopServices::openUrl(QUrl::fromUserInput(target, workDir));
#endif
}

bool IsWebAddress(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    // Text without a scheme parses as a relative path with an empty host, so it is refused here.
    if (!url.isValid() || url.host().isEmpty()) {
        return false;
    }
    const QString scheme = url.scheme();
    return scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ||
           scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

}  // namespace kvt
