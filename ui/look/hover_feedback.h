#pragma once

#include <QObject>

#include <functional>

namespace lettrova {

// The pointer feedback over the window: the hand over the push buttons, the arrow over the
// background, the frames and the output folder box; never while the hourglass shows.
class HoverFeedback : public QObject {
    Q_OBJECT
public:
    HoverFeedback(std::function<int()> pointer, std::function<void(int)> setPointer,
                  QObject *parent = nullptr);
    // Installs itself on `window` and on its children named PushButton1..5, PushButton7,
    // Frame1, Frame2 and Text1.
    void install(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<int()> m_pointer;
    std::function<void(int)> m_setPointer;
};

} // namespace lettrova
