#pragma once

#include <QByteArray>
#include <QString>

// A program's own settings under the current user's key
// "Software\Orvek\<program>" of the registry layer, as binary values.
QByteArray readProgramSetting(const QString& program, const QString& name);
bool writeProgramSetting(const QString& program, const QString& name, const QByteArray& value);
