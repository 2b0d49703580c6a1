#include "ui/qt_dialogs.h"

#include "app/application_title.h"
#include "app/error_report.h"
#include "folders/folder_picker_rules.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QUrl>

namespace lettrova {
namespace {

int ShowBox(QWidget *parent, const QString &caption, const QString &text, QMessageBox::Icon icon,
            QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, caption, DisplayedText(text), buttons, parent);
    box.setWindowModality(Qt::ApplicationModal);
    box.setTextFormat(Qt::PlainText); // a path is never read as markup
    return box.exec();
}

} // namespace

QString DisplayedText(const QString &text) {
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

QString OpenFilesNameFilter(const QString &shown) {
    return shown + QStringLiteral(" (*)");
}

void QtDialogs::message(const QString &text) {
    ShowBox(m_parent, ApplicationTitle(), text, QMessageBox::NoIcon, QMessageBox::Ok);
}

bool QtDialogs::question(const QString &text) {
    return ShowBox(m_parent, ApplicationTitle(), text, QMessageBox::NoIcon,
                   QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

QString QtDialogs::inputBox(const QString &prompt, const QString &defaultAnswer) {
    bool accepted = false;
    const QString answer =
        QInputDialog::getText(m_parent, ApplicationTitle(), DisplayedText(prompt),
                              QLineEdit::Normal, defaultAnswer, &accepted);
    return accepted ? answer : QString();
}

QString QtDialogs::pickFolder(const QString &prompt, const QString &initialFolder) {
    return PickerResult(QFileDialog::getExistingDirectory(m_parent, prompt, initialFolder,
                                                          QFileDialog::ShowDirsOnly));
}

QStringList QtDialogs::openFiles(const QString &title, const QString &filter) {
    return QFileDialog::getOpenFileNames(m_parent, title, QString(), OpenFilesNameFilter(filter),
                                         nullptr, QFileDialog::HideNameFilterDetails);
}

void QtDialogs::openFolder(const QString &path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void QtDialogs::errorReport(const QString &text) {
    ShowBox(m_parent, kErrorReportCaption, text, QMessageBox::Warning, QMessageBox::Ok);
}

} // namespace lettrova
