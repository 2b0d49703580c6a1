#include "cli/keep_format.h"

#include "app/failure.h"

namespace lettrova::cli {
namespace {
[[noreturn]] void Missing() {
    throw Failure(QStringLiteral("this build cannot keep the input's format"));
}
} // namespace

void ConvertFileKeepingFormat(CaseMode, const QString &, const QString &) {
    Missing();
}

QByteArray ConvertBytesKeepingFormat(const QByteArray &, CaseMode) {
    Missing();
}

void FilterStream(CaseMode, bool, int, int) {
    Missing();
}

} // namespace lettrova::cli
