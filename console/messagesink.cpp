#include "messagesink.h"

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

}  // namespace kvt
