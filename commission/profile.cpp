// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>
#include <cmath>

#include "savefile.h"

namespace kvt {

namespace {

// Turns a module's settings into JSON text and back, guards the file access around that, and lists
// where two profiles differ. A Profile holds raw register words in the order of the settings
// table, and SettingIndex ties a setting to its slot. The settings' text forms are used only at
// the edge, when WriteProfile writes and ReadProfile parses. Reading is all or nothing: the
// profile is handed out only after every field has passed, and the first fault ends it with an
// error and a detail. ReadProfileFile therefore has two verdicts, one on the file and one on its
// text.
constexpr char kFormat[] = "kvt7418-profile";

// Kinds whose text form is a number are written as JSON numbers, the others as strings.
bool NumericKind(SettingKind kind) {
    return kind == SettingKind::Station || kind == SettingKind::BaudCode ||
           kind == SettingKind::Offset || kind == SettingKind::ErrorOutput;
}

// The JSON text of one value; QJsonDocument writes (and escapes) it as the one entry of an array.
QByteArray JsonText(const QJsonValue& value) {
    QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Cuts off the array's brackets: ["1.0"] leaves "1.0", quotes included.
    return array.mid(1, array.size() - 2);
}

}  // namespace

// Reckoned from the address, so `s` must be an element of the table itself; a copy of a setting
// would give a meaningless index.
std::size_t SettingIndex(const Setting& s) {
    return static_cast<std::size_t>(&s - ModuleSettings().data());
}

std::optional<std::uint16_t> Profile::value(const Setting& s) const {
    // at() throws when the list is shorter than the table, where [] would read past its end.
    return values.at(SettingIndex(s));
}

void Profile::set(const Setting& s, std::uint16_t raw) {
    values.at(SettingIndex(s)) = raw;
}

QByteArray WriteProfile(const Profile& profile) {
    // Written by hand to keep the table's order, which JSON objects do not keep.
    QByteArray out = "{\n";
    out += "  \"format\": \"" + QByteArray(kFormat) + "\",\n";
    out += "  \"version\": " + QByteArray::number(Profile::kVersion) + ",\n";
    out += "  \"readAt\": " + JsonText(profile.readAt) + ",\n";
    out += "  \"consoleVersion\": " + JsonText(profile.consoleVersion) + ",\n";
    if (profile.hardwareId) {
        out += "  \"hardwareId\": " + QByteArray::number(*profile.hardwareId) + ",\n";
    }
    QByteArrayList unused;
    for (std::size_t ch = 0; ch < profile.unusedChannels.size(); ++ch) {
        if (profile.unusedChannels[ch]) {
            // Flags count from 0 and channel numbers from 1: index 3 is written as 4.
            unused << QByteArray::number(static_cast<int>(ch) + 1);
        }
    }
    if (!unused.isEmpty()) {
        out += "  \"unusedChannels\": [" + unused.join(", ") + "],\n";
    }
    out += "  \"settings\": {";
    bool first = true;
    for (const Setting& s : ModuleSettings()) {
        const auto raw = profile.value(s);
        // A setting without a value is left out of the file, not written as null, which
        // ReadProfile would refuse.
        if (!raw) {
            continue;
        }
        const QByteArray text = QByteArray::fromStdString(SettingValueText(s, *raw));
        out += first ? "\n" : ",\n";
        // Only a value in range goes in without quotes. A word outside the range has a text that
        // is no number, such as "unknown 0x0099", and unquoted it would break the JSON.
        out += "    \"" + QByteArray::fromStdString(s.name) +
               "\": " + (NumericKind(s.kind) && InRange(s, *raw) ? text : JsonText(QString(text)));
        first = false;
    }
    out += "\n  }\n}\n";
    return out;
}

// Follows the same rule as WriteProfile for number or text, so the two must change together.
QJsonValue SettingJson(const Setting& s, std::uint16_t raw) {
    const QString text = QString::fromStdString(SettingValueText(s, raw));
    return NumericKind(s.kind) && InRange(s, raw) ? QJsonValue(text.toDouble()) : QJsonValue(text);
}

ProfileRead ReadProfile(const QByteArray& text) {
    ProfileRead result;
    // Returns a copy of the result in which profile is still empty, since it is set only at the
    // very end.
    auto fail = [&result](ProfileError error, const std::string& detail) {
        result.error = error;
        result.detail = detail;
        return result;
    };
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &parseError);
    if (doc.isNull()) {
        return fail(ProfileError::NotJson, parseError.errorString().toStdString());
    }
    const QJsonObject root = doc.object();
    if (!doc.isObject() || root.value("format").toString() != kFormat) {
        return fail(ProfileError::NotAProfile, {});
    }
    const QJsonValue version = root.value("version");
    // Compared as a double first: a huge number does not fit an int.
    const double number = version.toDouble();
    // A missing or non-numeric version reads as 0 and fails here, as does 1.5. The upper bound
    // also keeps the cast below within range: 2 is reported as a newer version, 1e12 as a bad
    // field.
    if (!version.isDouble() || !(number >= 1 && number <= 1e9) || number != std::floor(number)) {
        return fail(ProfileError::BadField, "version");
    }
    if (number > Profile::kVersion) {
        return fail(ProfileError::NewerVersion, std::to_string(static_cast<long long>(number)));
    }
    Profile profile;
    for (const char* field : {"readAt", "consoleVersion"}) {
        const QJsonValue v = root.value(field);
        // Both fields may be absent and then read as empty strings; only a wrong type is refused.
        if (!v.isUndefined() && !v.isString()) {
            return fail(ProfileError::BadField, field);
        }
    }
    profile.readAt = root.value("readAt").toString();
    profile.consoleVersion = root.value("consoleVersion").toString();
    const QJsonValue id = root.value("hardwareId");
    if (!id.isUndefined()) {
        const double n = id.toDouble(-1);
        // The range is tested before the cast to int, which could not hold a huge number. 4660
        // passes; 4660.5 fails, as the cast gives 4660.
        if (!id.isDouble() || n < 0 || n > 0xFFFF || n != static_cast<int>(n)) {
            return fail(ProfileError::BadField, "hardwareId");
        }
        profile.hardwareId = static_cast<std::uint16_t>(n);
    }
    const QJsonValue unused = root.value("unusedChannels");
    if (!unused.isUndefined()) {
        if (!unused.isArray()) {
            return fail(ProfileError::BadChannels, {});
        }
        for (const QJsonValue& entry : unused.toArray()) {
            const double n = entry.toDouble(0);
            const bool channel =
                entry.isDouble() && n >= 1 && n <= reg::ChannelCount && n == std::floor(n);
            // Each channel once: a second mention is a slip, not a wish.
            if (!channel || profile.unusedChannels[static_cast<std::size_t>(n) - 1]) {
                return fail(ProfileError::BadChannels, JsonText(entry).toStdString());
            }
            profile.unusedChannels[static_cast<std::size_t>(n) - 1] = true;
        }
    }
    const QJsonValue settings = root.value("settings");
    if (!settings.isObject()) {
        return fail(ProfileError::BadField, "settings");
    }
    const QJsonObject values = settings.toObject();
    // The object hands its entries out by key, not in the file's order, so with several faults the
    // one reported need not be the first in the text.
    for (auto it = values.begin(); it != values.end(); ++it) {
        const std::string name = it.key().toStdString();
        const Setting* s = FindSetting(name);
        if (s == nullptr) {
            return fail(ProfileError::UnknownSetting, name);
        }
        QString valueText;
        if (it.value().isString()) {
            valueText = it.value().toString();
            // The word is stored as it stands, without a range test, which is the point of this
            // form: "unknown 0x0099" comes back as 0x0099. A text that is not of this form goes on
            // to the setting's own parser.
            if (const auto raw = ParseUnknownValueText(valueText.toStdString())) {
                profile.set(*s, *raw);
                continue;
            }
        } else if (it.value().isDouble()) {
            // The shortest digits that give the same double keep -12.8 as "-12.8"; a longer binary
            // tail would look finer than a tenth. Numbers then pass through the same parser as
            // strings.
            valueText = QString::number(it.value().toDouble(), 'g', QLocale::FloatingPointShortest);
        } else {
            // True, false, null, arrays and objects end here.
            return fail(ProfileError::BadValue, name);
        }
        const SettingValue v = ParseSettingValue(*s, valueText.toStdString());
        if (!v.ok()) {
            return fail(v.status == ValueStatus::OutOfRange ? ProfileError::OutOfRange
                                                            : ProfileError::BadValue,
                        name);
        }
        profile.set(*s, v.raw);
    }
    result.profile = profile;
    return result;
}

ProfileFile ReadProfileFile(const QString& path) {
    ProfileFile result;
    const QFileInfo info(path);
    // Must come before the open, which could already wait on a FIFO. A path that does not exist
    // passes on, so that the open reports the system's reason.
    if (info.exists() && !info.isFile()) {
        result.problem = FileProblem::NotAFile;
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.problem = FileProblem::CannotOpen;
        result.detail = file.errorString();
        return result;
    }
    // One byte more than allowed is asked for: 65536 bytes back is a file that just fits, 65537
    // one that is too large. The size is thus judged by what was read, and memory stays bounded.
    const QByteArray text = file.read(kMaxProfileFileBytes + 1);
    if (text.size() > kMaxProfileFileBytes) {
        result.problem = FileProblem::TooLarge;
        return result;
    }
    // `problem` stays None even when the text is refused, so a caller has to look at read.error as
    // well.
    result.read = ReadProfile(text);
    return result;
}

FileProblem SaveProfileFile(const QString& path, const QByteArray& text, QString& detail) {
    switch (SaveWholeFile(path, text, &detail)) {
        case SaveProblem::None:
            return FileProblem::None;
        case SaveProblem::NotAFile:
            return FileProblem::NotAFile;
        case SaveProblem::CannotOpen:
            return FileProblem::CannotOpen;
        case SaveProblem::CannotWrite:
            return FileProblem::CannotWrite;
    }
    // Reached only by a value outside the four cases; it counts as a failure, so that a save is
    // never reported as done by mistake.
    return FileProblem::CannotWrite;
}

std::vector<Difference> Compare(const Profile& expected, const Profile& actual) {
    std::vector<Difference> out;
    for (const Setting& s : ModuleSettings()) {
        const auto e = expected.value(s);
        const auto a = actual.value(s);
        // Raw words are compared, not texts, so words that belong to none of a setting's values
        // are told apart too.
        if (e && a && *e != *a) {
            // The pointer leads into the settings table, so a Difference does not depend on either
            // profile living on.
            out.push_back({&s, *e, *a});
        }
    }
    return out;
}

}  // namespace kvt
