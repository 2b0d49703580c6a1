#include "ui/look/cursor_files.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QtEndian>

#include <optional>

namespace lettrova {
namespace {

// A pointer image is a few kilobytes; anything far larger is not one of ours.
constexpr qint64 kMaxFileSize = 1024 * 1024;
constexpr int kDirectorySize = 6;
constexpr int kEntrySize = 16;
constexpr int kTypeIcon = 1;
constexpr int kTypeCursor = 2;
constexpr int kBitmapHeaderSize = 40;

quint16 U16(const QByteArray &bytes, qsizetype at) {
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}
quint32 U32(const QByteArray &bytes, qsizetype at) {
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}
qint32 I32(const QByteArray &bytes, qsizetype at) {
    return qFromLittleEndian<qint32>(bytes.constData() + at);
}

// A 32-bit uncompressed bitmap as icon files keep it: the height counts the colour rows and the
// AND mask together; rows run bottom-up in BGRA. Without any alpha the AND mask gives the
// transparency.
QImage ReadBitmap(const QByteArray &dib) {
    if (dib.size() < kBitmapHeaderSize) {
        return {};
    }
    const quint32 headerSize = U32(dib, 0);
    const qint32 width = I32(dib, 4);
    const qint32 doubleHeight = I32(dib, 8);
    const quint16 bitCount = U16(dib, 14);
    const quint32 compression = U32(dib, 16);
    if (headerSize < kBitmapHeaderSize || headerSize > quint32(dib.size()) || bitCount != 32 ||
        compression != 0 || width < 1 || width > 256 || doubleHeight < 2 || doubleHeight > 512) {
        return {};
    }
    const int height = doubleHeight / 2;
    const qint64 colourBytes = qint64(width) * height * 4;
    const qint64 maskRowBytes = (width + 31) / 32 * 4;
    if (headerSize + colourBytes > dib.size()) {
        return {};
    }
    const bool hasMask = headerSize + colourBytes + maskRowBytes * height <= dib.size();
    QImage image(width, height, QImage::Format_ARGB32);
    bool anyAlpha = false;
    for (int row = 0; row < height; ++row) {
        const char *source = dib.constData() + headerSize + qint64(height - 1 - row) * width * 4;
        auto *target = reinterpret_cast<QRgb *>(image.scanLine(row));
        for (int x = 0; x < width; ++x) {
            const auto *p = reinterpret_cast<const uchar *>(source + x * 4);
            target[x] = qRgba(p[2], p[1], p[0], p[3]);
            anyAlpha = anyAlpha || p[3] != 0;
        }
    }
    if (!anyAlpha && hasMask) {
        const qint64 maskStart = headerSize + colourBytes;
        for (int row = 0; row < height; ++row) {
            const auto *mask = reinterpret_cast<const uchar *>(
                dib.constData() + maskStart + qint64(height - 1 - row) * maskRowBytes);
            auto *target = reinterpret_cast<QRgb *>(image.scanLine(row));
            for (int x = 0; x < width; ++x) {
                const bool transparent = mask[x / 8] & (0x80 >> (x % 8));
                target[x] = transparent ? qRgba(0, 0, 0, 0) : (target[x] | 0xFF000000u);
            }
        }
    }
    return image;
}

struct PointerImage {
    QImage image;
    QPoint hotSpot;
};

// The first image of an icon or cursor file, PNG or 32-bit bitmap.
std::optional<PointerImage> ParseIconFile(const QByteArray &file) {
    if (file.size() < kDirectorySize + kEntrySize || U16(file, 0) != 0) {
        return std::nullopt;
    }
    const quint16 type = U16(file, 2);
    if ((type != kTypeIcon && type != kTypeCursor) || U16(file, 4) == 0) {
        return std::nullopt;
    }
    const qint64 imageSize = U32(file, kDirectorySize + 8);
    const qint64 imageOffset = U32(file, kDirectorySize + 12);
    if (imageOffset < kDirectorySize + kEntrySize || imageOffset + imageSize > file.size()) {
        return std::nullopt;
    }
    const QByteArray data = file.mid(imageOffset, imageSize);
    QImage image =
        data.startsWith("\x89PNG\r\n\x1a\n") ? QImage::fromData(data, "PNG") : ReadBitmap(data);
    if (image.isNull()) {
        return std::nullopt;
    }
    // A cursor's entry keeps the hot spot where an icon's keeps planes and bit count; an icon
    // used as a pointer points with its centre.
    QPoint hotSpot(image.width() / 2, image.height() / 2);
    if (type == kTypeCursor) {
        hotSpot = QPoint(qMin<int>(U16(file, kDirectorySize + 4), image.width() - 1),
                         qMin<int>(U16(file, kDirectorySize + 6), image.height() - 1));
    }
    return PointerImage{std::move(image), hotSpot};
}

} // namespace

QCursor LoadCursorFile(const QString &path, Qt::CursorShape fallback) {
    // Only a regular file is opened: a FIFO or device there must not block the start-up.
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > kMaxFileSize) {
        return QCursor(fallback);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QCursor(fallback);
    }
    const std::optional<PointerImage> pointer = ParseIconFile(file.read(kMaxFileSize));
    if (!pointer) {
        return QCursor(fallback);
    }
    return QCursor(QPixmap::fromImage(pointer->image), pointer->hotSpot.x(), pointer->hotSpot.y());
}

} // namespace lettrova
