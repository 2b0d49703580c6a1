#include "ui/literal_progress_bar.h"

#include <QtMath>

namespace lettrova {

LiteralProgressBar::LiteralProgressBar(QWidget *parent) : QProgressBar(parent) {
    setRange(0, 100);
    setValue(0);
    setTextVisible(true);
    setAlignment(Qt::AlignCenter);
}

void LiteralProgressBar::setLiteralText(const QString &text) {
    if (text == m_text) {
        return;
    }
    m_text = text;
    update();
}

void LiteralProgressBar::setPercent(double percent) {
    m_percent = percent;
    setValue(qBound(0, qRound(percent), 100));
}

} // namespace lettrova
