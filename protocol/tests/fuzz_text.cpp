// SPDX-License-Identifier: GPL-3.0-or-later
// The parsers of texts: hex text and BuildFrame, number lists, whole numbers, and the request
// builders fed whatever a technician could type. The first input byte chooses the parser; each
// result is checked against an independent reading of the same text or against what its caller
// relies on.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "framecodec.h"
#include "fuzzinput.h"
#include "numtext.h"
#include "requests.h"

namespace {

using namespace kvt;

// std::from_chars takes no plus sign; otherwise it reads exactly what ParseInt32 should.
std::optional<std::int32_t> ReferenceInt32(std::string_view text) {
    if (!text.empty() && text[0] == '+') {
        text.remove_prefix(1);
        if (text.empty() || text[0] < '0' || text[0] > '9') {
            return std::nullopt;
        }
    }
    std::int32_t value = 0;
    const std::from_chars_result r = std::from_chars(text.data(), text.data() + text.size(), value);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

void HexText(fuzz::Input& input) {
    const std::string delimiters[] = {" ", ",", "  ", ""};
    const std::string& delimiter = delimiters[input.byte() % 4];
    const std::string text = input.rest();
    const std::optional<Bytes> bytes = GetByteArrForHexString(text, delimiter);
    if (!bytes) {
        return;
    }
    FUZZ_REQUIRE(!bytes->empty());
    // The monitor's hex text of the bytes reads back as the same bytes.
    FUZZ_REQUIRE(GetByteArrForHexString(GetHEXString(*bytes), " ") == bytes);
    if (delimiter == " " && bytes->size() + 2 <= 0x7FFF) {
        const std::optional<Bytes> frame = BuildFrame(text);
        FUZZ_REQUIRE(frame && frame->size() == bytes->size() + 2);
        FUZZ_REQUIRE(std::equal(bytes->begin(), bytes->end(), frame->begin()));
        FUZZ_REQUIRE(CheckCRC(*frame, static_cast<std::int16_t>(frame->size())));
    }
}

void NumberList(fuzz::Input& input) {
    const std::string text = input.rest();
    const auto numbers = initArr_Long(text);
    if (!numbers) {
        return;
    }
    std::string again;
    for (std::size_t i = 0; i < numbers->size(); ++i) {
        again += (i > 0 ? "," : "") + std::to_string((*numbers)[i]);
    }
    FUZZ_REQUIRE(initArr_Long(again) == numbers);
    FUZZ_REQUIRE(numbers->size() ==
                 static_cast<std::size_t>(std::count(text.begin(), text.end(), ',')) + 1);
}

void WholeNumber(fuzz::Input& input) {
    const std::string text = input.rest();
    const std::optional<std::int32_t> value = detail::ParseInt32(text);
    FUZZ_REQUIRE(value == ReferenceInt32(text));
    const IntResult station = ParseStation(text);
    FUZZ_REQUIRE(station.value == detail::ParseInt32(detail::Trimmed(text)));
    FUZZ_REQUIRE(station.value.has_value() == station.error.empty());
    const IntResult address = ParseStationAddress(text);
    FUZZ_REQUIRE(address.value.has_value() == address.error.empty());
    FUZZ_REQUIRE(address.value == (station.value && *station.value >= 0 && *station.value <= 0xFFFF
                                       ? station.value
                                       : std::nullopt));
}

// Plain decimal notation: what ParseTenths takes, written independently of it.
const std::regex kDecimal(R"([+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?)");

void Tenths(fuzz::Input& input) {
    const std::string text = input.rest();
    const IntResult tenths = ParseTenths(text, "偏移值");
    FUZZ_REQUIRE(tenths.value.has_value() == tenths.error.empty());
    if (tenths.value) {
        FUZZ_REQUIRE(*tenths.value >= -32768 && *tenths.value <= 32767);
    }
    const std::string trimmed(detail::Trimmed(text));
    // The regex engine recurses per character; long texts would only test its stack.
    if (trimmed.size() > 200 || !std::regex_match(trimmed, kDecimal)) {
        FUZZ_REQUIRE(trimmed.size() > 200 || !tenths.value);
        return;
    }
    // The C library's reading, in the "C" locale that the fuzzer runs in.
    const double value = std::strtod(trimmed.c_str(), nullptr);
    if (!std::isfinite(value)) {
        FUZZ_REQUIRE(!tenths.value);
        return;
    }
    const double expected = std::nearbyint(value * 10);
    if (expected < -32768 || expected > 32767) {
        FUZZ_REQUIRE(!tenths.value);
    } else {
        FUZZ_REQUIRE(tenths.value && *tenths.value == static_cast<std::int32_t>(expected));
    }
}

// Whatever is typed or chosen, a button either makes one 8-byte frame of its own function or
// refuses with a message; it never sends something else.
void ButtonRequest(fuzz::Input& input) {
    const std::vector<RequestButton>& buttons = RequestButtons();
    const RequestButton& entry = buttons[input.byte() % buttons.size()];
    RequestInputs in;
    in.channel = static_cast<std::int8_t>(input.byte());
    in.listIndex = static_cast<std::int16_t>(input.u16());
    in.restartValue = input.u16();
    in.station = input.text(input.byte());
    in.value = input.rest();

    const RequestResult made = MakeRequest(entry, in);
    FUZZ_REQUIRE(made.request.has_value() == made.error.empty());
    if (!made.request) {
        return;
    }
    FUZZ_REQUIRE(made.request->code == entry.code);
    const std::optional<Bytes> frame = BuildFrame(made.request->text);
    FUZZ_REQUIRE(frame && frame->size() == 8);
    FUZZ_REQUIRE(GetHEXString(Bytes(frame->begin(), frame->begin() + 6)) == made.request->text);
    const std::int32_t station = entry.broadcast ? 0 : ParseStation(in.station).value.value();
    FUZZ_REQUIRE((*frame)[0] == static_cast<std::uint8_t>(station & 0xFF));
    FUZZ_REQUIRE((*frame)[1] == entry.function);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    switch (input.byte() % 5) {
        case 0:
            HexText(input);
            break;
        case 1:
            NumberList(input);
            break;
        case 2:
            WholeNumber(input);
            break;
        case 3:
            Tenths(input);
            break;
        default:
            ButtonRequest(input);
            break;
    }
    return 0;
}
