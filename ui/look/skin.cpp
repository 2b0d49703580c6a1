#include "ui/look/skin.h"

#include "app/failure.h"
#include "app/program_folder.h"

#include <QFile>
#include <QFileInfo>
#include <QPalette>
#include <QString>
#include <QWidget>

namespace lettrova {
namespace {

// A style sheet is a few kilobytes; a bigger file is a mistake, not a skin.
constexpr qint64 kMaxSkinSize = 1024 * 1024;

void SetBackground(QWidget *widget, const QColor &colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// The plain look: the window in the button colour, the two frames white.
void ApplyPlainColours(QWidget *window) {
    SetBackground(window, window->palette().color(QPalette::Button));
    for (const char *name : {"Frame1", "Frame2"}) {
        if (auto *frame = window->findChild<QWidget *>(QLatin1String(name))) {
            SetBackground(frame, Qt::white);
        }
    }
}

} // namespace

void ApplySkin(QWidget *window) {
    ApplySkin(window, ProgramFolder());
}

void ApplySkin(QWidget *window, const QString &programFolder) {
    ApplyPlainColours(window);
    // Only a regular file (or a link to one) is a skin: a folder, FIFO or device by that name
    // counts as missing, and nothing that could block is opened.
    const QString path = programFolder + QStringLiteral("/x/o.cjs");
    const QFileInfo info(path);
    if (!info.isFile()) {
        return;
    }
    if (info.size() > kMaxSkinSize) {
        throw Failure(QStringLiteral("The skin file %1 is larger than 1 MiB.").arg(path));
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw Failure(file.errorString());
    }
    const QByteArray sheet = file.read(kMaxSkinSize);
    if (file.error() != QFileDevice::NoError) {
        throw Failure(file.errorString());
    }
    window->setStyleSheet(QString::fromUtf8(sheet));
}

} // namespace lettrova
