#pragma once

#include <QProgressBar>

namespace lettrova {

// `ProgressBar1`: a progress bar whose caption is shown exactly as set. QProgressBar expands
// "%p", "%v" and "%m" in its format, so a file named "50%p.txt" would show as "500.txt"; this
// bar hands its own text to the style instead.
class LiteralProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit LiteralProgressBar(QWidget *parent = nullptr);

    QString text() const override { return m_text; }
    void setLiteralText(const QString &text);

    // The share done as the run sets it (33.33… for the first of three files).
    double percent() const { return m_percent; }
    void setPercent(double percent);

private:
    QString m_text;
    double m_percent = 0.0;
};

} // namespace lettrova
