#pragma once

#include "faultor/engine.h"
#include "faultor/user_dialogs.h"
#include "faultor/vylan_binding.h"
#include "stub_vylan.h"
#include "win/messagebox.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <filesystem>
#include <memory>
#include <string>

// Boxes and requesters that a test sees and answers: every box is recorded
// as "caption: text" and answered with its default button unless an answer
// is queued.
class RecordingDialogs : public faultor::UserDialogs {
public:
    QStringList boxes;
    std::deque<int> boxAnswers;
    std::deque<QString> answers;

    int messageBox(const QString& text, const QString& caption, unsigned flags) override;
    QString openFileName(const QString&, const QString&) override { return next().value_or(QString()); }
    QString saveFileName(const QString&, const QString&, const QString&) override { return next().value_or(QString()); }
    std::optional<QString> askText(const QString&, const QString&, const QString&) override { return next(); }

private:
    std::optional<QString> next();
};

// Path of a stand-in VYLAN library of the tests ("full", "no_format", ...).
std::string stubLibrary(const std::string& variant);

// The engine started as the program starts it, in a fresh working folder,
// on a stand-in library whose net 5 is listed and selected.
class EngineOnStub {
public:
    explicit EngineOnStub(const std::string& variant = "full");
    ~EngineOnStub();

    void control(int id, int value);
    void text(int id, const QString& value);
    void press(int id) { engine->ControlDispatch(id); }
    void open() { press(faultor::id::Open); }

    std::filesystem::path folder;
    RecordingDialogs dialogs;
    std::unique_ptr<faultor::VylanBinding> binding;
    std::unique_ptr<faultor::FaultorEngine> engine;
    StubState* stub = nullptr;

private:
    std::filesystem::path previousFolder_;
};
