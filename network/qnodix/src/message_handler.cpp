/*
 * Handles Qt's log messages: converts the text to the local 8-bit encoding and prints it with a
 * prefix chosen by type.
 */
#include "message_handler.h"

#include <QString>

#include <cstdio>

void qnodixMsgHandler(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Kept in a variable because constData() points into it until fprintf is done.
    const QByteArray text = message.toLocal8Bit();
    if (type == QtWarningMsg)
        std::fprintf(stderr, "WARN: %s\n", text.constData());
    else if (type == QtCriticalMsg)
        std::fprintf(stderr, "ERR: %s\n", text.constData());
}
