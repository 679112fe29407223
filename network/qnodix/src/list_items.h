#pragma once

// The rows of the device list and of the property editor.

#include "device_texts.h"
#include "property_table.h"

#include <QTreeWidgetItem>

// A discovered device in the device list.
class nodixIndian : public QTreeWidgetItem {
public:
    nodixIndian(int index, const MacAddress& mac) : index_(index), mac_(mac) { }

    int index() const { return index_; }
    const MacAddress& mac() const { return mac_; }
    // Set when the device was told to restart, until it answers again.
    bool resetMark() const { return resetMark_; }
    void setResetMark(bool mark) { resetMark_ = mark; }

private:
    int index_;
    MacAddress mac_;
    bool resetMark_ = false;
};

// One row of the property editor. It keeps what the option was; the texts
// of its columns are the item's own. Read-only rows show their values gray,
// rows with a configured value show them red.
class NodixPropertyItem : public QTreeWidgetItem {
public:
    enum Column { Name = 0, Current = 1, Configured = 2, Restore = 3 };

    explicit NodixPropertyItem(const PropertyRow& row);

    // The row as plain data, its children included.
    PropertyRow row() const;
    bool readOnly() const { return readOnly_; }
    bool extendedGroup() const { return extendedGroup_; }
    bool modified() const { return !text(Configured).isEmpty(); }

    QVariant data(int column, int role) const override;

private:
    int valueType_;
    int length_;
    bool readOnly_;
    int id_;
    int subid_;
    bool extendedGroup_;
};
