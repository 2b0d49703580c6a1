#include "filelist/dropped_paths.h"

#include "engine/native_names.h"

namespace lettrova {

std::optional<QString> DroppedLocalPath(const QUrl &url) {
    if (!url.isValid() || url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0) {
        return std::nullopt;
    }
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0) {
        return std::nullopt; // another machine's file is no local path
    }
    // Decoding the escapes ourselves keeps bytes that are not UTF-8; QUrl would turn them into
    // U+FFFD, which names another file.
    const QByteArray bytes =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (bytes.isEmpty() || bytes.contains('\0')) {
        return std::nullopt;
    }
    return native::PathText(bytes);
}

bool AreAllLocalPaths(const QList<QUrl> &urls) {
    if (urls.isEmpty()) {
        return false;
    }
    for (const QUrl &url : urls) {
        if (!DroppedLocalPath(url)) {
            return false;
        }
    }
    return true;
}

} // namespace lettrova
