#pragma once

#include "app/dialogs.h"

#include <QPointer>
#include <QWidget>

namespace lettrova {

// The message text as a box shows it: every CR LF and every lone CR becomes a line break. The
// texts themselves keep their CR characters; only the display maps them.
QString DisplayedText(const QString &text);

// The picker's answer in the form the callers expect: "" on cancel, "/" for the root, any other

// The open-file dialog's name filter: `shown` is what the user reads ("All Files (*.*)"); the
// pattern behind it is "*", which, unlike "*.*", also matches names without a dot. Used with
// QFileDialog::HideNameFilterDetails, which hides only the trailing " (*)".
QString OpenFilesNameFilter(const QString &shown);

// The window's dialogs: Qt's message box, input dialog and file dialogs, modal for the whole
// application, with the application title as caption where a box has none of its own.
class QtDialogs : public Dialogs {
public:
    void setParentWindow(QWidget *window) { m_parent = window; }

    void message(const QString &text) override;
    bool question(const QString &text) override;
    QString inputBox(const QString &prompt, const QString &defaultAnswer) override;
    QString pickFolder(const QString &prompt, const QString &initialFolder) override;
    QStringList openFiles(const QString &title, const QString &filter) override;
    void openFolder(const QString &path) override;
    void errorReport(const QString &text) override;

private:
    QPointer<QWidget> m_parent;
};

} // namespace lettrova
