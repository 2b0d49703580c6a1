#pragma once

#include <QString>
#include <QStringList>

namespace lettrova {

// Every modal box and dialog the window opens goes through this one narrow interface, so each
// handler can run offscreen in tests with scripted answers. Boxes without a caption of their
// own show the application title.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Information box: OK only, no icon. A CR in the text shows as a line break.
    virtual void message(const QString &text) = 0;
    // Question with Yes and No, no icon. True for Yes.
    virtual bool question(const QString &text) = 0;
    // Input box with an editable default answer; Cancel answers "".
    virtual QString inputBox(const QString &prompt, const QString &defaultAnswer) = 0;
    // Modal folder chooser opened at `initialFolder`; "" on cancel. The root comes back as "/",
    // every other folder without a trailing "/".
    virtual QString pickFolder(const QString &prompt, const QString &initialFolder) = 0;
    // Multi-select open-file dialog; the chosen full paths in the dialog's order, none on cancel.
    virtual QStringList openFiles(const QString &title, const QString &filter) = 0;
    // Opens a folder in the desktop's file manager; the outcome is not examined.
    virtual void openFolder(const QString &path) = 0;
    // The "Application Error" box: warning icon, OK only.
    virtual void errorReport(const QString &text) = 0;
};

} // namespace lettrova
