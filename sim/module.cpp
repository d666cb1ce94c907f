/*
 * Simulates the register side of one module: a request frame goes in, a finished reply with its
 * CRC comes out. Handle checks the function and length, then goes through ReadRegister or
 * WriteRegister, and Finish or Exception builds the answer. Writes land in settings_ at once, but
 * line_ is a copy that only Restart refreshes, so a new baud rate, stop bit or parity code waits
 * for a restart. Handle checks neither the CRC nor the address and does not restart by itself; the
 * caller does the checks first, and calls Restart later when the answer asks for it.
 */
#include "module.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace kvt::sim {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Tests the half-open range from base to base + ChannelCount. channel is set only on a match, so
// callers may use it only after true.
bool InChannelGroup(std::uint16_t r, std::uint16_t base, int& channel) {
    if (r < base || r >= base + reg::ChannelCount) {
        return false;
    }
    channel = r - base;
    return true;
}

bool IsInputTypeCode(std::uint16_t value) {
    return std::find(std::begin(kInputTypeCodes), std::end(kInputTypeCodes), value) !=
           std::end(kInputTypeCodes);
}

// Offsets and error output values are held by the module in one signed byte of tenths.
bool FitsTenthsByte(std::uint16_t value) {
    // Read as signed, 0xFF80 is -128 and passes, while 0x0080 is 128 and is refused.
    const auto v = static_cast<std::int16_t>(value);
    return v >= -128 && v <= 127;
}

void Append16(Bytes& b, std::uint16_t v) {
    // Registers travel high byte first, unlike the CRC, which Finish appends low byte first.
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
}

}  // namespace

ModuleSettings::ModuleSettings() {
    // Room temperatures that differ enough to tell the channels apart.
    constexpr std::array<double, reg::ChannelCount> kSetPoints = {23.5, 21.0, 25.2, 19.8, 30.4,
                                                                  22.7, 18.3, 26.9, 20.6};
    for (int i = 0; i < reg::ChannelCount; ++i) {
        channels[i].setPoint = kSetPoints[i];
    }
}

double LineSettings::CharBits() const {
    const double stop = stopCode == 1 ? 1.5 : stopCode == 2 ? 2.0 : 1.0;
    // One start bit and eight data bits, then parity and stop: 10 bits with codes 0 and 0, 11.5
    // with parity and stop code 1.
    return 1 + 8 + (parityCode != 0 ? 1 : 0) + stop;
}

Module::Module(const ModuleSettings& settings) : settings_(settings), rng_(settings.seed) {
    // Fills line_ from the settings, so line() is valid before the first request.
    Restart();
}

bool Module::Addressed(std::uint8_t station) const {
    // Station 0 addresses every module, so several on one line may take the same request.
    return station == 0 || station == this->station();
}

void Module::Restart() {
    // at() throws on a code outside the table. WriteRegister refuses such codes, so only the
    // initial settings could bring one in.
    line_.baud = kModuleBaudRates.at(settings_.baudCode);
    line_.stopCode = settings_.stopCode;
    line_.parityCode = settings_.parityCode;
}

std::int16_t Module::Temperature(double setPoint, std::int16_t offset, double amplitude,
                                 double period, double phase, double seconds) {
    double degrees = setPoint;
    if (settings_.drift) {
        // Each reading with drift draws from rng_, so repeating a run's values takes the same seed
        // and the same sequence of reads.
        std::uniform_real_distribution<double> noise(-0.15, 0.15);
        degrees += amplitude * std::sin(2 * kPi * seconds / period + phase) + noise(rng_);
    }
    // The offset is already in tenths, so it is added after scaling: 23.5 degrees with offset -5
    // gives 235 - 5 = 230.
    const long tenths = std::lround(degrees * 10) + offset;
    return static_cast<std::int16_t>(std::clamp(tenths, -32768L, 32767L));
}

bool Module::ReadRegister(std::uint16_t r, double seconds, std::uint16_t& value) {
    int ch = 0;
    switch (r) {
        case reg::StationAddress:
            value = settings_.station;
            return true;
        case reg::BaudRate:
            value = settings_.baudCode;
            return true;
        case reg::DeviceTemp:
            // Negative temperatures go out as two's complement: -0.5 degrees is -5 tenths, sent as
            // 0xFFFB.
            value = static_cast<std::uint16_t>(
                Temperature(settings_.coldJunction, 0, 0.3, 300, 0, seconds));
            return true;
        case reg::HardwareId:
            value = settings_.hardwareId;
            return true;
        case reg::StopBits:
            value = settings_.stopCode;
            return true;
        case reg::Parity:
            value = settings_.parityCode;
            return true;
        default:
            break;
    }
    if (InChannelGroup(r, reg::ChannelTemp, ch)) {
        // A faulty channel gives the error value alone, without offset, and draws no noise.
        const ChannelSettings& c = settings_.channels[ch];
        // Each channel drifts on its own period and phase so that they do not move in step.
        value = static_cast<std::uint16_t>(
            c.faulty ? kTempErrorValue
                     : Temperature(c.setPoint, c.offset, 0.8, 90 + 13 * ch, 0.9 * ch, seconds));
        return true;
    }
    if (InChannelGroup(r, reg::InputType, ch)) {
        value = settings_.channels[ch].inputType;
        return true;
    }
    if (InChannelGroup(r, reg::Offset, ch)) {
        value = static_cast<std::uint16_t>(settings_.channels[ch].offset);
        return true;
    }
    if (InChannelGroup(r, reg::ErrorOutput, ch)) {
        value = static_cast<std::uint16_t>(settings_.channels[ch].errorOutput);
        return true;
    }
    return false;
}

// Returns 0 when the value was taken, otherwise the exception code for the reply. A refused value
// leaves the settings as they were, and restart is only ever set here, not cleared.
std::uint8_t Module::WriteRegister(std::uint16_t r, std::uint16_t value, bool& restart) {
    int ch = 0;
    // The targets differ in type, hence the generic parameter. The check runs on the full 16-bit
    // value, before the cast can narrow it.
    auto store = [&value](bool valid, auto& target) -> std::uint8_t {
        if (!valid) {
            return kIllegalValue;
        }
        target = static_cast<std::remove_reference_t<decltype(target)>>(value);
        return 0;
    };
    switch (r) {
        case reg::StationAddress:
            // 0 is refused because Addressed takes it to mean every module.
            return store(value >= 1 && value <= 254, settings_.station);
        case reg::BaudRate:
            return store(value < kModuleBaudRates.size(), settings_.baudCode);
        case reg::StopBits:
            return store(value <= 2, settings_.stopCode);
        case reg::Parity:
            return store(value <= 2, settings_.parityCode);
        case reg::Restart:
            if (value != kRestartConfirmValue) {
                return kIllegalValue;
            }
            // Only a request to the caller: the reply must still go out with the old line
            // settings.
            restart = true;
            return 0;
        default:
            break;
    }
    if (InChannelGroup(r, reg::InputType, ch)) {
        const ChannelSettings& c = settings_.channels[ch];
        // A channel with a fixed type still accepts a write of the type it already has.
        return store(IsInputTypeCode(value) && (!c.typeFixed || value == c.inputType),
                     settings_.channels[ch].inputType);
    }
    if (InChannelGroup(r, reg::Offset, ch)) {
        return store(FitsTenthsByte(value), settings_.channels[ch].offset);
    }
    if (InChannelGroup(r, reg::ErrorOutput, ch)) {
        return store(FitsTenthsByte(value), settings_.channels[ch].errorOutput);
    }
    return kIllegalAddress;
}

Bytes Module::Finish(Bytes reply) const {
    std::uint8_t lo = 0;
    std::uint8_t hi = 0;
    // The CRC covers the reply as it stands, so it must be computed before its own two bytes are
    // appended.
    GetCRC(reply, static_cast<std::int16_t>(reply.size()), lo, hi);
    reply.push_back(lo);
    reply.push_back(hi);
    return reply;
}

Bytes Module::Exception(std::uint8_t function, std::uint8_t code) const {
    // The high bit marks an error: a refused 0x03 comes back as 0x83, followed by the code.
    return Finish({station(), static_cast<std::uint8_t>(function | 0x80), code});
}

Module::Answer Module::Handle(const Bytes& frame, double seconds) {
    Answer answer;
    // at() throws on a frame shorter than two bytes, so the caller must rule those out.
    const std::uint8_t function = frame.at(1);
    if (function != 0x03 && function != 0x06) {
        answer.reply = Exception(function, kIllegalFunction);
        return answer;
    }
    // Both functions take exactly 8 bytes: station, function, two 16-bit words and the CRC.
    if (frame.size() != 8) {
        answer.reply = Exception(function, kIllegalValue);
        return answer;
    }
    const std::uint16_t first = static_cast<std::uint16_t>(frame[2] << 8 | frame[3]);
    // The register count for a read, the new value for a write.
    const std::uint16_t word = static_cast<std::uint16_t>(frame[4] << 8 | frame[5]);
    // The reply names the station as it was when the request came, also after a new station
    // address was written.
    const std::uint8_t from = station();

    if (function == 0x03) {
        if (word == 0 || word > kMaxReadCount) {
            answer.reply = Exception(function, kIllegalValue);
            return answer;
        }
        // The byte count has one byte, so kMaxReadCount must stay at 127 or less. Three registers
        // give a count of 6 and a reply of 3 + 6 + 2 = 11 bytes.
        Bytes reply = {from, function, static_cast<std::uint8_t>(2 * word)};
        // The counter is 32 bits wide so that a read of 2 from 0xFFFF reaches 0x10000 and is
        // refused instead of wrapping to register 0. One unreadable register drops the whole
        // reply.
        for (std::uint32_t r = first; r < std::uint32_t{first} + word; ++r) {
            std::uint16_t value = 0;
            if (r > 0xFFFF || !ReadRegister(static_cast<std::uint16_t>(r), seconds, value)) {
                answer.reply = Exception(function, kIllegalAddress);
                return answer;
            }
            Append16(reply, value);
        }
        answer.reply = Finish(std::move(reply));
        return answer;
    }

    const std::uint8_t error = WriteRegister(first, word, answer.restart);
    if (error != 0) {
        answer.reply = Exception(function, error);
        return answer;
    }
    // A write is confirmed by repeating the request's register and value bytes.
    answer.reply = Finish({from, function, frame[2], frame[3], frame[4], frame[5]});
    return answer;
}

}  // namespace kvt::sim
