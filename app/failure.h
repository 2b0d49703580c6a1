#pragma once

#include <QString>

#include <exception>

namespace lettrova {

// A failure that a guarded procedure reports and survives. The description is the text the
// user sees first in the error report, so it is the failing operation's own message, such as
// the system's "No such file or directory".
class Failure : public std::exception {
public:
    explicit Failure(QString description) : m_description(std::move(description)) {}
    const QString &description() const noexcept { return m_description; }
    const char *what() const noexcept override { return "lettrova::Failure"; }

private:
    QString m_description;
};

// The description of the calling thread's errno, as the system words it.
QString SystemErrorText(int errnoValue);

} // namespace lettrova
