#include "decode.h"

#include <cstdlib>
#include <limits>
#include <string>
#include <utility>

#include "registers.h"
#include "requests.h"

namespace kvt {

namespace {

enum class Form {
    Temperature,  // bytes 3, 4: temperature text
    Tenths,       // bytes 3, 4: tenths text
    Word,         // bytes 3, 4 read as unsigned: whole-number text
    LowByte,      // byte 4: whole-number text
    Selection,    // byte 4: list index
    InputType,    // byte 4: module input-type code, shown as its list index
};

struct Rule {
    std::int32_t code;
    const char* target;
    Form form;
};

const Rule kRules[] = {
    {code::InputType, "IN_Type", Form::InputType},
    {code::HardwareId, "random_ID", Form::Word},
    {code::Offset, "TM_User_revise", Form::Tenths},
    {code::BaudRate, "bt", Form::Selection},
    {code::StationAddress, "fhGPRSaddr", Form::LowByte},
    {code::DeviceTemp, "device_Temp", Form::Temperature},
    {code::Ch1, "PT_T1", Form::Temperature},
    {code::Ch2, "PT_T2", Form::Temperature},
    {code::Ch3, "PT_T3", Form::Temperature},
    {code::Ch4, "PT_T4", Form::Temperature},
    {code::Ch5, "PT_T5", Form::Temperature},
    {code::Ch6, "PT_T6", Form::Temperature},
    {code::Ch7, "PT_T7", Form::Temperature},
    {code::Ch8, "PT_T8", Form::Temperature},
    {code::Ch9, "PT_T9", Form::Temperature},
    {code::StopBits, "usart_stop", Form::Selection},
    {code::Parity, "usart_PS", Form::Selection},
    {code::ErrorOutput, "ERRoutdata", Form::Tenths},
};

const char* const kChannelFields[reg::ChannelCount] = {"PT_T1", "PT_T2", "PT_T3", "PT_T4", "PT_T5",
                                                       "PT_T6", "PT_T7", "PT_T8", "PT_T9"};

// A reply's data are the bytes before its CRC. A short reply's CRC bytes sit where a longer
// reply's register bytes would be; decoding them would show the CRC as a value. Register bytes
// are those a read's answer (function 03 or 04) counts in its byte 2: a count of 0 carries no
// value, whatever bytes follow it.
class ReplyData {
public:
    explicit ReplyData(const Bytes& reply) : reply_(reply) {}
    bool has(std::size_t index) const { return index + 2 < reply_.size(); }
    bool hasRegisterByte(std::size_t index) const {
        const bool read = has(2) && (reply_[1] == 0x03 || reply_[1] == 0x04);
        return read && index >= 3 && index < 3 + std::size_t{reply_[2]} && has(index);
    }
    std::uint8_t at(std::size_t index) const { return reply_[index]; }
    std::uint16_t word(std::size_t high) const {
        return static_cast<std::uint16_t>(reply_[high] << 8 | reply_[high + 1]);
    }

private:
    const Bytes& reply_;
};

FieldUpdate Text(const char* target, std::string text) {
    return {target, FieldUpdate::Kind::Text, std::move(text), -1};
}

FieldUpdate Selection(const char* target, int index) {
    return {target, FieldUpdate::Kind::Selection, {}, index};
}

// Tenths of a unit as "<sign><whole>.<tenth>"; the sign is written even when the whole part is 0.
std::string TenthsParts(std::int16_t value, bool alwaysTenth) {
    const int magnitude = std::abs(static_cast<int>(value));
    std::string text = (value < 0 ? "-" : "") + std::to_string(magnitude / 10);
    if (alwaysTenth || magnitude % 10 != 0) {
        text += '.';
        text += static_cast<char>('0' + magnitude % 10);
    }
    return text;
}

}  // namespace

std::string TemperatureText(std::int16_t value) {
    return value == kTempErrorValue ? QT_TRANSLATE_NOOP("protocol", "错误")
                                    : TenthsParts(value, true);
}

std::string TenthsText(std::int16_t value) {
    return TenthsParts(value, false);
}

namespace {

struct ExceptionEntry {
    std::uint8_t code;
    const char* meaning;  // a marked text
    bool noModule;
};

// The Modbus exception codes. A gateway answers 0x0A and 0x0B itself when nothing answers at
// the station asked: no module is there (or none that answers).
constexpr ExceptionEntry kExceptions[] = {
    {0x01, QT_TRANSLATE_NOOP("protocol", "非法功能"), false},
    {0x02, QT_TRANSLATE_NOOP("protocol", "非法数据地址"), false},
    {0x03, QT_TRANSLATE_NOOP("protocol", "非法数据值"), false},
    {0x04, QT_TRANSLATE_NOOP("protocol", "从站设备故障"), false},
    {0x05, QT_TRANSLATE_NOOP("protocol", "确认（请求已接受，处理需要较长时间）"), false},
    {0x06, QT_TRANSLATE_NOOP("protocol", "从站设备忙"), false},
    {0x08, QT_TRANSLATE_NOOP("protocol", "存储奇偶性差错"), false},
    {0x0A, QT_TRANSLATE_NOOP("protocol", "网关路径不可用: 该站没有模块"), true},
    {0x0B, QT_TRANSLATE_NOOP("protocol", "网关目标设备响应失败: 该站没有模块"), true},
};

const ExceptionEntry* FindException(std::uint8_t code) {
    for (const ExceptionEntry& e : kExceptions) {
        if (e.code == code) {
            return &e;
        }
    }
    return nullptr;
}

}  // namespace

std::string ExceptionMeaning(std::uint8_t exceptionCode) {
    const ExceptionEntry* e = FindException(exceptionCode);
    return e ? e->meaning : QT_TRANSLATE_NOOP("protocol", "未知异常");
}

bool NoModuleException(std::uint8_t exceptionCode) {
    const ExceptionEntry* e = FindException(exceptionCode);
    return e && e->noModule;
}

DecodeResult DecodeReply(std::int32_t code, const Bytes& reply) {
    DecodeResult result;
    // The CRC test counts in 16 bits; no reply of the module comes anywhere near that.
    if (reply.size() < 3 ||
        reply.size() > static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max()) ||
        !CheckCRC(reply, static_cast<std::int16_t>(reply.size()))) {
        return result;
    }
    const ReplyData data(reply);
    if (data.has(1) && (data.at(1) & 0x80)) {
        result.status = ReplyStatus::Exception;
        result.function = data.at(1) & 0x7F;
        result.exceptionCode = data.has(2) ? data.at(2) : 0;
        return result;
    }
    result.status = ReplyStatus::Accepted;

    if (code == code::AllChannels) {
        // Each channel stands on its own, as its own read would: a reply that carries only the
        // first registers (such as a late answer to a single CH1 read) still shows those, and the
        // channels it lacks stay as blank as the read button left them.
        for (int k = 0; k < reg::ChannelCount; ++k) {
            const std::size_t high = 3 + 2 * k;
            if (data.hasRegisterByte(high + 1)) {
                result.updates.push_back(
                    Text(kChannelFields[k],
                         TemperatureText(static_cast<std::int16_t>(data.word(high)))));
            }
        }
        return result;
    }

    for (const Rule& rule : kRules) {
        if (rule.code != code) {
            continue;
        }
        // Every form uses byte 4; the two-byte forms use byte 3 too, which comes before it.
        if (!data.hasRegisterByte(4)) {
            break;
        }
        const auto word = data.word(3);
        const std::uint8_t low = data.at(4);
        switch (rule.form) {
            case Form::Temperature:
                result.updates.push_back(
                    Text(rule.target, TemperatureText(static_cast<std::int16_t>(word))));
                break;
            case Form::Tenths:
                result.updates.push_back(
                    Text(rule.target, TenthsText(static_cast<std::int16_t>(word))));
                break;
            case Form::Word:
                result.updates.push_back(Text(rule.target, std::to_string(word)));
                break;
            case Form::LowByte:
                result.updates.push_back(Text(rule.target, std::to_string(low)));
                break;
            case Form::Selection:
                result.updates.push_back(Selection(rule.target, low));
                break;
            case Form::InputType: {
                std::uint8_t index = 0;  // a code outside the table selects the first entry
                type_to_ListIndex(low, index);
                result.updates.push_back(Selection(rule.target, index));
                break;
            }
        }
        break;
    }
    return result;
}

}  // namespace kvt

namespace kvt {

std::vector<std::string> ReplyTargets(std::int32_t code) {
    if (code == code::AllChannels) {
        return {std::begin(kChannelFields), std::end(kChannelFields)};
    }
    for (const Rule& rule : kRules) {
        if (rule.code == code) {
            return {rule.target};
        }
    }
    return {};
}

}  // namespace kvt
