/*
 * Shows message boxes, text prompts, multi-file open dialogs and folder pickers with Qt's own
 * dialogs, parented to the owner window given at construction or later through setOwner.
 */
#pragma once
// DialogService with Qt's own dialogs, each modal to the owner window.

#include "app/dialog_service.h"

#include <QPointer>

namespace brindlemark::app {

class QtDialogService final : public DialogService {
  public:
    explicit QtDialogService(QWidget* owner = nullptr) : owner_(owner) {}
    void setOwner(QWidget* owner) { owner_ = owner; }

    int messageBox(const QString& text, const QString& title, int style) override;
    QString inputBox(const QString& prompt, const QString& title, const QString& proposed) override;
    QStringList openFiles(const QString& title, const QString& filter) override;
    QString pickFolder(const QString& instruction) override;

  private:
    // QPointer becomes null when the owner widget is destroyed, so later dialogs open without a
    // parent instead of over a deleted window.
    QPointer<QWidget> owner_;
};

} // namespace brindlemark::app
