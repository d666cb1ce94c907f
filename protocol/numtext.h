// SPDX-License-Identifier: GPL-3.0-or-later
// Number texts shared by the codec and the request builders. Internal to the protocol library.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kvt::detail {

// The text without the blanks (space, tab, line breaks) at both ends.
std::string_view Trimmed(std::string_view text);

// Decimal digits with an optional leading sign, nothing else, within the 32-bit range.
std::optional<std::int32_t> ParseInt32(std::string_view text);

}  // namespace kvt::detail
