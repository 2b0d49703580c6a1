#include "app/pending_events.h"

#include <QCoreApplication>

namespace lettrova {
namespace {
bool g_endRequested = false; // the window's thread is the only one that touches it
}

bool LetPendingEventsRun() {
    if (!g_endRequested) {
        QCoreApplication::processEvents();
    }
    return !g_endRequested;
}

void RequestProgramEnd() {
    g_endRequested = true;
}
bool ProgramEndRequested() {
    return g_endRequested;
}
void ResetProgramEndRequest() {
    g_endRequested = false;
}

} // namespace lettrova
