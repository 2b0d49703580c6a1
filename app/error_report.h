#pragma once

#include <QString>

#include <exception>
#include <utility>

namespace lettrova {

// Where a failure happened, as the error report names it. The texts end in a space on purpose.
namespace location {
inline const QString kFormLoad = QStringLiteral("in Quorbel2021/08/31.Form1.Form_Load ");
inline const QString kAddFiles = QStringLiteral("in Quorbel2021/08/31.Form1.PushButton1_Click ");
inline const QString kStart = QStringLiteral("in Quorbel2021/08/31.Form1.PushButton2_Click ");
inline const QString kAddAll = QStringLiteral("in Quorbel2021/08/31.Form1.PushButton3_Click ");
inline const QString kClearList = QStringLiteral("in Quorbel2021/08/31.Form1.PushButton4_Click ");
inline const QString kLoadSamples = QStringLiteral("in Quorbel2021/08/31.Form1.PushButton5_Click ");
inline const QString kBrowseOutput =
    QStringLiteral("in Quorbel2021/08/31.Form1.PushButton7_Click ");
inline const QString kFolderScan =
    QStringLiteral("in ZelvanTitle2021/08/31.AddFolder.GetSubDirectories2016 ");
} // namespace location

inline const QString kErrorReportCaption = QStringLiteral("Application Error");

// The address the report asks the user to send a screenshot to (a build setting).
QString SupportAddress();

// The report's message: description, CR LF, location, "at line ", step, CR, CR, request.
QString ErrorReportText(const QString &description, const QString &location, int step);

// The description of whatever a failed step threw.
QString DescribeCurrentException(std::exception_ptr error);

// Receives failed steps. The window shows the "Application Error" box; the command line prints.
class ErrorReporter {
public:
    virtual ~ErrorReporter() = default;
    virtual void reportFailure(const QString &location, const QString &description, int step) = 0;
};

// A procedure with numbered steps. A step that throws is reported with its number and the
// procedure goes on: after a failed action the next step runs, after a failed test the step
// under the test runs as if the test had passed.
class GuardedProcedure {
public:
    GuardedProcedure(ErrorReporter &reporter, QString location)
        : m_reporter(reporter), m_location(std::move(location)) {}

    // Runs an action step. Returns false when it failed (and was reported).
    template <typename Action> bool run(int step, Action &&action) {
        try {
            std::forward<Action>(action)();
            return true;
        } catch (...) {
            report(step, std::current_exception());
            return false;
        }
    }

    // Runs a test step. A test that fails counts as passed.
    template <typename Test> bool test(int step, Test &&predicate) {
        try {
            return static_cast<bool>(std::forward<Test>(predicate)());
        } catch (...) {
            report(step, std::current_exception());
            return true;
        }
    }

private:
    void report(int step, std::exception_ptr error) {
        m_reporter.reportFailure(m_location, DescribeCurrentException(error), step);
    }

    ErrorReporter &m_reporter;
    QString m_location;
};

} // namespace lettrova
