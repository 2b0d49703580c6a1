#include "ui/app_icon.h"
#include "ui/form1.h"
#include "ui/qt_dialogs.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    app.setWindowIcon(lettrova::ApplicationIcon());
    lettrova::QtDialogs dialogs;
    lettrova::Form1 window(dialogs);
    dialogs.setParentWindow(&window);
    window.show();
    return app.exec();
}
