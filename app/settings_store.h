#pragma once

#include <QString>

namespace lettrova {

// Setting keys, exactly as stored.
namespace key {
inline const QString kOutputFolder = QStringLiteral("Output Folder");
inline const QString kExtension = QStringLiteral("Extension");
inline const QString kLastFolder = QStringLiteral("LastFolder");
inline const QString kLastFolderDot = QStringLiteral("LastFolderDot");
inline const QString kSnapshot = QStringLiteral("Snapshot");
} // namespace key

// The stored value of `key`, or `defaultValue` when the key is absent. A key that holds the
// empty text is present: reading it gives "". Throws Failure when the store cannot be read.
QString GetSetting(const QString &key, const QString &defaultValue);

// Stores `value` under `key` and writes it to disk at once. Throws Failure when the store
// cannot be written.
void SaveSetting(const QString &key, const QString &value);

} // namespace lettrova
