#pragma once

#include <QString>

namespace lettrova {

// What a folder dialog answered, as the picker hands it on: "" (cancelled) stays "", the root is
// "/", any other folder comes without a trailing "/", and runs of "/" become one.
QString PickerResult(const QString &chosen);

// The output folder box's text after a pick: the folder followed by "/", unless it already ends
// with one (the root stays "/"). The caller stops on a cancelled pick before asking.
QString OutputFolderText(const QString &picked);

} // namespace lettrova
