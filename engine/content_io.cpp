#include "engine/content_io.h"

#include "engine/atomic_writer.h"
#include "engine/input_file.h"

#include <QFile>

namespace lettrova {

FileContent ReadFileContent(const QString &path) {
    return InputFile(path).readWhole();
}

void WriteFileContent(const QString &path, const FileContent &content) {
    AtomicWriter writer(path, false); // the caller may read the file back at once
    writer.write(content.bytes.constData(), content.bytes.size());
    writer.write("\r\n", 2);
    writer.commit();
}

} // namespace lettrova
