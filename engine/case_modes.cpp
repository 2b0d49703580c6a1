#include "engine/case_modes.h"

#include "engine/case_walk.h"

namespace lettrova {
namespace {

template <CaseMode Mode> QString ConvertText(const QString &text) {
    QString result;
    result.reserve(text.size());
    bool upperNext = CaseWalk<Mode>::kUpperFirst;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t code = text.at(i).unicode();
        if (QChar::isHighSurrogate(code) && i + 1 < text.size() &&
            text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(char16_t(code), text.at(++i).unicode());
        }
        // A lone surrogate has no case and passes through as it is.
        const char32_t mapped = upperNext ? UpperOf(code) : LowerOf(code);
        result.append(QChar::fromUcs4(mapped));
        upperNext = CaseWalk<Mode>::upperAfter(code);
    }
    return result;
}

} // namespace

QString UpperCase(const QString &text) {
    return ConvertText<CaseMode::Upper>(text);
}
QString LowerCase(const QString &text) {
    return ConvertText<CaseMode::Lower>(text);
}
QString ProperCase(const QString &text) {
    return ConvertText<CaseMode::Proper>(text);
}
QString SentenceCase(const QString &text) {
    return ConvertText<CaseMode::Sentence>(text);
}

} // namespace lettrova
