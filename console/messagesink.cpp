/*
 * Shows modal Qt dialogs for the message sink; both calls hold up the caller until the technician
 * closes the dialog.
 */
#include "messagesink.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

namespace kvt {

void DialogSink::show(QWidget* parent, const QString& title, const QString& text, Icon icon) {
    QMessageBox::Icon boxIcon = QMessageBox::NoIcon;
    if (icon == Icon::Information) {
        boxIcon = QMessageBox::Information;
    } else if (icon == Icon::Warning) {
        boxIcon = QMessageBox::Warning;
    }
    QMessageBox box(boxIcon, title, text, QMessageBox::Ok, parent);
    box.exec();
}

QString DialogSink::askSaveFileName(QWidget* parent, const QString& title, const QString& suggested,
                                    const QString& filter) {
    // A bare file name lands in the home directory; filePath returns an absolute path unchanged.
    return QFileDialog::getSaveFileName(parent, title, QDir::home().filePath(suggested), filter);
}

}  // namespace kvt
