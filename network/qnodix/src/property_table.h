#pragma once

// The property editor's rows as plain data: what a device's options fill
// in, what the user edits, what an apply sends.

#include "device_texts.h"

#include <QString>

#include <vector>

struct PropertyRow {
    QString name;  // "Property"
    QString current;  // "Current Value"
    QString configured;  // "Configured Value", the one the user edits
    QString restore;  // "(used for restore)", the current value as read
    int valueType = 0;  // bits 0-6 of the option's type byte
    int length = 0;
    bool readOnly = false;
    int id = 0;
    int subid = 0;
    bool extendedGroup = false;  // the "Extended Properties" row
    std::vector<PropertyRow> children;  // extended properties, under that row
};

using PropertyTable = std::vector<PropertyRow>;

extern const QString kExtendedPropertiesName;

// Fills the rows of the library's client: the MAC first, then every
// current value, then the configured values (option ids with bit 7) into
// "Configured Value" of the rows they belong to.
PropertyTable readProperties(int client, const MacAddress& mac);
