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

void SetRole(QPalette &palette, QPalette::ColorRole role, const QPalette &from) {
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setBrush(group, role, from.brush(group, role));
    }
}

// A white frame keeps a dark caption whatever the colour scheme: under a dark one the caption
// (drawn in the text colour) would otherwise be light on white. The controls inside keep the
// scheme's own text colours, since they draw on their own backgrounds.
void SetWhiteFrame(QWidget *frame) {
    const QPalette scheme = frame->palette();
    QPalette palette = scheme;
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, Qt::darkGray);
    palette.setColor(QPalette::Disabled, QPalette::Text, Qt::darkGray);
    frame->setPalette(palette);
    frame->setAutoFillBackground(true);
    for (QWidget *control : frame->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        QPalette own = control->palette();
        SetRole(own, QPalette::Window, scheme);
        SetRole(own, QPalette::WindowText, scheme);
        SetRole(own, QPalette::Text, scheme);
        control->setPalette(own);
    }
}

// The plain look: the window in the button colour, the two frames white.
void ApplyPlainColours(QWidget *window) {
    SetBackground(window, window->palette().color(QPalette::Button));
    for (const char *name : {"Frame1", "Frame2"}) {
        if (auto *frame = window->findChild<QWidget *>(QLatin1String(name))) {
            SetWhiteFrame(frame);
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
