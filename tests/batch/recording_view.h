#pragma once

#include "app/failure.h"
#include "batch/batch_run.h"

#include <QDir>
#include <QStringList>

#include <functional>
#include <optional>

// A batch view that writes down everything the run shows, in order, as short texts.
class RecordingView : public lettrova::BatchView {
public:
    QStringList items;
    QString outputFolder;
    std::optional<lettrova::CaseMode> mode = lettrova::CaseMode::Upper;
    QStringList log;
    // Called on every letPendingEventsRun with its call number (from 1); its answer is returned.
    std::function<bool(int call)> onEvents = [](int) { return true; };

    int itemCount() const override { return static_cast<int>(items.size()); }
    QString itemPath(int index) const override {
        if (index < 1 || index > items.size()) {
            throw lettrova::Failure(QStringLiteral("Index out of range"));
        }
        return items.at(index - 1);
    }
    QString outputFolderText() const override { return outputFolder; }
    std::optional<lettrova::CaseMode> caseMode() const override { return mode; }
    void setPointer(int pointer) override { log << QStringLiteral("pointer %1").arg(pointer); }
    // Notes how many outputs exist already, so a value set after its file shows up.
    void setProgressValue(double percent) override {
        log << QStringLiteral("value %1 after %2")
                   .arg(percent, 0, 'f', 2)
                   .arg(QDir(outputFolder).entryList(QDir::Files).size());
    }
    void setProgressText(const QString &text) override { log << QStringLiteral("text ") + text; }
    bool letPendingEventsRun() override {
        log << QStringLiteral("events");
        return onEvents(++m_eventCalls);
    }
    void showMessage(const QString &text) override { log << QStringLiteral("message ") + text; }
    void reportFailure(const QString &location, const QString &description, int step,
                       const QString &inputPath) override {
        Q_UNUSED(description);
        const QString where =
            location == lettrova::location::kStart ? QStringLiteral("start") : location;
        log << QStringLiteral("report %1 %2 [%3]").arg(where).arg(step).arg(inputPath);
    }

    QStringList reports() const { return log.filter(QStringLiteral("report ")); }
    // What the user sees, in order: the log without the turns that let events run.
    QStringList shown() const {
        QStringList seen = log;
        seen.removeAll(QStringLiteral("events"));
        return seen;
    }

private:
    int m_eventCalls = 0;
};
