/*
 * Converts text read from a descriptor that cannot be rewound by first copying all of its bytes
 * into an unnamed spool file, since the encoding is decided only once the whole input has been
 * seen. While copying, it keeps the first two bytes and follows whether the bytes so far are
 * strict UTF-8. The spool is then rewound and converted as UTF-8 or through the active language's
 * code page; UTF-16 is first decoded into a second spool of UTF-8. Output goes straight to the
 * output descriptor, and running out of memory becomes a Failure.
 */
#include "engine/stream_conversion.h"

#include "app/failure.h"
#include "engine/byte_source.h"
#include "engine/code_page_conversion.h"
#include "engine/content_conversion.h"
#include "engine/descriptor_io.h"
#include "engine/locale_defaults.h"
#include "engine/platform_files.h"
#include "engine/text_encoding.h"
#include "engine/utf16_output.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <stdexcept>
#include <unistd.h>

namespace lettrova {
namespace {

// errno is read when the exception is built, so this must follow the failing call directly.
[[noreturn]] void FailWithErrno() {
    throw Failure(SystemErrorText(errno));
}

// An unnamed file in the temporary folder that is gone once closed.
class SpoolFile : public ByteSource {
public:
    SpoolFile() {
        const QByteArray folder = QFile::encodeName(QDir::tempPath());
        m_fd = platform::OpenUnnamedFile(folder, O_RDWR, 0600);
        if (m_fd < 0) {
            QByteArray name = folder + "/lettrova-stream-XXXXXX";
            // mkostemp fills in the six X characters inside `name` itself, which is why it is a
            // writable copy.
            m_fd = mkostemp(name.data(), O_CLOEXEC);
            if (m_fd < 0) {
                FailWithErrno();
            }
            // With the name gone at once, the descriptor is the only way to the file, which then
            // disappears on close as an unnamed one does.
            unlink(name.constData());
        }
    }
    ~SpoolFile() override { close(m_fd); }
    SpoolFile(const SpoolFile &) = delete;
    SpoolFile &operator=(const SpoolFile &) = delete;

    void append(const char *data, qsizetype size) {
        WriteAll(m_fd, data, size);
        // m_size counts appended bytes, so size() never asks the file.
        m_size += size;
    }
    qint64 size() const override { return m_size; }
    qsizetype read(char *data, qsizetype size) override { return ReadFull(m_fd, data, size); }
    void seek(qint64 position) override {
        if (lseek(m_fd, position, SEEK_SET) < 0) {
            FailWithErrno();
        }
    }

private:
    int m_fd = -1;
    qint64 m_size = 0;
};

// Follows whether bytes handed over in pieces are strict UTF-8 as a whole.
class Utf8Follower {
public:
    // A character cut at the end of the last piece is completed byte by byte first. Example: a
    // piece ending in two bytes of a three-byte character gives Cut with validSize = size - 2, so
    // both are held; the next piece's first byte makes the check Valid, clearing the held bytes,
    // and the rest is checked as one run.
    void feed(const char *data, qsizetype size) {
        while (m_valid && size > 0 && m_heldSize > 0) {
            m_held[m_heldSize++] = *data++;
            --size;
            const Utf8Check check = CheckUtf8(m_held, m_heldSize);
            if (check.status == Utf8Check::Invalid) {
                m_valid = false;
            } else if (check.status == Utf8Check::Valid) {
                m_heldSize = 0;
            }
        }
        // Once invalid, the follower stays invalid and checks nothing more.
        if (!m_valid || size == 0) {
            return;
        }
        const Utf8Check check = CheckUtf8(data, size);
        if (check.status == Utf8Check::Invalid) {
            m_valid = false;
        } else if (check.status == Utf8Check::Cut) {
            m_heldSize = static_cast<int>(size - check.validSize);
            std::memcpy(m_held, data + check.validSize, static_cast<size_t>(m_heldSize));
        }
    }
    // Input that ends inside a character is not valid UTF-8.
    bool valid() const { return m_valid && m_heldSize == 0; }

private:
    bool m_valid = true;
    char m_held[4] = {};
    int m_heldSize = 0;
};

// Converts a spooled text whose encoding is known, piece by piece.
void ConvertSpooled(SpoolFile &spool, CaseMode mode, bool utf8, const ByteSink &sink) {
    spool.seek(0);
    if (utf8) {
        // The callback, given a position, throws: a spool already found valid UTF-8 is not to be
        // rewound.
        ConvertWhileReading(spool, mode, sink, [](qint64) {
            throw std::logic_error("a valid UTF-8 stream was rewound");
        });
        return;
    }
    LegacyConverter legacy(*ActiveTextLanguage().codePage, mode, mode != CaseMode::Lower, sink);
    ForEachPiece(spool, kReadPiece,
                 [&](char *data, qsizetype size) { legacy.convert(data, size); });
    legacy.finish();
}

} // namespace

void ConvertStream(CaseMode mode, int inputFd, int outputFd, const TextOptions &options) {
    const ByteSink toOutput = [&](const char *data, qsizetype size) {
        WriteAll(outputFd, data, size);
    };
    try {
        SpoolFile spool;
        Utf8Follower utf8;
        // The first two input bytes, kept for the UTF-16 test; reads can be short, so they may
        // arrive in separate pieces.
        char first[2] = {};
        {
            const auto piece = std::make_unique_for_overwrite<char[]>(kReadPiece);
            for (;;) {
                const qsizetype got = ReadFull(inputFd, piece.get(), kReadPiece);
                if (got == 0) {
                    break;
                }
                // Runs only while the spool holds fewer than two bytes, with spool.size() still as
                // it was before this piece: a first read of one byte fills first[0], and the next
                // read's first byte fills first[1].
                for (qsizetype i = 0; i < got && spool.size() + i < 2; ++i) {
                    first[spool.size() + i] = piece[i];
                }
                utf8.feed(piece.get(), got);
                spool.append(piece.get(), got);
            }
        }
        // Reading starts from the spool's current position, which appending left at the end.
        spool.seek(0);
        if (spool.size() == 0 || StartsUtf16(first, qMin<qint64>(spool.size(), 2))) {
            // No bytes: the text "empty file". UTF-16 becomes UTF-8 in a second spool, which is
            // then valid UTF-8 to convert piece by piece.
            const FileContent head =
                ContentOfFileBytes(QByteArray(first, qMin<qint64>(spool.size(), 2)));
            if (spool.size() == 0) {
                // Empty input goes through the same content conversion as an empty file.
                FileContent content = ContentOfFileBytes(QByteArray());
                ConvertContent(content, mode, toOutput);
            } else {
                SpoolFile decoded;
                QByteArray text;
                // The decoder writes into `text`; after each piece its output is appended to the
                // second spool and `text` emptied, so at most one piece's worth sits in memory,
                // and finish() gives up whatever the decoder still holds.
                auto decodeAll = [&](auto &&decoder) {
                    ForEachPiece(spool, kReadPiece, [&](const char *data, qsizetype size) {
                        decoder.feed(data, size);
                        decoded.append(text.constData(), text.size());
                        text.clear();
                    });
                    decoder.finish();
                    decoded.append(text.constData(), text.size());
                };
                if (head.utf16 == Utf16Order::BigEndian) {
                    decodeAll(Utf16BeDecoder(text));
                } else {
                    decodeAll(Utf16LeDecoder(text));
                }
                decoded.seek(0);
                // keepFormat encodes the result back to UTF-16 in the input's byte order.
                if (options.keepFormat) {
                    Utf16Encoder encoder(head.utf16, toOutput);
                    ConvertSpooled(decoded, mode, true, encoder.input());
                } else {
                    ConvertSpooled(decoded, mode, true, toOutput);
                }
            }
        } else {
            // Input that was not wholly valid UTF-8 is read in the active language's code page.
            ConvertSpooled(spool, mode, utf8.valid(), toOutput);
        }
    } catch (const std::bad_alloc &) {
        throw Failure(SystemErrorText(ENOMEM));
    }
    if (!options.keepFormat) {
        // Without keepFormat, the output ends with CR LF after the converted text.
        WriteAll(outputFd, "\r\n", 2);
    }
}

} // namespace lettrova
