#include "folders/folder_picker_rules.h"

namespace lettrova {

QString PickerResult(const QString &chosen) {
    const QChar separator = QLatin1Char('/');
    QString result;
    result.reserve(chosen.size());
    for (const QChar character : chosen) {
        if (character != separator || !result.endsWith(separator)) {
            result.append(character);
        }
    }
    if (result.size() > 1 && result.endsWith(separator)) {
        result.chop(1);
    }
    return result;
}

QString OutputFolderText(const QString &picked) {
    return picked.endsWith(QLatin1Char('/')) ? picked : picked + QLatin1Char('/');
}

} // namespace lettrova
