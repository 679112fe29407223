// qnodix: finds the maker's network devices and configures them.

#include "message_handler.h"
#include "qnodix.h"

#include <QApplication>

int main(int argc, char** argv)
{
    qInstallMessageHandler(qnodixMsgHandler);
    QApplication application(argc, argv);
    qnodix window;
    window.show();
    return application.exec();
}
