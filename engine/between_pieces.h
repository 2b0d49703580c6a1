#pragma once

#include <QtGlobal>

#include <functional>

namespace lettrova {

// What the converting thread may do between the pieces of a file it streams into a temporary
// output (the window lets pending events run there). Nothing is written in place while it runs,
// so whatever it does, the output is still committed or abandoned whole.
using BetweenPiecesHook = std::function<void(qint64 bytesWritten)>;

// Sets the hook for the current thread while the scope lives; nested scopes restore the outer
// hook when they end.
class BetweenPiecesScope {
public:
    explicit BetweenPiecesScope(BetweenPiecesHook hook);
    ~BetweenPiecesScope();
    BetweenPiecesScope(const BetweenPiecesScope &) = delete;
    BetweenPiecesScope &operator=(const BetweenPiecesScope &) = delete;

private:
    BetweenPiecesHook m_hook;
    const BetweenPiecesHook *m_outer;
};

// Called by the engine after it handed `bytesWritten` more bytes of a streamed output on.
void BetweenPieces(qint64 bytesWritten);

} // namespace lettrova
