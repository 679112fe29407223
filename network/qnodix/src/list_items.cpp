/*
 * Turns property rows into tree items and back: the constructor copies a PropertyRow and its
 * children into an item, row() rebuilds the plain data with the edits made since, and data()
 * colours the columns by state.
 */
#include "list_items.h"

#include <QBrush>

NodixPropertyItem::NodixPropertyItem(const PropertyRow& row)
    : valueType_(row.valueType), length_(row.length), readOnly_(row.readOnly), id_(row.id), subid_(row.subid),
      extendedGroup_(row.extendedGroup)
{
    setText(Name, row.name);
    setText(Current, row.current);
    setText(Configured, row.configured);
    setText(Restore, row.restore);
    if (!readOnly_ && !extendedGroup_)
        setFlags(flags() | Qt::ItemIsEditable);
    // The new item takes ownership of its children. They are built by this same constructor, which
    // is what makes the downcast in row() valid.
    for (const PropertyRow& child : row.children)
        addChild(new NodixPropertyItem(child));
}

PropertyRow NodixPropertyItem::row() const
{
    PropertyRow row;
    row.name = text(Name);
    row.current = text(Current);
    row.configured = text(Configured);
    row.restore = text(Restore);
    row.valueType = valueType_;
    row.length = length_;
    row.readOnly = readOnly_;
    row.id = id_;
    row.subid = subid_;
    row.extendedGroup = extendedGroup_;
    for (int i = 0; i < childCount(); ++i)
        row.children.push_back(static_cast<const NodixPropertyItem*>(child(i))->row());
    return row;
}

QVariant NodixPropertyItem::data(int column, int role) const
{
    // text() itself reads through data() with the display role, so calling modified() only for the
    // foreground role keeps this from recursing without end.
    if (role == Qt::ForegroundRole && !extendedGroup_) {
        // Red is tested before gray: a read-only row with a configured value shows Current and
        // Configured red and only Restore gray.
        if (modified() && (column == Current || column == Configured))
            return QBrush(Qt::red);
        if (readOnly_ && column >= Current)
            return QBrush(Qt::gray);
    }
    return QTreeWidgetItem::data(column, role);
}
