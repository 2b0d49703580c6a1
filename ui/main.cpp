#include "ui/app_icon.h"
#include "ui/form1.h"
#include "ui/qt_dialogs.h"

#include <QApplication>

#include <csignal>

int main(int argc, char *argv[]) {
    // A file-size limit fails the one write that passes it ("File too large"), not the run.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
    app.setWindowIcon(lettrova::ApplicationIcon());
    lettrova::QtDialogs dialogs;
    lettrova::Form1 window(dialogs);
    dialogs.setParentWindow(&window);
    window.show();
    return app.exec();
}
