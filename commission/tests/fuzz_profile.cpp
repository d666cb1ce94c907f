// SPDX-License-Identifier: GPL-3.0-or-later
// The profile reader on any bytes: it either refuses them with a reason or gives a profile
// whose every value is within the module's range or a code the file names unknown (as a module
// may hold one), and that writes and reads back unchanged.
#include <cstddef>
#include <cstdint>

#include "fuzzinput.h"
#include "profile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const kvt::ProfileRead r = kvt::ReadProfile(text);
    FUZZ_REQUIRE(r.profile.has_value() == (r.error == kvt::ProfileError::None));
    if (!r.profile) {
        return 0;
    }
    const QByteArray written = kvt::WriteProfile(*r.profile);
    for (const kvt::Setting& s : kvt::ModuleSettings()) {
        const auto v = r.profile->value(s);
        FUZZ_REQUIRE(!v || kvt::InRange(s, *v) ||
                     written.contains(QByteArray::fromStdString(kvt::UnknownValueText(*v))));
    }
    const kvt::ProfileRead again = kvt::ReadProfile(written);
    FUZZ_REQUIRE(again.profile && again.profile->values == r.profile->values &&
                 again.profile->hardwareId == r.profile->hardwareId &&
                 again.profile->unusedChannels == r.profile->unusedChannels &&
                 again.profile->readAt == r.profile->readAt &&
                 again.profile->consoleVersion == r.profile->consoleVersion);
    return 0;
}
