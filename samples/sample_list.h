#pragma once

#include <QString>

namespace lettrova {

class Dialogs;
class PathList;

// The program's sample folder: the program folder followed by "/Samples".
QString SampleFolder(const QString &programFolder);

// Records the sample folder's files under "Snapshot" (coded). Throws Failure when the store
// cannot be written.
void BuildSampleList();
void BuildSampleList(const QString &programFolder);

// Appends the recorded samples that still exist and are not listed yet, then asks whether to
// open the sample folder, and opens it on Yes.
void LoadSampleFiles(PathList &list, Dialogs &dialogs);
void LoadSampleFiles(PathList &list, Dialogs &dialogs, const QString &programFolder);

// The stored list's coding over the UTF-8 bytes of the text; decode inverts encode.
QString EncodeSampleList(const QString &text, const QString &key);
QString DecodeSampleList(const QString &coded, const QString &key);

} // namespace lettrova
