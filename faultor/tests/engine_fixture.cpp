/*
 * Gives tests a started engine on a stub library, with dialogs that record what they show and
 * answer from queues. The constructor moves to a scratch folder, loads the stub, resets its shared
 * state and then runs the start-up steps in order. Control changes store the value first and
 * dispatch second, so the handler sees the new value.
 */
#include "engine_fixture.h"

#include "testsupport/test_folders.h"
#include "win/messagebox.h"

#include <dlfcn.h>

int RecordingDialogs::messageBox(const QString& text, const QString& caption, unsigned flags)
{
    boxes.append(caption + QStringLiteral(": ") + text);
    if (!boxAnswers.empty()) {
        const int answer = boxAnswers.front();
        boxAnswers.pop_front();
        return answer;
    }
    // The low four bits select the buttons; icon and other flags above them are masked off.
    switch (flags & 0xF) {
    case win::MB_YESNO:
    case win::MB_YESNOCANCEL:
        return win::IDYES;
    default:
        return win::IDOK;
    }
}

// An empty queue stands for a cancelled requester: askText passes the missing value on, and the
// file requesters turn it into an empty name.
std::optional<QString> RecordingDialogs::next()
{
    if (answers.empty())
        return std::nullopt;
    QString answer = answers.front();
    answers.pop_front();
    return answer;
}

std::string stubLibrary(const std::string& variant)
{
    return orvek::test::binPath("libfaultor_stub_" + variant + ".so").string();
}

EngineOnStub::EngineOnStub(const std::string& variant)
    : folder(orvek::test::makeScratchFolder("faultor")), previousFolder_(std::filesystem::current_path())
{
    // Done before the engine exists, so that files it opens by relative name belong to this test
    // alone.
    std::filesystem::current_path(folder);
    binding = std::make_unique<faultor::VylanBinding>(dialogs);
    binding->LoadVylanLibrary(faultor::VylanBinding::kAcceptMissingOptional, stubLibrary(variant));
    // The binding holds the library; this finds the same loaded copy.
    void* module = dlopen(stubLibrary(variant).c_str(), RTLD_NOW | RTLD_LOCAL);
    stub = reinterpret_cast<PFN_stubState>(dlsym(module, "stubState"))();
    dlclose(module);
    *stub = StubState{};
    // Set before the nets are enumerated, since that step already reads from the stub.
    stub->frequency = 80000000;
    stub->timestamp = 1000;
    stub->status.units_total = 2;
    stub->status.units_free = 1;
    stub->status.own_unit = 1;

    engine = std::make_unique<faultor::FaultorEngine>(*binding, dialogs);
    engine->LayoutWindow(50, 50, 1000, 0);
    engine->LoadDefaultSettings();
    engine->finishStartUp();
    engine->FillNetList(faultor::EnumerateNets(*binding));
    // Enumeration may close handles too; from here on the count covers just what the test does.
    stub->closes = 0;
}

EngineOnStub::~EngineOnStub()
{
    // The engine goes first, while the scratch folder is still current and the binding it refers
    // to still exists.
    engine.reset();
    std::filesystem::current_path(previousFolder_);
}

void EngineOnStub::control(int id, int value)
{
    engine->setControlValue(id, value);
    engine->ControlDispatch(id);
}

void EngineOnStub::text(int id, const QString& value)
{
    engine->setControlText(id, value);
    engine->ControlDispatch(id);
}
