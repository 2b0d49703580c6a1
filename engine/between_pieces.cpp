#include "engine/between_pieces.h"

namespace lettrova {
namespace {
thread_local const BetweenPiecesHook *t_hook = nullptr;
}

BetweenPiecesScope::BetweenPiecesScope(BetweenPiecesHook hook)
    : m_hook(std::move(hook)), m_outer(t_hook) {
    t_hook = &m_hook;
}

BetweenPiecesScope::~BetweenPiecesScope() {
    t_hook = m_outer;
}

void BetweenPieces(qint64 bytesWritten) {
    if (t_hook != nullptr && *t_hook) {
        (*t_hook)(bytesWritten);
    }
}

} // namespace lettrova
