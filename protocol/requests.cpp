#include "requests.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "modulesettings.h"
#include "numtext.h"

namespace kvt {

namespace {

using VS = ValueSource;

// clang-format off
const std::vector<RequestButton> kButtons = {
    {"Command41", code::Ch1,            0x03, reg::ChannelTemp + 0, false, false, VS::Count, 1, QT_TRANSLATE_NOOP("protocol", "实时温度")},
    {"Command43", code::Ch2,            0x03, reg::ChannelTemp + 1, false, false, VS::Count, 1, QT_TRANSLATE_NOOP("protocol", "实时温度")},
    {"Command2",  code::Ch3,            0x03, reg::ChannelTemp + 2, false, false, VS::Count, 1, QT_TRANSLATE_NOOP("protocol", "实时温度")},
    {"Command3",  code::Ch4,            0x03, reg::ChannelTemp + 3, false, false, VS::Count, 1, QT_TRANSLATE_NOOP("protocol", "实时温度")},
    {"Command8",  code::Ch5,            0x03, reg::ChannelTemp + 4, false, false, VS::Count, 1, QT_TRANSLATE_NOOP("protocol", "实时温度")},
    {"Command9",  code::Ch6,            0x03, reg::ChannelTemp + 5, false, false, VS::Count, 1, QT_TRANSLATE_NOOP("protocol", "实时温度")},
    {"Command12", code::Ch7,            0x03, reg::ChannelTemp + 6, false, false, VS::Count, 1, QT_TRANSLATE_NOOP("protocol", "实时温度")},
    {"Command13", code::Ch8,            0x03, reg::ChannelTemp + 7, false, false, VS::Count, 1, QT_TRANSLATE_NOOP("protocol", "实时温度")},
    {"Command14", code::Ch9,            0x03, reg::ChannelTemp + 8, false, false, VS::Count, 1, QT_TRANSLATE_NOOP("protocol", "实时温度")},
    {"Command45", code::AllChannels,    0x03, reg::ChannelTemp,     false, false, VS::Count, reg::ChannelCount, QT_TRANSLATE_NOOP("protocol", "实时温度")},
    {"Command37", code::DeviceTemp,     0x03, reg::DeviceTemp,      false, false, VS::Count, 1, QT_TRANSLATE_NOOP("protocol", "设备温度")},
    {"Command29", code::HardwareId,     0x03, reg::HardwareId,      false, false, VS::Count, 1, QT_TRANSLATE_NOOP("protocol", "ID")},
    {"Command20", code::StationAddress, 0x03, reg::StationAddress,  false, false, VS::Count, 1, QT_TRANSLATE_NOOP("protocol", "站地址设置")},
    {"Command21", code::Write,          0x06, reg::StationAddress,  false, false, VS::StationAddress, 0, QT_TRANSLATE_NOOP("protocol", "站地址设置")},
    {"Command7",  code::BaudRate,       0x03, reg::BaudRate,        false, false, VS::Count, 1, QT_TRANSLATE_NOOP("protocol", "波特率")},
    {"Command6",  code::Write,          0x06, reg::BaudRate,        false, false, VS::ListIndex, 0, QT_TRANSLATE_NOOP("protocol", "波特率")},
    {"Command65", code::StopBits,       0x03, reg::StopBits,        false, false, VS::Count, 1, QT_TRANSLATE_NOOP("protocol", "停止位")},
    {"Command64", code::Write,          0x06, reg::StopBits,        false, false, VS::ListIndex, 0, QT_TRANSLATE_NOOP("protocol", "停止位")},
    {"Command55", code::Parity,         0x03, reg::Parity,          false, false, VS::Count, 1, QT_TRANSLATE_NOOP("protocol", "校验")},
    {"Command60", code::Write,          0x06, reg::Parity,          false, false, VS::ListIndex, 0, QT_TRANSLATE_NOOP("protocol", "校验")},
    {"Command30", code::InputType,      0x03, reg::InputType,       true,  false, VS::Count, 1, QT_TRANSLATE_NOOP("protocol", "输入类型")},
    {"Command31", code::Write,          0x06, reg::InputType,       true,  false, VS::InputTypeIndex, 0, QT_TRANSLATE_NOOP("protocol", "输入类型")},
    {"Command11", code::Offset,         0x03, reg::Offset,          true,  false, VS::Count, 1, QT_TRANSLATE_NOOP("protocol", "偏移值")},
    // Always a broadcast: the station box plays no part in this write, not even its validity.
    {"Command10", code::Write,          0x06, reg::Offset,          true,  true,  VS::Tenths, 0, QT_TRANSLATE_NOOP("protocol", "偏移值")},
    {"Command28", code::ErrorOutput,    0x03, reg::ErrorOutput,     true,  false, VS::Count, 1, QT_TRANSLATE_NOOP("protocol", "错误输出值")},
    {"Command27", code::Write,          0x06, reg::ErrorOutput,     true,  false, VS::Tenths, 0, QT_TRANSLATE_NOOP("protocol", "错误输出值")},
    {"Command38", code::Write,          0x06, reg::Restart,         false, false, VS::RestartValue, 0, QT_TRANSLATE_NOOP("protocol", "重启模块")},
};
// clang-format on

// Plain decimal notation only: optional sign, digits with at most one point, optional exponent.
// Rules out what a C strtod would also take ("inf", "nan", "0x1p3") and any trailing junk.
bool IsDecimalNumber(std::string_view t) {
    std::size_t i = 0;
    auto digits = [&] {
        const std::size_t from = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
            ++i;
        }
        return i - from;
    };
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        ++i;
    }
    std::size_t mantissa = digits();
    if (i < t.size() && t[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) {
        return false;
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
            ++i;
        }
        if (digits() == 0) {
            return false;
        }
    }
    return i == t.size();
}

// The exponent of a well-formed number whose 'e' is at i (0 when i is its end), its size capped
// far beyond any double's.
long long ExponentAt(std::string_view t, std::size_t i) {
    if (i >= t.size()) {
        return 0;
    }
    const bool negative = i + 1 < t.size() && t[i + 1] == '-';
    long long exponent = 0;
    for (++i; i < t.size(); ++i) {
        if (t[i] >= '0' && t[i] <= '9' && exponent < 1000000) {
            exponent = exponent * 10 + (t[i] - '0');
        }
    }
    return negative ? -exponent : exponent;
}

// A well-formed number too large or too small for a double: true when its magnitude is beyond
// the largest double (rather than below the smallest).
bool IsHuge(std::string_view t) {
    long long order = 0;  // decimal position of the first significant digit
    bool seenDigit = false, afterPoint = false;
    std::size_t i = 0;
    for (; i < t.size() && t[i] != 'e' && t[i] != 'E'; ++i) {
        if (t[i] == '.') {
            afterPoint = true;
        } else if (t[i] >= '0' && t[i] <= '9') {
            seenDigit = seenDigit || t[i] != '0';
            if (seenDigit && !afterPoint) {
                ++order;
            } else if (!seenDigit && afterPoint) {
                --order;
            }
        }
    }
    return order + ExponentAt(t, i) > 0;
}

std::optional<double> ParseDecimal(std::string_view t) {
    if (!IsDecimalNumber(t)) {
        return std::nullopt;
    }
    const bool negative = t[0] == '-';
    if (t[0] == '+' || t[0] == '-') {
        t.remove_prefix(1);  // from_chars takes no sign but the minus, and we add that below
    }
    double value = 0;
    const std::from_chars_result r = std::from_chars(t.data(), t.data() + t.size(), value);
    if (r.ec == std::errc::result_out_of_range) {
        if (IsHuge(t)) {
            return std::nullopt;
        }
        value = 0;
    }
    return negative ? -value : value;
}

bool ValidListIndex(const RequestButton& entry, int index) {
    return index >= 0 && index <= (entry.source == VS::InputTypeIndex ? kInputTypeCount - 1 : 0xFF);
}

}  // namespace

const std::vector<RequestButton>& RequestButtons() {
    return kButtons;
}

const RequestButton* FindButton(const std::string& button) {
    for (const RequestButton& entry : kButtons) {
        if (button == entry.button) {
            return &entry;
        }
    }
    return nullptr;
}

IntResult ParseStation(const std::string& text) {
    if (const auto n = detail::ParseInt32(detail::Trimmed(text))) {
        return {n, {}};
    }
    return {std::nullopt,
            {QT_TRANSLATE_NOOP("protocol", "站地址必须是整数 (模块地址 1~254, 0 为广播地址)")}};
}

IntResult ParseStationAddress(const std::string& text) {
    const auto n = detail::ParseInt32(detail::Trimmed(text));
    if (n && *n >= 0 && *n <= 0xFFFF) {
        return {n, {}};
    }
    return {std::nullopt, {QT_TRANSLATE_NOOP("protocol", "新站地址必须是 0~65535 之间的整数")}};
}

IntResult ParseTenths(const std::string& text, const char* field) {
    if (const std::optional<double> value = ParseDecimal(detail::Trimmed(text))) {
        // Under the default rounding mode this takes halves to the even neighbour: 1.25 -> 12.
        const double tenths = std::nearbyint(*value * 10);
        if (tenths >= -32768 && tenths <= 32767) {
            return {static_cast<std::int32_t>(tenths), {}};
        }
    }
    // The range the module keeps; what the frame can carry beyond it is still sent.
    return {std::nullopt,
            {QT_TRANSLATE_NOOP("protocol", "%1必须是 %2 之间的数字"), field, TenthsRangeText()}};
}

bool WholeTenths(const std::string& text) {
    const std::string_view t = detail::Trimmed(text);
    if (!IsDecimalNumber(t)) {
        return false;
    }
    std::string digits;   // of the mantissa, without the point
    long long point = 0;  // where the point stands in digits
    std::size_t i = t[0] == '+' || t[0] == '-' ? 1 : 0;
    for (bool afterPoint = false; i < t.size() && t[i] != 'e' && t[i] != 'E'; ++i) {
        if (t[i] == '.') {
            afterPoint = true;
            continue;
        }
        digits += t[i];
        point += afterPoint ? 0 : 1;
    }
    point += ExponentAt(t, i);
    // Digits from the hundredths on must be zeros.
    for (std::size_t d = 0; d < digits.size(); ++d) {
        if (static_cast<long long>(d) > point && digits[d] != '0') {
            return false;
        }
    }
    return true;
}

RequestResult MakeRequest(const RequestButton& entry, const RequestInputs& in) {
    // Without a channel the register below the group would be written, on every module the
    // offset's broadcast reaches. A read changes nothing and keeps that register.
    if (entry.perChannel && entry.function == 0x06 && in.channel < 0) {
        return {std::nullopt, {QT_TRANSLATE_NOOP("protocol", "请先选择通道")}};
    }
    std::int32_t station = 0;
    if (!entry.broadcast) {
        const IntResult parsed = ParseStation(in.station);
        if (!parsed.value) {
            return {std::nullopt, parsed.error};
        }
        station = *parsed.value;
    }
    const auto reg = static_cast<std::uint16_t>(entry.reg + (entry.perChannel ? in.channel : 0));

    std::uint16_t value = 0;
    switch (entry.source) {
        case VS::Count:
            return {Request{entry.code, MakeReadCommand(station, reg, entry.count)}, {}};
        case VS::StationAddress: {
            const IntResult parsed = ParseStationAddress(in.value);
            if (!parsed.value) {
                return {std::nullopt, parsed.error};
            }
            value = static_cast<std::uint16_t>(*parsed.value);
            break;
        }
        case VS::ListIndex:
        case VS::InputTypeIndex: {
            // The window refuses a write without a selection before it gets here.
            if (!ValidListIndex(entry, in.listIndex)) {
                return {std::nullopt, {QT_TRANSLATE_NOOP("protocol", "请先选择%1"), entry.field}};
            }
            std::uint8_t byte = static_cast<std::uint8_t>(in.listIndex);
            if (entry.source == VS::InputTypeIndex) {
                ListIndex_to_type(byte, byte);
            }
            value = byte;
            break;
        }
        case VS::Tenths: {
            const IntResult parsed = ParseTenths(in.value, entry.field);
            if (!parsed.value) {
                return {std::nullopt, parsed.error};
            }
            value = static_cast<std::uint16_t>(*parsed.value);
            break;
        }
        case VS::RestartValue:
            value = in.restartValue;
            break;
    }
    return {Request{entry.code, MakeWriteCommand(station, reg, value)}, {}};
}

}  // namespace kvt
