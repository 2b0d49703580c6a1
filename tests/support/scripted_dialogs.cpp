#include "scripted_dialogs.h"

namespace lettrova {

void ScriptedDialogs::record(Kind kind, const QString &text, const QString &detail) {
    calls.append({kind, text, detail});
    if (onCall) {
        onCall(calls.back());
    }
}

void ScriptedDialogs::message(const QString &text) {
    record(Kind::Message, text);
}

bool ScriptedDialogs::question(const QString &text) {
    record(Kind::Question, text);
    return questionAnswers.isEmpty() ? false : questionAnswers.dequeue();
}

QString ScriptedDialogs::inputBox(const QString &prompt, const QString &defaultAnswer) {
    record(Kind::InputBox, prompt, defaultAnswer);
    return inputAnswers.isEmpty() ? QString() : inputAnswers.dequeue();
}

QString ScriptedDialogs::pickFolder(const QString &prompt, const QString &initialFolder) {
    record(Kind::PickFolder, prompt, initialFolder);
    return folderAnswers.isEmpty() ? QString() : folderAnswers.dequeue();
}

QStringList ScriptedDialogs::openFiles(const QString &title, const QString &filter) {
    record(Kind::OpenFiles, title, filter);
    return fileAnswers.isEmpty() ? QStringList() : fileAnswers.dequeue();
}

void ScriptedDialogs::openFolder(const QString &path) {
    record(Kind::OpenFolder, path);
}

void ScriptedDialogs::errorReport(const QString &text) {
    record(Kind::ErrorReport, text);
}

QStringList ScriptedDialogs::texts(Kind kind) const {
    QStringList result;
    for (const Call &call : calls) {
        if (call.kind == kind) {
            result.append(call.text);
        }
    }
    return result;
}

} // namespace lettrova
