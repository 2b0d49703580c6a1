#pragma once

#include "app/error_report.h"

#include <QList>
#include <QString>

namespace lettrova::testing {

// Keeps every failure a guarded procedure or a scan reports, in order.
struct RecordingReporter : ErrorReporter {
    struct Entry {
        QString location;
        QString description;
        int step;
    };
    QList<Entry> entries;
    void reportFailure(const QString &location, const QString &description, int step) override {
        entries.append({location, description, step});
    }
};

} // namespace lettrova::testing
