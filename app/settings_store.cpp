#include "app/settings_store.h"

#include "app/failure.h"

#include <QSettings>

namespace lettrova {
namespace {

const QString kApplication = QStringLiteral("Varnhold");
const QString kSection = QStringLiteral("Lettrova");

// One store per call: the values are few, and the file is re-read so that a value written by
// another run is seen.
QSettings OpenStore() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, kApplication, kApplication);
}

QString SectionKey(const QString &key) {
    return kSection + QLatin1Char('/') + key;
}

} // namespace

QString GetSetting(const QString &key, const QString &defaultValue) {
    QSettings store = OpenStore();
    if (store.status() == QSettings::FormatError) {
        throw Failure(QStringLiteral("The settings file %1 cannot be read.").arg(store.fileName()));
    }
    const QString full = SectionKey(key);
    if (!store.contains(full)) {
        return defaultValue;
    }
    return store.value(full).toString();
}

void SaveSetting(const QString &key, const QString &value) {
    QSettings store = OpenStore();
    store.setValue(SectionKey(key), value);
    store.sync();
    if (store.status() != QSettings::NoError) {
        throw Failure(
            QStringLiteral("The settings file %1 cannot be written.").arg(store.fileName()));
    }
}

} // namespace lettrova
