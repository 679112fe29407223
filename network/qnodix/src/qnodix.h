/*
 * Declares the window class that adds behaviour to the widgets of its base. The slots are driven
 * by those widgets, by the discovery object's signals and by the response timer, and they share
 * the state of one edit session.
 */
#pragma once

// qnodix's main window: discovery and the device list above, the property
// editor of one device and its apply below.

#include "list_items.h"
#include "qnodix_mainwindow.h"

#include <QTimer>

#include <optional>

class nodix;
class QTreeWidgetItem;

class qnodix : public qnodix_mainwindow {
    Q_OBJECT

public:
    explicit qnodix(QWidget* parent = nullptr);
    ~qnodix() override;

    nodix* discovery() const { return discovery_; }

public slots:
    void discover_clicked();
    void discover_progress(int progress);
    void clearlist_clicked();
    void new_indian(int index);
    void indian_clicked(QTreeWidgetItem* item);
    void property_clicked(QTreeWidgetItem* item);
    void property_doubleclicked(QTreeWidgetItem* item, int column);
    void modify_clicked();
    void property_modified(QTreeWidgetItem* item, int column, const QString& text);
    void restore_clicked();
    void reset_toggled(bool on);
    void apply_clicked();
    void apply_disable_or_enable();
    void reset_current_editsession();
    void config_response_indian(int index, bool accepted);
    void config_response_timeout();

private:
    void makeConnections();
    void showDeviceCount();
    nodixIndian* deviceWithMac(const MacAddress& mac) const;
    void fillEditor(nodixIndian* device);
    void editConfigured(QTreeWidgetItem* item);
    void editorClosed();
    bool askYesNo(const QString& caption, const QString& text);
    std::optional<QByteArray> askPassword();
    bool queueConfiguration();

    // Created as a child of this window, so Qt deletes it with the window.
    nodix* discovery_;
    int deviceCount_ = 0;
    // Borrowed from the device list and null without a session; it must be nulled whenever that
    // list is cleared.
    nodixIndian* sessionDevice_ = nullptr;
    bool modified_ = false;
    // Borrowed from the property tree, valid only until its next clear.
    NodixPropertyItem* extendedRow_ = nullptr;
    // True from sending a request until its answer or the timeout, whichever comes first.
    bool awaitingAnswer_ = false;
    QTimer responseTimer_;
    // The row whose editor is open, otherwise null.
    QTreeWidgetItem* editing_ = nullptr;
};
