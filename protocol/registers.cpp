#include "registers.h"

#include "framecodec.h"
#include "values.h"

namespace kvt {

const std::uint8_t kInputTypeCodes[kInputTypeCount] = {0x00, 0x01, 0x10, 0x11, 0x12,
                                                       0x13, 0x14, 0x15, 0x16, 0x17};

std::string MakeReadCommand(std::int32_t station, std::uint16_t reg, std::uint16_t count) {
    return GetHEXString(ReadRequest(static_cast<std::uint8_t>(station & 0xFF), reg, count));
}

std::string MakeWriteCommand(std::int32_t station, std::uint16_t reg, std::uint16_t value) {
    return GetHEXString(WriteRequest(static_cast<std::uint8_t>(station & 0xFF), reg, value));
}

std::int32_t ModuleBaudRate(int code) {
    return code >= 0 && code < static_cast<int>(kModuleBaudRates.size())
               ? kModuleBaudRates[static_cast<std::size_t>(code)]
               : -1;
}

int ModuleBaudCode(std::int32_t rate) {
    for (std::size_t i = 0; i < kModuleBaudRates.size(); ++i) {
        if (kModuleBaudRates[i] == rate) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void ListIndex_to_type(std::uint8_t intype, std::uint8_t& outData) {
    if (intype < kInputTypeCount) {
        outData = kInputTypeCodes[intype];
    }
}

void type_to_ListIndex(std::uint8_t intype, std::uint8_t& outData) {
    for (int i = 0; i < kInputTypeCount; ++i) {
        if (kInputTypeCodes[i] == intype) {
            outData = static_cast<std::uint8_t>(i);
            return;
        }
    }
}

}  // namespace kvt
