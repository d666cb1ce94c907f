// SPDX-License-Identifier: GPL-3.0-or-later
// The profile file: what it looks like, what reads back, and what is refused.
#include "profile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#if defined(__unix__)
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#endif

namespace {

using kvt::FindSetting;
using kvt::Profile;
using kvt::ProfileError;
using kvt::ReadProfile;

// A complete profile in raw register words: every setting gets 0 first, then a few get values
// whose written form the tests know. Baud 11 is written as 115200, stop 2 as "2.0", parity 1 as
// "ODD", type 0x10 as "K", offset 5 as 0.5. The order matters, since the first loop would wipe the
// later values. No channel is marked unused.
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
    // Minus 12.8 in tenths, stored as the 16-bit word 0xFF80. It is the least value the range
    // allows and also the last line of the settings in the file.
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
    // Only the beginning and the end are compared letter for letter. Between them they fix the
    // order of the keys, the indentation, the final line break, and which values are numbers and
    // which are quoted.
    EXPECT_EQ(text.substr(0, head.size()), head);
    const std::string tail =
        "    \"ch9.error\": -12.8\n"
        "  }\n"
        "}\n";
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST(ProfileFile, ReadsBackWhatItWrote) {
    const kvt::ProfileRead r = ReadProfile(kvt::WriteProfile(Sample()));
    // An ASSERT, because the lines after it dereference the profile; on failure the reader's
    // detail is shown.
    ASSERT_TRUE(r.profile) << r.detail;
    // Compares raw words, so a value that changed its code on the way through text would show up
    // even if it printed the same.
    EXPECT_EQ(r.profile->values, Sample().values);
    EXPECT_EQ(r.profile->hardwareId, Sample().hardwareId);
    EXPECT_EQ(r.profile->readAt, Sample().readAt);
}

TEST(ProfileFile, TakesAHandWrittenPartialProfile) {
    const kvt::ProfileRead r = ReadProfile(R"({"format": "kvt7418-profile", "version": 1,
        "settings": {"ch2.type": "pt1000", "ch2.offset": "-1.5", "ch2.error": 3, "parity": "even"}})");
    ASSERT_TRUE(r.profile) << r.detail;
    // Names of choices are read regardless of case. The raw codes here are 0x01 for PT1000 and,
    // below, 2 for even parity.
    EXPECT_EQ(r.profile->value(*FindSetting("ch2.type")), 0x01);
    EXPECT_EQ(r.profile->value(*FindSetting("ch2.offset")), static_cast<std::uint16_t>(-15));
    // A number may be given in quotes, as the offset above, or bare, as here. Either way it is in
    // degrees: 3 becomes 30 tenths and "-1.5" becomes -15.
    EXPECT_EQ(r.profile->value(*FindSetting("ch2.error")), 30);
    EXPECT_EQ(r.profile->value(*FindSetting("parity")), 2);
    // A setting the file leaves out stays absent instead of becoming 0, which would be a real
    // value for many settings.
    EXPECT_FALSE(r.profile->has(*FindSetting("station")));
    EXPECT_FALSE(r.profile->hardwareId);
}

TEST(ProfileFile, RefusesWhatItCannotFullyUnderstand) {
    struct Case {
        const char* text;
        ProfileError error;
        // Null means the detail is not compared, as for text that is no JSON; an empty string
        // means the detail must be empty.
        const char* detail;
    };
    // Each refusal has its own kind and names the key or value at fault. Where a value is both too
    // fine and out of range, as -12.85 is, the fineness is reported: BadValue, while 12.8 is
    // OutOfRange. The version 1e300 fits no integer type, and converting such a double is
    // undefined in C++, so the reader has to judge it as a double first. In [4, 9, 4] the detail
    // is the channel listed twice.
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
        // Finer than the tenths the module keeps: never rounded to a neighbour.
        {R"({"format": "kvt7418-profile", "version": 1, "settings": {"ch4.offset": 0.05}})",
         ProfileError::BadValue, "ch4.offset"},
        {R"({"format": "kvt7418-profile", "version": 1, "settings": {"ch4.offset": -12.85}})",
         ProfileError::BadValue, "ch4.offset"},
        {R"({"format": "kvt7418-profile", "version": 1, "settings": {"ch4.error": "1.25"}})",
         ProfileError::BadValue, "ch4.error"},
        {R"({"format": "kvt7418-profile", "version": 1, "settings": {"ch1.type": "unknown 99"}})",
         ProfileError::BadValue, "ch1.type"},
        {R"({"format": "kvt7418-profile", "version": 1, "unusedChannels": 4, "settings": {}})",
         ProfileError::BadChannels, ""},
        {R"({"format": "kvt7418-profile", "version": 1, "unusedChannels": [4, 10], "settings": {}})",
         ProfileError::BadChannels, "10"},
        {R"({"format": "kvt7418-profile", "version": 1, "unusedChannels": [0], "settings": {}})",
         ProfileError::BadChannels, "0"},
        {R"({"format": "kvt7418-profile", "version": 1, "unusedChannels": [-3], "settings": {}})",
         ProfileError::BadChannels, "-3"},
        {R"({"format": "kvt7418-profile", "version": 1, "unusedChannels": [2.5], "settings": {}})",
         ProfileError::BadChannels, "2.5"},
        {R"({"format": "kvt7418-profile", "version": 1, "unusedChannels": ["4"], "settings": {}})",
         ProfileError::BadChannels, "\"4\""},
        {R"({"format": "kvt7418-profile", "version": 1, "unusedChannels": [4, 9, 4], "settings": {}})",
         ProfileError::BadChannels, "4"},
    };
    for (const Case& c : cases) {
        // Adds the JSON text to a failure's message, since all the cases share the same
        // expectations.
        SCOPED_TRACE(c.text);
        const kvt::ProfileRead r = ReadProfile(c.text);
        // A refused file gives no profile at all, not one with the settings that could be read.
        EXPECT_FALSE(r.profile);
        EXPECT_EQ(r.error, c.error);
        if (c.detail) {
            EXPECT_EQ(r.detail, c.detail);
        }
    }
}

// The channels a template leaves without a sensor: written after the ID only when there are any,
// read back as they were; a file without them has every channel in use.
TEST(ProfileFile, UnusedChannelsRoundTripAndDefaultToNone) {
    Profile p = Sample();
    // The mask counts from zero and the file from one: indexes 3 and 8 are written as channels 4
    // and 9.
    p.unusedChannels[3] = true;
    p.unusedChannels[8] = true;
    const std::string text = kvt::WriteProfile(p).toStdString();
    // Searching for the neighbouring lines as well pins the place of the key, between the ID and
    // the settings.
    EXPECT_NE(text.find("  \"hardwareId\": 4660,\n  \"unusedChannels\": [4, 9],\n  \"settings\""),
              std::string::npos)
        << text;
    const kvt::ProfileRead r = ReadProfile(QByteArray::fromStdString(text));
    ASSERT_TRUE(r.profile) << r.detail;
    EXPECT_EQ(r.profile->unusedChannels, p.unusedChannels);
    // With no unused channel the key is left out altogether, not written as an empty list, though
    // the reader below accepts an empty list too.
    EXPECT_EQ(kvt::WriteProfile(Sample()).indexOf("unusedChannels"), -1);
    const kvt::ProfileRead older = ReadProfile(R"({"format": "kvt7418-profile", "version": 1,
        "settings": {"ch1.type": "K"}})");
    ASSERT_TRUE(older.profile);
    EXPECT_EQ(older.profile->unusedChannels, kvt::ChannelMask{});
    const kvt::ProfileRead none = ReadProfile(R"({"format": "kvt7418-profile", "version": 1,
        "unusedChannels": [], "settings": {}})");
    ASSERT_TRUE(none.profile);
    EXPECT_EQ(none.profile->unusedChannels, kvt::ChannelMask{});
}

// A register word a module holds that is none of its setting's values (an input type the table
// does not have, an offset beyond a signed byte) is saved as its code, and read back as it.
TEST(ProfileFile, KeepsUnknownCodesAsTheirCodes) {
    Profile p = Sample();
    // As a plain number in a file, station 0 is refused as out of range. Written as an unknown
    // code it is kept, because here it records what a module really held.
    p.set(*FindSetting("station"), 0);
    p.set(*FindSetting("ch3.type"), 0x0099);
    // 0x00C8 is 200 tenths, or 20.0, beyond the largest offset of 12.7. Its low byte alone would
    // be -56, a valid offset of -5.6, so the whole word has to be kept.
    p.set(*FindSetting("ch5.offset"), 0x00C8);
    const std::string text = kvt::WriteProfile(p).toStdString();
    for (const char* line :
         {"\"station\": \"unknown 0x0000\",", "\"ch3.type\": \"unknown 0x0099\",",
          "\"ch5.offset\": \"unknown 0x00C8\","}) {
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
    const kvt::ProfileRead r = ReadProfile(QByteArray::fromStdString(text));
    ASSERT_TRUE(r.profile) << r.detail;
    EXPECT_EQ(r.profile->values, p.values);
    // And compare lists it against what a module holds.
    const std::vector<kvt::Difference> d = kvt::Compare(*r.profile, Sample());
    // Station, the type of CH3 and the offset of CH5, in the order of the settings table, which is
    // why index 1 below is the type. The first argument of Compare supplies the expected value,
    // the second the actual one.
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[1].setting->name, "ch3.type");
    EXPECT_EQ(d[1].expected, 0x0099);
    EXPECT_EQ(d[1].actual, 0x10);
}

#if defined(__unix__)

// Gives each test a temporary directory of its own, removed with the fixture, so a test may count
// on the directory holding only what it put there.
class ProfileFiles : public ::testing::Test {
protected:
    // Only builds the name; nothing is created, so it also serves for the file that must be
    // missing.
    QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
    // A failed ASSERT returns from this helper only, and the test goes on with the failure
    // recorded.
    void write(const QString& file, const QByteArray& text) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(text), text.size());
    }

    QTemporaryDir dir_;
};

// Only a regular file of a profile's size is read: a device is not read without end, a FIFO not
// waited on.
TEST_F(ProfileFiles, ReadsOnlyRegularFilesOfAProfilesSize) {
    const QString fifo = path("fifo");
    // Opening a FIFO to read normally blocks until someone opens it to write, and nobody does
    // here. A reader that opened it that way would hang this test instead of failing it.
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const QString big = path("big.json");
    // One byte over the limit. The size alone must decide, before the content is looked at.
    write(big, QByteArray(kvt::kMaxProfileFileBytes + 1, ' '));
    const QString fits = path("fits.json");
    // Padded with spaces to exactly the limit: white space after the JSON changes nothing, so this
    // shows that the limit itself is still allowed.
    write(fits, kvt::WriteProfile(Sample()).leftJustified(kvt::kMaxProfileFileBytes, ' '));
    struct Case {
        QString path;
        kvt::FileProblem problem;
    };
    const Case cases[] = {
        {"/dev/zero", kvt::FileProblem::NotAFile},
        {fifo, kvt::FileProblem::NotAFile},
        {dir_.path(), kvt::FileProblem::NotAFile},
        {big, kvt::FileProblem::TooLarge},
        {path("missing.json"), kvt::FileProblem::CannotOpen},
        {fits, kvt::FileProblem::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const kvt::ProfileFile f = kvt::ReadProfileFile(c.path);
        EXPECT_EQ(f.problem, c.problem);
        // A profile comes back only when there was no problem with the file, so callers can go by
        // either.
        EXPECT_EQ(f.read.profile.has_value(), c.problem == kvt::FileProblem::None);
    }
}

// A save never takes the place of a device, and a write that fails leaves the old file whole.
TEST_F(ProfileFiles, SaveFailsOnAFullDiskAndKeepsTheOldFile) {
    QString detail;
    EXPECT_EQ(kvt::SaveProfileFile("/dev/full", "{}", detail), kvt::FileProblem::NotAFile);
    struct stat device {};
    // Checks that the device node is still there. A save that writes a new file and renames it
    // over the path would, given the rights, have put a regular file in its place.
    ASSERT_EQ(::stat("/dev/full", &device), 0);
    EXPECT_TRUE(S_ISCHR(device.st_mode));

    const QString file = path("old.json");
    write(file, "old");
    // A file size limit: writes beyond it fail as on a full disk.
    rlimit saved{};
    // The limit holds for the whole process, so the old one is kept to be put back before anything
    // else writes.
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that the save can report.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered; a lowered hard limit could not be raised again without
    // privileges. The profile is well over 100 bytes, so its save cannot finish.
    small.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked only after the limit and the signal are restored, since a
    // failure message written to a redirected log could run into the limit too.
    const kvt::FileProblem full = kvt::SaveProfileFile(file, kvt::WriteProfile(Sample()), detail);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(full, kvt::FileProblem::CannotWrite);
    EXPECT_FALSE(detail.isEmpty());
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
    // The failed save must not leave a partly written temporary file beside the old one.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{"old.json"});

    // The same path saves once the limit is lifted, so the failure above came from the limit and
    // left nothing in the way.
    EXPECT_EQ(kvt::SaveProfileFile(file, "new", detail), kvt::FileProblem::None);
    // A QFile that is already open cannot be opened again, and a handle kept open could still show
    // the old content if the save replaced the file.
    old.close();
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("new"));
}

#endif

}  // namespace
