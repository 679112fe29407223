#pragma once

// Texts of the property editor: option names and value texts.

#include <QByteArray>
#include <QString>

// The name of an option id; bit 7 (a configured value) puts "Configured "
// in front.
QString optionName(int id);

// The text of a value as the library hands it out: a terminated text, four
// address bytes, a 32-bit number in host order or six MAC bytes.
QString valueText(int valueType, const QByteArray& value);
