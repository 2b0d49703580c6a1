#pragma once

#include "app/pending_events.h"
#include "app/settings_store.h"
#include "filelist/file_list_model.h"
#include "scripted_dialogs.h"
#include "ui/form1.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace lettrova {

// One test case's world: a fresh settings folder, scripted dialogs and, on demand, the window.
struct Form1Fixture {
    std::unique_ptr<QTemporaryDir> settingsDir;
    std::unique_ptr<QTemporaryDir> work; // files a case converts or adds
    std::unique_ptr<ScriptedDialogs> dialogs;
    std::unique_ptr<Form1> window;

    void reset() {
        window.reset();
        ResetProgramEndRequest();
        settingsDir = std::make_unique<QTemporaryDir>();
        work = std::make_unique<QTemporaryDir>();
        dialogs = std::make_unique<ScriptedDialogs>();
        // QSettings reads XDG_CONFIG_HOME once per process; each case moves the store here.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir->path());
    }

    Form1 &start() {
        window = std::make_unique<Form1>(*dialogs);
        return *window;
    }

    template <typename Widget> Widget *child(const char *name) {
        return window->findChild<Widget *>(QString::fromLatin1(name));
    }

    QString path(const QString &relative) const { return work->filePath(relative); }

    // The stored value, or "<absent>".
    static QString stored(const QString &key) {
        return GetSetting(key, QStringLiteral("<absent>"));
    }
};

} // namespace lettrova
