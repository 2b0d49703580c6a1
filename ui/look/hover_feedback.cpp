#include "ui/look/hover_feedback.h"

#include "app/pointer.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QWidget>

namespace lettrova {
namespace {

const char *const kHandControls[] = {"PushButton1", "PushButton2", "PushButton3",
                                     "PushButton4", "PushButton5", "PushButton7"};
const char *const kArrowControls[] = {"Frame1", "Frame2", "Text1"};
// Marks a watched widget with the pointer it asks for.
const char *const kHoverPointer = "lettrovaHoverPointer";

QPointF LocalPosition(QEvent *event) {
    if (event->type() == QEvent::Enter) {
        return static_cast<QEnterEvent *>(event)->position();
    }
    return static_cast<QMouseEvent *>(event)->position();
}

} // namespace

HoverFeedback::HoverFeedback(std::function<int()> pointer, std::function<void(int)> setPointer,
                             QObject *parent)
    : QObject(parent), m_pointer(std::move(pointer)), m_setPointer(std::move(setPointer)) {}

void HoverFeedback::install(QWidget *window) {
    auto watch = [this](QWidget *widget, int pointer) {
        widget->setProperty(kHoverPointer, pointer);
        widget->setMouseTracking(true); // moves without a pressed button arrive only then
        widget->installEventFilter(this);
    };
    watch(window, kDefaultPointer);
    for (const char *name : kHandControls) {
        if (auto *widget = window->findChild<QWidget *>(QLatin1String(name))) {
            watch(widget, kCustomPointer);
        }
    }
    for (const char *name : kArrowControls) {
        if (auto *widget = window->findChild<QWidget *>(QLatin1String(name))) {
            watch(widget, kDefaultPointer);
        }
    }
}

bool HoverFeedback::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::MouseMove && event->type() != QEvent::Enter) {
        return false;
    }
    auto *widget = qobject_cast<QWidget *>(watched);
    const QVariant pointer = watched->property(kHoverPointer);
    if (!widget || !pointer.isValid()) {
        return false;
    }
    // Only the widget's own area counts. A move that a button ignores travels on to the window,
    // and entering Combo1 also enters Frame1 around it: neither may reset the pointer there.
    if (widget->childAt(LocalPosition(event).toPoint()) != nullptr) {
        return false;
    }
    if (m_pointer() != kHourglassPointer) {
        m_setPointer(pointer.toInt());
    }
    return false;
}

} // namespace lettrova
