// SPDX-License-Identifier: GPL-3.0-or-later
// The profile file: what it looks like, what reads back, and what is refused.
#include "profile.h"

#include <gtest/gtest.h>

namespace {

using kvt::FindSetting;
using kvt::Profile;
using kvt::ProfileError;
using kvt::ReadProfile;

Profile Sample() {
    Profile p;
    p.readAt = "2026-12-31T11:05:00Z";
    p.consoleVersion = "1.0";
    p.hardwareId = 4660;
    for (const kvt::Setting& s : kvt::ModuleSettings()) {
        p.set(s, 0);
    }
    p.set(*FindSetting("station"), 7);
    p.set(*FindSetting("baud"), 11);
    p.set(*FindSetting("stop"), 2);
    p.set(*FindSetting("parity"), 1);
    for (const kvt::Setting& s : kvt::ModuleSettings()) {
        if (s.kind == kvt::SettingKind::InputType) {
            p.set(s, 0x10);
        }
    }
    p.set(*FindSetting("ch1.offset"), 5);
    p.set(*FindSetting("ch9.error"), static_cast<std::uint16_t>(-128));
    return p;
}

TEST(ProfileFile, WritesTheDocumentedFormInTableOrder) {
    const std::string text = kvt::WriteProfile(Sample()).toStdString();
    const std::string head =
        "{\n"
        "  \"format\": \"kvt7418-profile\",\n"
        "  \"version\": 1,\n"
        "  \"readAt\": \"2026-12-31T11:05:00Z\",\n"
        "  \"consoleVersion\": \"1.0\",\n"
        "  \"hardwareId\": 4660,\n"
        "  \"settings\": {\n"
        "    \"station\": 7,\n"
        "    \"baud\": 115200,\n"
        "    \"stop\": \"2.0\",\n"
        "    \"parity\": \"ODD\",\n"
        "    \"ch1.type\": \"K\",\n"
        "    \"ch1.offset\": 0.5,\n"
        "    \"ch1.error\": 0,\n"
        "    \"ch2.type\": \"K\",\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    const std::string tail =
        "    \"ch9.error\": -12.8\n"
        "  }\n"
        "}\n";
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST(ProfileFile, ReadsBackWhatItWrote) {
    const kvt::ProfileRead r = ReadProfile(kvt::WriteProfile(Sample()));
    ASSERT_TRUE(r.profile) << r.detail;
    EXPECT_EQ(r.profile->values, Sample().values);
    EXPECT_EQ(r.profile->hardwareId, Sample().hardwareId);
    EXPECT_EQ(r.profile->readAt, Sample().readAt);
}

TEST(ProfileFile, TakesAHandWrittenPartialProfile) {
    const kvt::ProfileRead r = ReadProfile(R"({"format": "kvt7418-profile", "version": 1,
        "settings": {"ch2.type": "pt1000", "ch2.offset": "-1.5", "ch2.error": 3, "parity": "even"}})");
    ASSERT_TRUE(r.profile) << r.detail;
    EXPECT_EQ(r.profile->value(*FindSetting("ch2.type")), 0x01);
    EXPECT_EQ(r.profile->value(*FindSetting("ch2.offset")), static_cast<std::uint16_t>(-15));
    EXPECT_EQ(r.profile->value(*FindSetting("ch2.error")), 30);
    EXPECT_EQ(r.profile->value(*FindSetting("parity")), 2);
    EXPECT_FALSE(r.profile->has(*FindSetting("station")));
    EXPECT_FALSE(r.profile->hardwareId);
}

TEST(ProfileFile, RefusesWhatItCannotFullyUnderstand) {
    struct Case {
        const char* text;
        ProfileError error;
        const char* detail;
    };
    const Case cases[] = {
        {"", ProfileError::NotJson, nullptr},
        {"{\"format\": \"kvt7418-profile\",", ProfileError::NotJson, nullptr},
        {"[1, 2]", ProfileError::NotAProfile, ""},
        {R"({"version": 1, "settings": {}})", ProfileError::NotAProfile, ""},
        {R"({"format": "other", "version": 1, "settings": {}})", ProfileError::NotAProfile, ""},
        {R"({"format": "kvt7418-profile", "version": 2, "settings": {}})",
         ProfileError::NewerVersion, "2"},
        {R"({"format": "kvt7418-profile", "version": "1", "settings": {}})", ProfileError::BadField,
         "version"},
        {R"({"format": "kvt7418-profile", "version": 1.5, "settings": {}})", ProfileError::BadField,
         "version"},
        {R"({"format": "kvt7418-profile", "version": 1e300, "settings": {}})",
         ProfileError::BadField, "version"},
        {R"({"format": "kvt7418-profile", "version": 1})", ProfileError::BadField, "settings"},
        {R"({"format": "kvt7418-profile", "version": 1, "hardwareId": 70000, "settings": {}})",
         ProfileError::BadField, "hardwareId"},
        {R"({"format": "kvt7418-profile", "version": 1, "readAt": 5, "settings": {}})",
         ProfileError::BadField, "readAt"},
        {R"({"format": "kvt7418-profile", "version": 1, "settings": {"ch10.type": "K"}})",
         ProfileError::UnknownSetting, "ch10.type"},
        {R"({"format": "kvt7418-profile", "version": 1, "settings": {"ch1.type": "X"}})",
         ProfileError::BadValue, "ch1.type"},
        {R"({"format": "kvt7418-profile", "version": 1, "settings": {"ch1.type": true}})",
         ProfileError::BadValue, "ch1.type"},
        {R"({"format": "kvt7418-profile", "version": 1, "settings": {"station": 5.5}})",
         ProfileError::BadValue, "station"},
        {R"({"format": "kvt7418-profile", "version": 1, "settings": {"station": 0}})",
         ProfileError::OutOfRange, "station"},
        {R"({"format": "kvt7418-profile", "version": 1, "settings": {"baud": 43000}})",
         ProfileError::OutOfRange, "baud"},
        {R"({"format": "kvt7418-profile", "version": 1, "settings": {"ch4.offset": 12.8}})",
         ProfileError::OutOfRange, "ch4.offset"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const kvt::ProfileRead r = ReadProfile(c.text);
        EXPECT_FALSE(r.profile);
        EXPECT_EQ(r.error, c.error);
        if (c.detail) {
            EXPECT_EQ(r.detail, c.detail);
        }
    }
}

}  // namespace
