// SPDX-License-Identifier: GPL-3.0-or-later
// Request code and request text of every button that talks to the module, built from what the
// technician typed or chose. Texts that cannot make a request are refused with a message for the
// technician instead of being sent.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "message.h"
#include "registers.h"

namespace kvt {

// Pending request codes (CmdState).
namespace code {
constexpr std::int32_t Detecting = -1;
constexpr std::int32_t Write = 0;
constexpr std::int32_t InputType = 7;
constexpr std::int32_t HardwareId = 8;
constexpr std::int32_t Offset = 9;
constexpr std::int32_t BaudRate = 10;
constexpr std::int32_t StationAddress = 13;
constexpr std::int32_t DeviceTemp = 18;
constexpr std::int32_t Ch1 = 22, Ch2 = 23, Ch3 = 24, Ch4 = 25;
constexpr std::int32_t AllChannels = 26;
constexpr std::int32_t Ch5 = 27, Ch6 = 28, Ch7 = 29, Ch8 = 30, Ch9 = 31;
constexpr std::int32_t StopBits = 34;
constexpr std::int32_t Parity = 35;
constexpr std::int32_t ErrorOutput = 52;
}  // namespace code

// Where the value of a request comes from.
enum class ValueSource {
    Count,           // a read: the fixed register count
    StationAddress,  // text of the new station address box
    ListIndex,       // the selected index of the button's list
    InputTypeIndex,  // the selected index of the input-type list, sent as the module's code
    Tenths,          // a decimal text sent in tenths
    RestartValue,    // the restart confirmation value
};

struct RequestButton {
    const char* button;     // object name of the button, e.g. "Command41"
    std::int32_t code;      // request code the button sets
    std::uint8_t function;  // 0x03 or 0x06
    std::uint16_t reg;      // register, or the channel group's base register
    bool perChannel;        // the channel index is added to reg
    bool broadcast;         // always sent to station 0
    ValueSource source;
    std::uint16_t count;  // register count of a read
    const char* field;    // caption of the button's group box, named in refusals (marked text)
};

// Every button that sends a request, in the order of the console's table.
const std::vector<RequestButton>& RequestButtons();
const RequestButton* FindButton(const std::string& button);

// What the technician typed or chose at the moment of the click.
struct RequestInputs {
    std::string station;  // text of the station box
    int channel = -1;     // selected channel index, -1 for none
    int listIndex = -1;   // selected index of the button's list
    std::string value;    // text of the button's value box
    std::uint16_t restartValue = kRestartConfirmValue;
};

struct Request {
    std::int32_t code = 0;
    std::string text;  // hex text without CRC
};

// Either a request or the reason (for the technician) that none can be made.
struct RequestResult {
    std::optional<Request> request;
    Message error;
};

// A write to one channel's register is refused ("请先选择通道") while no channel is chosen.
RequestResult MakeRequest(const RequestButton& entry, const RequestInputs& in);

// Parsers of the technician's texts; each gives the value or a message naming the field.
struct IntResult {
    std::optional<std::int32_t> value;
    Message error;
};
// Texts are trimmed of blanks first. Whole numbers are decimal digits with an optional sign.
IntResult ParseStation(const std::string& text);         // whole number in 32-bit range
IntResult ParseStationAddress(const std::string& text);  // whole number 0..65535
// A decimal number ("1.25", "-12.8", "1e1"; never inf, nan or hex) read independently of the
// process locale, times 10 rounded half to even, within -32768..32767. field (a marked text)
// names it in the message, which gives the module's range -12.8~12.7.
IntResult ParseTenths(const std::string& text, const char* field);
// Whether a decimal number text (as ParseTenths reads it) names a whole number of tenths, so
// that ParseTenths rounds nothing away: "1.5", "1.50", "15e-1", "-12.8", but not "0.05" or
// "-12.85". False for a text that is not such a number.
bool WholeTenths(const std::string& text);

}  // namespace kvt
