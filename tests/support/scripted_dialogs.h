#pragma once

#include "app/dialogs.h"

#include <QList>
#include <QQueue>
#include <QStringList>

#include <functional>

namespace lettrova {

// Dialogs that answer from queues a test fills beforehand and record every call. An empty
// queue answers as a cancelled dialog would ("", No, no files).
class ScriptedDialogs : public Dialogs {
public:
    enum class Kind { Message, Question, InputBox, PickFolder, OpenFiles, OpenFolder, ErrorReport };
    struct Call {
        Kind kind;
        QString text;   // the message, prompt, title or path
        QString detail; // the default answer, initial folder or filter
    };

    QQueue<bool> questionAnswers;
    QQueue<QString> inputAnswers;
    QQueue<QString> folderAnswers;
    QQueue<QStringList> fileAnswers;
    QList<Call> calls;
    // Runs inside every call, after it is recorded: a box is open at that moment.
    std::function<void(const Call &)> onCall;

    void message(const QString &text) override;
    bool question(const QString &text) override;
    QString inputBox(const QString &prompt, const QString &defaultAnswer) override;
    QString pickFolder(const QString &prompt, const QString &initialFolder) override;
    QStringList openFiles(const QString &title, const QString &filter) override;
    void openFolder(const QString &path) override;
    void errorReport(const QString &text) override;

    // The texts of the recorded calls of one kind, in order.
    QStringList texts(Kind kind) const;

private:
    void record(Kind kind, const QString &text, const QString &detail = QString());
};

} // namespace lettrova
