/* A sample skin for Lettrova: a Qt style sheet applied to the main window at start-up.
   To use it, copy this file to <program folder>/x/o.cjs (the folder that holds the lettrova
   program, for example /usr/local/lib/lettrova/x/o.cjs) and start Lettrova again. Remove the
   file to return to the plain look. */

QWidget#Form1 {
    background-color: #e9eef5;
}

QGroupBox {
    background-color: #ffffff;
    border: 1px solid #9fb3cc;
    border-radius: 4px;
    margin-top: 14px;
    padding-top: 6px;
}

QGroupBox::title {
    subcontrol-origin: margin;
    left: 8px;
    color: #24496f;
}

QPushButton {
    background-color: #2f6fd0;
    color: #ffffff;
    border: 1px solid #24559f;
    border-radius: 4px;
}

QPushButton:hover {
    background-color: #3c7ee0;
}

QPushButton:pressed {
    background-color: #24559f;
}

QProgressBar {
    border: 1px solid #9fb3cc;
    border-radius: 4px;
    text-align: center;
}

QProgressBar::chunk {
    background-color: #7fb0f0;
}
