/*
 * Fills the place of the send list with a label and remembers the name and folder of a file it
 * does not open.
 */
#include "send_list_stand_in.h"

#include <QLabel>
#include <QVBoxLayout>

#include <filesystem>

QWidget* SendListStandIn::CreateToolbar(QWidget* parent)
{
    auto* form = new QWidget(parent);
    form->setObjectName("sendList");
    auto* layout = new QVBoxLayout(form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("Send list"), form));
    layout->addStretch();
    return form;
}

void SendListStandIn::SetFile(const std::string& name, const std::string& folder)
{
    name_ = name;
    folder_ = folder;
}

bool SendListStandIn::QuerySaveModified(std::string& path)
{
    // The list is never modified and holds no entries.
    path.clear();
    return true;
}

void SendListStandIn::LoadFromCommandLine(const std::string& path)
{
    // Splits the text without reading the disk: "/data/lists/a.txt" gives the name "a.txt" and the
    // folder "/data/lists".
    const std::filesystem::path file(path);
    SetFile(file.filename().string(), file.parent_path().string());
}
