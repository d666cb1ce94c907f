// SPDX-License-Identifier: GPL-3.0-or-later
// What the alarm file and the logger's plant configuration share: a JSON object that names its
// format and version, read field by field so that the first fault found is reported with the
// place it is at ("overrides[2].high", or a line and column for broken JSON) and in the UI's
// language. Unknown fields are faults too: a mistyped name would otherwise be ignored.
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <initializer_list>
#include <optional>

namespace kvt::monitor {

enum class FileProblemKind {
    None,
    NotJson,      // where: "line L, column C"
    WrongFormat,  // no "format" naming this kind of file
    BadVersion,   // no version, or one this program does not know
    UnknownField,
    Missing,
    WrongType,
    BadValue,
};

struct FileProblem {
    FileProblemKind kind = FileProblemKind::None;
    QString where;  // the field's path, or the place of broken JSON
    QString text;   // the whole message, in the UI's language

    explicit operator bool() const { return kind != FileProblemKind::None; }
};

// The top-level object of a file of `format` (e.g. "kvt7418-alarms") at a version up to
// `version`; `name` is the kind of file as the message names it.
std::optional<QJsonObject> OpenJsonFile(const QByteArray& bytes, const char* format, int version,
                                        const QString& name, FileProblem& problem);

// The fields of one JSON object. Each getter returns nothing for an absent field (with
// Required, a Missing problem) and for a field of the wrong type (a WrongType problem). The
// first problem is kept; once there is one, every getter returns nothing.
class JsonFields {
public:
    JsonFields(QJsonObject object, QString path, FileProblem& problem);

    // A problem for the first field whose name is not in `known`.
    bool OnlyKnown(std::initializer_list<const char*> known);
    bool Has(const char* key) const { return object_.contains(QLatin1String(key)); }
    // Present and null: a setting switched off.
    bool IsNull(const char* key) const;
    bool Required(const char* key);

    std::optional<double> Number(const char* key);
    // A whole number within [min, max].
    std::optional<qint64> Whole(const char* key, qint64 min, qint64 max);
    std::optional<QString> Text(const char* key);
    // A number in its shortest decimal form, or a text.
    std::optional<QString> NumberOrText(const char* key);
    std::optional<bool> Flag(const char* key);
    std::optional<QJsonObject> Object(const char* key);
    std::optional<QJsonArray> List(const char* key);

    // "lines[2].port": the path of a field of this object, or of an item of a list field.
    QString PathOf(const char* key) const;
    static QString ItemPath(const QString& listPath, int index);

    // A BadValue problem at `where` (a path) with the reason `why`; false, to be returned.
    bool Bad(const QString& where, const QString& why);
    bool ok() const { return !problem_; }

private:
    // The field's value when it is there and `accepts` it; for a value of another type a
    // WrongType problem that names `expected` (a marked text).
    std::optional<QJsonValue> Value(const char* key, bool (*accepts)(const QJsonValue&),
                                    const char* expected);
    bool WrongType(const char* key, const QString& expected);

    QJsonObject object_;
    QString path_;
    FileProblem& problem_;
};

// A value as compact JSON text: 1.5, "CH1", null.
QByteArray JsonText(const QJsonValue& value);

// A BadValue problem for the caller that holds no JsonFields.
void SetBadValue(FileProblem& problem, const QString& where, const QString& why);

}  // namespace kvt::monitor
