#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTest>

namespace lettrova::testing {

// Writes a fixture file, making its folder first; a failure fails the calling test.
inline void WriteFile(const QString &path, const QByteArray &content) {
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(content), content.size());
}

// Writes a file into a folder that exists; false when it cannot. For fixtures built inside one
// check, such as QVERIFY(WriteBytes(a) && WriteBytes(b, "text")).
inline bool WriteBytes(const QString &path, QByteArrayView bytes = "x") {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write(bytes.data(), bytes.size()) == bytes.size();
}

// The whole content of a file, or "<missing>" when it cannot be read.
inline QByteArray ReadFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Every name in a folder, hidden ones too, sorted.
inline QStringList NamesIn(const QString &folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace lettrova::testing
