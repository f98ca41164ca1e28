#include "app/qt_dialog_service.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QInputDialog>
#include <QMessageBox>

namespace brindlemark::app {

int QtDialogService::messageBox(const QString& text, const QString& title, int style) {
    QMessageBox messageBox(owner_);
    messageBox.setWindowTitle(title);
    // Carriage returns without line feeds still start a new line.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace('\r', '\n');
    messageBox.setText(shown);
    const int buttons = style & 0x7;
    const int icon = style & 0x70;
    if (icon == box::kExclamation)
        messageBox.setIcon(QMessageBox::Warning);
    else if (icon == 16)
        messageBox.setIcon(QMessageBox::Critical);
    else if (icon == 32)
        messageBox.setIcon(QMessageBox::Question);
    else if (icon == 64)
        messageBox.setIcon(QMessageBox::Information);
    if (buttons == box::kYesNo) {
        messageBox.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        return messageBox.exec() == QMessageBox::Yes ? box::kAnswerYes : box::kAnswerNo;
    }
    messageBox.setStandardButtons(QMessageBox::Ok);
    messageBox.exec();
    return box::kAnswerOk;
}

QString QtDialogService::inputBox(const QString& prompt, const QString& title,
                                  const QString& proposed) {
    QString shown = prompt;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace('\r', '\n');
    bool accepted = false;
    const QString answer =
        QInputDialog::getText(owner_, title, shown, QLineEdit::Normal, proposed, &accepted);
    return accepted ? answer : QString();
}

QStringList QtDialogService::openFiles(const QString& title, const QString& filter) {
    QFileDialog dialog(owner_, title, QString(), filter);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    // Qt's own dialog hides the names the chosen filter does not match and then refuses them
    // when typed, with only a greyed-out Open button to say so. Shown greyed out instead, they
    // can be typed and are returned like any other. (Native dialogs take typed names anyway.)
    if (auto* names = dialog.findChild<QFileSystemModel*>()) names->setNameFilterDisables(true);
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
}

QString QtDialogService::pickFolder(const QString& instruction) {
    return QFileDialog::getExistingDirectory(owner_, instruction);
}

} // namespace brindlemark::app
