#include "app/failure.h"

#include <cstring>

namespace lettrova {

QString SystemErrorText(int errnoValue) {
    return QString::fromLocal8Bit(std::strerror(errnoValue));
}

} // namespace lettrova
