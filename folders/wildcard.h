#pragma once

#include <QString>

#include <string>

namespace lettrova {

// A file-name wildcard prepared once and matched against many names: "*" any run, "?" one
// character (code point), letter case ignored, "*.*" every name.
class WildcardPattern {
public:
    explicit WildcardPattern(const QString &pattern);
    bool matches(const QString &name) const;

private:
    bool m_matchesEverything = false;
    std::u32string m_pattern; // code points in their upper-case form
};

// "*" any run, "?" one character, letter case ignored; "*.*" matches every name.
bool WildcardMatches(const QString &pattern, const QString &name);

} // namespace lettrova
