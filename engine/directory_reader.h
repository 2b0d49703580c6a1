#pragma once

#include <QByteArray>

#include <cerrno>
#include <dirent.h>

namespace lettrova::native {

// One open directory listing, closed when the reader goes. The scan keeps at most one open at a
// time, so deep trees work under a low open-file limit.
class DirectoryReader {
public:
    explicit DirectoryReader(const QByteArray &path) : m_dir(::opendir(path.constData())) {}
    ~DirectoryReader() {
        if (m_dir != nullptr) {
            ::closedir(m_dir);
        }
    }
    DirectoryReader(const DirectoryReader &) = delete;
    DirectoryReader &operator=(const DirectoryReader &) = delete;

    bool isOpen() const { return m_dir != nullptr; }
    int descriptor() const { return ::dirfd(m_dir); }

    // The next entry, or null at the end or on a failure; `error` then holds errno (0 at the end).
    const dirent *next(int &error) {
        errno = 0;
        const dirent *entry = ::readdir(m_dir);
        error = entry == nullptr ? errno : 0;
        return entry;
    }

private:
    DIR *m_dir;
};

} // namespace lettrova::native
