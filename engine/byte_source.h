#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <cstddef>
#include <cstring>
#include <memory>

namespace lettrova {

class MappedFile;

// Where a conversion that reads as it goes takes its bytes from: a file, or memory in tests.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual qint64 size() const = 0; // as it was when opened
    // Reads up to `size` bytes from the current position; fewer only at the end.
    virtual qsizetype read(char *data, qsizetype size) = 0;
    virtual void seek(qint64 position) = 0;
    // The bytes mapped into memory, to be read in place, or null where they must be read.
    virtual MappedFile *mapping() { return nullptr; }
};

// Bytes in memory, read as a file gives them.
class MemorySource : public ByteSource {
public:
    explicit MemorySource(const QByteArray &bytes) : m_bytes(bytes) {}
    qint64 size() const override { return m_bytes.size(); }
    qsizetype read(char *data, qsizetype size) override {
        const qsizetype count = qMin(size, m_bytes.size() - m_position);
        std::memcpy(data, m_bytes.constData() + m_position, static_cast<std::size_t>(count));
        m_position += count;
        return count;
    }
    void seek(qint64 position) override { m_position = position; }

private:
    const QByteArray &m_bytes;
    qsizetype m_position = 0;
};

// Reads `source` (anything whose read(data, size) gives fewer bytes only at its end) from where
// it stands to its end, `pieceSize` bytes at a time, and hands each piece to `use(data, size)`,
// which may change the piece in place.
template <typename Source, typename Use>
void ForEachPiece(Source &source, qsizetype pieceSize, Use &&use) {
    const auto piece = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(pieceSize));
    for (qsizetype got; (got = source.read(piece.get(), pieceSize)) > 0;) {
        use(piece.get(), got);
    }
}

} // namespace lettrova
