#pragma once

#include <cstdint>
#include <string>

// The fixed texts of the CANopen decoder.
namespace plugins::canopen {

const char* NmtCommandName(std::uint8_t command);
const char* NodeStateName(std::uint8_t state);
// The emergency error code's text (exact codes, then by high byte).
const char* EmergencyCodeText(std::uint16_t code);
// The set bits of the error register, "Generic, Current"; "error reset" for 0.
std::string ErrorRegisterText(std::uint8_t reg);
const char* SdoAbortText(std::uint32_t code);
// Command names of the signal view: server specifier, client specifier + 10.
const char* SdoCommandName(int specifier);

// An identifier's object: its kind and node.
enum class Object { None, Nmt, Sync, Emcy, Time, Pdo, TxSdo, RxSdo, Heartbeat, SlaveLss, MasterLss };
struct ObjectOf {
    Object object = Object::None;
    int node = 0;
    const char* name = "";  // "TX-PDO1" ... for PDOs, the object column's text otherwise
    bool transmitPdo = false;
};
ObjectOf Classify(std::uint32_t identifier);

}  // namespace plugins::canopen
