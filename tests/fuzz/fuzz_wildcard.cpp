#include "folders/wildcard.h"

#include <QChar>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

// The input is a pattern and a name separated by the first NUL byte (or split in half). The
// matcher must agree with a plain memoised recursive matcher, "*" and "*.*" must match every
// name, and upper-casing the name must change nothing.
namespace {

std::vector<char32_t> UpperCodePoints(const QString &text) {
    std::vector<char32_t> codes;
    for (const char32_t code : text.toUcs4()) {
        codes.push_back(QChar::toUpper(code));
    }
    return codes;
}

struct ReferenceMatcher {
    const std::vector<char32_t> &pattern;
    const std::vector<char32_t> &name;
    std::vector<signed char> memo; // -1 unknown, else the answer

    bool matches(std::size_t p, std::size_t n) {
        signed char &known = memo[p * (name.size() + 1) + n];
        if (known >= 0) {
            return known != 0;
        }
        bool result;
        if (p == pattern.size()) {
            result = n == name.size();
        } else if (pattern[p] == U'*') {
            result = matches(p + 1, n) || (n < name.size() && matches(p, n + 1));
        } else {
            result = n < name.size() && (pattern[p] == U'?' || pattern[p] == name[n]) &&
                     matches(p + 1, n + 1);
        }
        known = result ? 1 : 0;
        return result;
    }
};

QString ToUpperPerCodePoint(const QString &text) {
    QString result;
    for (const char32_t code : text.toUcs4()) {
        const char32_t upper = QChar::toUpper(code);
        result.append(QString::fromUcs4(&upper, 1));
    }
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const char *bytes = reinterpret_cast<const char *>(data);
    const void *nul = std::memchr(bytes, 0, size);
    const std::size_t split = nul != nullptr
                                  ? static_cast<std::size_t>(static_cast<const char *>(nul) - bytes)
                                  : size / 2;
    const std::size_t nameStart = nul != nullptr ? split + 1 : split;
    // Decoding UTF-8 never leaves a lone surrogate, so code points are well defined.
    const QString pattern = QString::fromUtf8(bytes, static_cast<qsizetype>(split));
    const QString name =
        QString::fromUtf8(bytes + nameStart, static_cast<qsizetype>(size - nameStart));
    if (pattern.size() > 300 || name.size() > 300) {
        return 0; // keeps the recursive reference shallow
    }

    const bool matched = lettrova::WildcardMatches(pattern, name);
    const std::vector<char32_t> patternCodes = UpperCodePoints(pattern);
    const std::vector<char32_t> nameCodes = UpperCodePoints(name);
    const bool matchesEverything = pattern == QLatin1String("*.*");
    ReferenceMatcher reference{
        patternCodes, nameCodes,
        std::vector<signed char>((patternCodes.size() + 1) * (nameCodes.size() + 1), -1)};
    if (matched != (matchesEverything || reference.matches(0, 0))) {
        std::abort();
    }
    if (!lettrova::WildcardMatches(QStringLiteral("*"), name) ||
        !lettrova::WildcardMatches(QStringLiteral("*.*"), name)) {
        std::abort();
    }
    if (lettrova::WildcardMatches(pattern, ToUpperPerCodePoint(name)) != matched) {
        std::abort();
    }
    return 0;
}
