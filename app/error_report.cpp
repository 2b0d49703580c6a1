#include "app/error_report.h"

#include "app/build_config.h"
#include "app/failure.h"

#include <new>

namespace lettrova {

QString SupportAddress() {
    return QString::fromUtf8(build::kSupportAddress);
}

QString ErrorReportText(const QString &description, const QString &location, int step) {
    return description + QStringLiteral("\r\n") + location + QStringLiteral("at line ") +
           QString::number(step) + QStringLiteral("\r\r") +
           QStringLiteral("Please email screenshot of this message to ") + SupportAddress();
}

QString DescribeCurrentException(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const Failure &failure) {
        return failure.description();
    } catch (const std::bad_alloc &) {
        return QStringLiteral("Out of memory");
    } catch (const std::exception &other) {
        return QString::fromLocal8Bit(other.what());
    } catch (...) {
        return QStringLiteral("Unknown failure");
    }
}

} // namespace lettrova
