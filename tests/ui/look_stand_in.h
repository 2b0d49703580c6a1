#pragma once

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

// A window with the main window's control names and places (in pixels), for the look tests.
inline QWidget *MakeLookStandIn() {
    auto *window = new QWidget;
    window->setObjectName(QStringLiteral("Form1"));
    window->resize(536, 434);
    auto place = [](QWidget *widget, const char *name, int x, int y, int w, int h) {
        widget->setObjectName(QLatin1String(name));
        widget->setGeometry(x, y, w, h);
    };
    place(new QPushButton(QStringLiteral("Add File(s)"), window), "PushButton1", 8, 183, 256, 27);
    place(new QPushButton(QStringLiteral("Add All"), window), "PushButton3", 272, 183, 256, 27);
    place(new QPushButton(QStringLiteral("Clear List"), window), "PushButton4", 8, 217, 256, 27);
    place(new QPushButton(QStringLiteral("Samples"), window), "PushButton5", 272, 217, 256, 27);
    auto *frame1 = new QGroupBox(QStringLiteral("Case Options"), window);
    place(frame1, "Frame1", 8, 247, 520, 53);
    place(new QComboBox(frame1), "Combo1", 16, 20, 488, 23);
    auto *frame2 = new QGroupBox(QStringLiteral("Save Results To This Folder"), window);
    place(frame2, "Frame2", 8, 304, 520, 53);
    place(new QLineEdit(frame2), "Text1", 16, 20, 444, 23);
    place(new QPushButton(QStringLiteral("..."), frame2), "PushButton7", 464, 20, 40, 23);
    place(new QPushButton(QStringLiteral("Start"), window), "PushButton2", 8, 365, 520, 27);
    place(new QProgressBar(window), "ProgressBar1", 8, 399, 520, 27);
    return window;
}
