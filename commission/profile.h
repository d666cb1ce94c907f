// SPDX-License-Identifier: GPL-3.0-or-later
// A configuration profile: every setting of one module (protocol/modulesettings.h) and, for the
// record, its hardware ID, when it was read and by which version. Stored as a small JSON file:
//
//   {
//     "format": "kvt7418-profile",
//     "version": 1,
//     "readAt": "2026-12-31T11:05:00Z",
//     "consoleVersion": "1.0",
//     "hardwareId": 4660,
//     "unusedChannels": [4, 9],
//     "settings": {
//       "station": 1, "baud": 9600, "stop": "1.0", "parity": "NONE",
//       "ch1.type": "PT100", "ch1.offset": 0.5, "ch1.error": -12.8,
//       ...
//     }
//   }
//
// "unusedChannels" (channel numbers 1..9, each once) names the channels a template leaves
// without a sensor: the sensor check skips them. A file without it has every channel in use.
// A setting may be left out (restore and compare then skip it). A register word that is none of
// its setting's values, as a module may hold one, is written as its code named unknown,
// "ch3.type": "unknown 0x0099" (UnknownValueText): compare lists it, restore does not send it. A
// name the table does not know, a value that is not one of the setting's forms, outside the
// module's range or finer than a tenth, or a newer version make the whole file unreadable, so
// that nothing half understood reaches a module.
#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "modulesettings.h"
#include "registers.h"

namespace kvt {

// One flag per channel, CH1 first.
using ChannelMask = std::array<bool, reg::ChannelCount>;

struct Profile {
    static constexpr int kVersion = 1;

    // By the index of the setting in ModuleSettings(); empty where the profile has none.
    std::vector<std::optional<std::uint16_t>> values =
        std::vector<std::optional<std::uint16_t>>(ModuleSettings().size());
    std::optional<std::uint16_t> hardwareId;
    ChannelMask unusedChannels{};  // left without a sensor: not checked
    QString readAt;                // ISO 8601, UTC
    QString consoleVersion;        // the version that read it

    std::optional<std::uint16_t> value(const Setting& s) const;
    void set(const Setting& s, std::uint16_t raw);
    bool has(const Setting& s) const { return value(s).has_value(); }
};

// The index of a setting of the table.
std::size_t SettingIndex(const Setting& s);

QByteArray WriteProfile(const Profile& profile);
// A setting's value as a profile file holds it: a number where its text form is one (station,
// baud, offset, error output), its text otherwise ("PT100", "1.5", "EVEN", "?0x00FF").
QJsonValue SettingJson(const Setting& s, std::uint16_t raw);

enum class ProfileError {
    None,
    NotJson,         // detail: the parser's message
    NotAProfile,     // no "format": "kvt7418-profile" object
    NewerVersion,    // detail: the version
    BadField,        // detail: the top-level field of the wrong type
    UnknownSetting,  // detail: the name
    BadValue,        // detail: the name
    OutOfRange,      // detail: the name
    BadChannels,     // "unusedChannels" is no list of channel numbers 1..9; detail: the entry
};

struct ProfileRead {
    std::optional<Profile> profile;
    ProfileError error = ProfileError::None;
    std::string detail;
};

ProfileRead ReadProfile(const QByteArray& text);

// A profile's 31 settings take about 1 kB; a file many times that size is no profile.
constexpr qint64 kMaxProfileFileBytes = 64 * 1024;

enum class FileProblem {
    None,
    NotAFile,     // a directory, a device (/dev/zero), a FIFO: not a file a profile is kept in
    TooLarge,     // beyond kMaxProfileFileBytes
    CannotOpen,   // detail: the system's reason
    CannotWrite,  // detail: the system's reason (a full disk)
};

struct ProfileFile {
    FileProblem problem = FileProblem::None;
    QString detail;
    ProfileRead read;  // the text's verdict, when problem is None
};

// Reads and judges the profile file at path: a regular file of at most kMaxProfileFileBytes
// only, so that a device is never read without end nor a FIFO waited on.
ProfileFile ReadProfileFile(const QString& path);

// Writes a profile's text to path through a save file: an old file stays whole until the new
// one is written out completely. A path that names something other than a regular file (a
// device such as /dev/full, a FIFO, a directory) is refused: the save file would take its place.
FileProblem SaveProfileFile(const QString& path, const QByteArray& text, QString& detail);

// One setting where the module and a profile differ.
struct Difference {
    const Setting* setting;
    std::uint16_t expected;  // the profile's
    std::uint16_t actual;    // the module's
};
// Setting by setting, in table order, over the settings both profiles hold.
std::vector<Difference> Compare(const Profile& expected, const Profile& actual);

}  // namespace kvt
