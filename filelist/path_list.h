#pragma once

#include <QString>

namespace lettrova {

// The operations that the adders need from the file list. Items count from 1.
class PathList {
public:
    virtual ~PathList() = default;
    // Adds one item at the end: no duplicate check, no validation, no selection, no scrolling.
    virtual void AppendPath(const QString &path) = 0;
    virtual int ItemCount() const = 0;
    virtual QString ItemPath(int index) const = 0;
    // True when some item's text equals `path` exactly (case-sensitive).
    virtual bool IsPathListed(const QString &path) const = 0;
};

} // namespace lettrova
