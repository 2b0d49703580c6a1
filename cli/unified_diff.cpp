#include "cli/unified_diff.h"

#include <QByteArrayList>

#include <vector>

namespace lettrova::cli {
namespace {

// The lines of the bytes, each with its LF; the last one may have none.
QByteArrayList LinesOf(const QByteArray &bytes) {
    QByteArrayList lines;
    qsizetype from = 0;
    while (from < bytes.size()) {
        const qsizetype end = bytes.indexOf('\n', from);
        const qsizetype next = end < 0 ? bytes.size() : end + 1;
        lines << bytes.mid(from, next - from);
        from = next;
    }
    return lines;
}

enum class Kind { Same, Removed, Added };

struct Edit {
    Kind kind;
    qsizetype line; // in the old text for Same and Removed, in the new one for Added
};

void PutLine(QByteArray &out, char mark, const QByteArray &line) {
    out += mark;
    out += line;
    if (!line.endsWith('\n')) {
        out += "\n\\ No newline at end of file\n";
    }
}

QByteArray Range(qsizetype start, qsizetype count) {
    // An empty range names the line before it.
    const qsizetype first = count == 0 ? start : start + 1;
    return count == 1 ? QByteArray::number(first)
                      : QByteArray::number(first) + ',' + QByteArray::number(count);
}

} // namespace

QByteArray UnifiedDiff(const QByteArray &oldName, const QByteArray &newName,
                       const QByteArray &oldBytes, const QByteArray &newBytes, int context) {
    if (oldBytes == newBytes) {
        return {};
    }
    const QByteArrayList oldLines = LinesOf(oldBytes);
    const QByteArrayList newLines = LinesOf(newBytes);
    // The edit script: paired lines in order, each changed pair as a removal then an addition.
    std::vector<Edit> edits;
    const qsizetype paired = qMin(oldLines.size(), newLines.size());
    for (qsizetype i = 0; i < paired; ++i) {
        if (oldLines[i] == newLines[i]) {
            edits.push_back({Kind::Same, i});
        } else {
            edits.push_back({Kind::Removed, i});
            edits.push_back({Kind::Added, i});
        }
    }
    for (qsizetype i = paired; i < oldLines.size(); ++i) {
        edits.push_back({Kind::Removed, i});
    }
    for (qsizetype i = paired; i < newLines.size(); ++i) {
        edits.push_back({Kind::Added, i});
    }
    // Removals and additions of a run of changed pairs are grouped: all removals first.
    std::vector<Edit> grouped;
    for (size_t i = 0; i < edits.size();) {
        if (edits[i].kind == Kind::Same) {
            grouped.push_back(edits[i++]);
            continue;
        }
        size_t end = i;
        while (end < edits.size() && edits[end].kind != Kind::Same) {
            ++end;
        }
        for (size_t j = i; j < end; ++j) {
            if (edits[j].kind == Kind::Removed) {
                grouped.push_back(edits[j]);
            }
        }
        for (size_t j = i; j < end; ++j) {
            if (edits[j].kind == Kind::Added) {
                grouped.push_back(edits[j]);
            }
        }
        i = end;
    }

    QByteArray out = "--- " + oldName + "\n+++ " + newName + '\n';
    size_t i = 0;
    while (i < grouped.size()) {
        while (i < grouped.size() && grouped[i].kind == Kind::Same) {
            ++i;
        }
        if (i == grouped.size()) {
            break;
        }
        // A hunk: `context` same lines before the first change, and it goes on while the next
        // change is at most 2 * context same lines away.
        size_t start = i;
        for (int k = 0; k < context && start > 0 && grouped[start - 1].kind == Kind::Same; ++k) {
            --start;
        }
        size_t end = i;
        for (;;) {
            while (end < grouped.size() && grouped[end].kind != Kind::Same) {
                ++end;
            }
            size_t same = end;
            while (same < grouped.size() && grouped[same].kind == Kind::Same) {
                ++same;
            }
            if (same < grouped.size() && same - end <= static_cast<size_t>(2 * context)) {
                end = same;
                continue;
            }
            end = qMin(end + static_cast<size_t>(context), same);
            break;
        }
        // Where the hunk starts in each text: count the lines before it.
        qsizetype oldStart = 0;
        qsizetype newStart = 0;
        for (size_t k = 0; k < start; ++k) {
            oldStart += grouped[k].kind != Kind::Added ? 1 : 0;
            newStart += grouped[k].kind != Kind::Removed ? 1 : 0;
        }
        qsizetype oldCount = 0;
        qsizetype newCount = 0;
        QByteArray body;
        for (size_t k = start; k < end; ++k) {
            const Edit &edit = grouped[k];
            if (edit.kind == Kind::Same) {
                PutLine(body, ' ', oldLines[edit.line]);
                ++oldCount;
                ++newCount;
            } else if (edit.kind == Kind::Removed) {
                PutLine(body, '-', oldLines[edit.line]);
                ++oldCount;
            } else {
                PutLine(body, '+', newLines[edit.line]);
                ++newCount;
            }
        }
        out += "@@ -" + Range(oldStart, oldCount) + " +" + Range(newStart, newCount) + " @@\n";
        out += body;
        i = end;
    }
    return out;
}

} // namespace lettrova::cli
