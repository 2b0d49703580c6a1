#include "samples/sample_list.h"

#include "app/build_config.h"
#include "app/dialogs.h"
#include "app/failure.h"
#include "app/pending_events.h"
#include "app/program_folder.h"
#include "app/settings_store.h"
#include "engine/file_system.h"
#include "filelist/path_list.h"
#include "folders/folder_files.h"

#include <QStringList>

#include <algorithm>

namespace lettrova {
namespace {

const QString kSampleQuestion = QStringLiteral(
    "Would you like this software to open the folder where these sample files are stored (so that "
    "you can view them before working with them)?");

// Window events run between blocks of this many bytes: a short list codes without a single
// event run, a long one keeps the window responsive.
constexpr qsizetype kBytesBetweenEventRuns = 4096;

// Once the program was asked to end, the coding stops running events but still finishes: it is
// pure arithmetic, and a half-coded list must never be stored or read.
void RunEventsBetweenBlocks(qsizetype index, bool &eventsAllowed) {
    if (eventsAllowed && index > 0 && index % kBytesBetweenEventRuns == 0) {
        eventsAllowed = LetPendingEventsRun();
    }
}

// The wrap is by 255, so every coded byte is 1..255 and a coded text never holds a zero. The
// price: plain bytes 0 and 255 share a code. UTF-8 never holds the byte 255, so that code is
// read back as 0: the list's U+0000 separators (below) come back whole.
int EncodeByte(int plain, int keyByte) {
    const int v = plain + keyByte;
    return v > 255 ? v - 255 : v;
}

int DecodeByte(int coded, int keyByte) {
    const int v = coded - keyByte;
    return v < 0 ? v + 255 : v;
}

// The plain list joins the paths with "|". A path may hold "|" itself (a program folder named
// so), and would then be split there: such a list is written as U+0000 followed by the paths
// separated by U+0000, which no path holds. Lists without "|" in a path keep the plain form.
constexpr QChar kPathBar = QLatin1Char('|');
constexpr QChar kPathNul = QChar(u'\0');

QString JoinSamplePaths(const QStringList &paths) {
    const bool hasBar = std::any_of(paths.cbegin(), paths.cend(),
                                    [](const QString &p) { return p.contains(kPathBar); });
    return hasBar ? kPathNul + paths.join(kPathNul) : paths.join(kPathBar);
}

QStringList SplitSamplePaths(const QString &plain) {
    if (plain.startsWith(kPathNul)) {
        return plain.sliced(1).split(kPathNul);
    }
    return plain.split(kPathBar);
}

template <typename Transform>
QByteArray CodeBytes(const QByteArray &input, const QString &key, Transform transform) {
    const QByteArray keyBytes = key.toUtf8();
    QByteArray output(input.size(), Qt::Uninitialized);
    bool eventsAllowed = true;
    qsizetype p = 0;
    for (qsizetype i = 0; i < input.size(); ++i) {
        RunEventsBetweenBlocks(i, eventsAllowed);
        const int k = keyBytes.isEmpty() ? 0 : static_cast<unsigned char>(keyBytes[p]);
        if (++p >= keyBytes.size()) {
            p = 0;
        }
        const int v = transform(static_cast<unsigned char>(input[i]), k);
        output[i] = static_cast<char>(static_cast<unsigned char>(v));
    }
    return output;
}

} // namespace

QString SampleFolder(const QString &programFolder) {
    return programFolder + QStringLiteral("/Samples");
}

QString EncodeSampleList(const QString &text, const QString &key) {
    return QString::fromLatin1(CodeBytes(text.toUtf8(), key, EncodeByte));
}

QString DecodeSampleList(const QString &coded, const QString &key) {
    // A coded text holds only U+0001..U+00FF; anything else (a hand-edited store) is taken by its
    // low byte, which yields some text and never a crash.
    QByteArray codes(coded.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < coded.size(); ++i) {
        codes[i] = static_cast<char>(coded[i].unicode() & 0xFF);
    }
    return QString::fromUtf8(CodeBytes(codes, key, DecodeByte));
}

void BuildSampleList() {
    BuildSampleList(ProgramFolder());
}

// A sample folder that is missing or cannot be listed simply holds no samples.
static QStringList SampleNames(const QString &programFolder) {
    try {
        return GetFolderFiles(SampleFolder(programFolder), QStringLiteral("*.*"));
    } catch (const Failure &) {
        return {};
    }
}

void BuildSampleList(const QString &programFolder) {
    const QStringList names = SampleNames(programFolder);
    QStringList paths;
    paths.reserve(names.size());
    for (const QString &name : names) {
        paths.append(SampleFolder(programFolder) + QLatin1Char('/') + name);
    }
    const QString coded =
        EncodeSampleList(JoinSamplePaths(paths), QString::fromUtf8(build::kSampleKey));
    if (ProgramEndRequested()) {
        return; // the window was closed meanwhile: the next start builds the list
    }
    SaveSetting(key::kSnapshot, coded);
}

void LoadSampleFiles(PathList &list, Dialogs &dialogs) {
    LoadSampleFiles(list, dialogs, ProgramFolder());
}

void LoadSampleFiles(PathList &list, Dialogs &dialogs, const QString &programFolder) {
    // An absent record and an empty one both give no paths.
    const QString plain = DecodeSampleList(GetSetting(key::kSnapshot, QString()),
                                           QString::fromUtf8(build::kSampleKey));
    if (ProgramEndRequested()) {
        return;
    }
    if (!plain.isEmpty()) {
        const QStringList paths = SplitSamplePaths(plain);
        for (const QString &path : paths) {
            if (FileExists(path) && !list.IsPathListed(path)) {
                list.AppendPath(path);
            }
        }
    }
    if (dialogs.question(kSampleQuestion)) {
        dialogs.openFolder(SampleFolder(programFolder) + QLatin1Char('/'));
    }
}

} // namespace lettrova
