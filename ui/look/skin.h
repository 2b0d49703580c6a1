#pragma once

class QString;
class QWidget;

namespace lettrova {

// Gives the main window its plain colours and, when a skin file "x/o.cjs" lies beside the
// program, applies it as a style sheet. A missing skin file is no failure.
void ApplySkin(QWidget *window);
// The same with the program folder given (tests use a folder of their own).
void ApplySkin(QWidget *window, const QString &programFolder);

} // namespace lettrova
