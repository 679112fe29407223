#pragma once

#include <QtGlobal>

// Warnings go to standard error as "WARN: ...", critical messages as
// "ERR: ..."; debug, information and fatal messages are not written.
void qnodixMsgHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);
