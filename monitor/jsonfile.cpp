// SPDX-License-Identifier: GPL-3.0-or-later
#include "jsonfile.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <utility>

namespace kvt::monitor {

namespace {

// Checks a JSON file from the outside in and records what is wrong with it. OpenJsonFile deals
// with syntax, format name and version and returns the top object, which a caller can wrap in
// JsonFields to read its fields; the typed getters there all go through Value. Faults end up in
// one FileProblem owned by the caller, and Set writes to it only while it is empty, so follow-up
// faults cannot hide the first. An empty result may mean an absent field or a fault, and ok()
// tells the two apart.
void Set(FileProblem& problem, FileProblemKind kind, const QString& where, const QString& text) {
    if (!problem) {
        problem = {kind, where, text};
    }
}

// The line and column (in characters) of a byte offset of UTF-8 text, from 1.
std::pair<int, int> LineAndColumn(const QByteArray& bytes, int offset) {
    int line = 1;
    int column = 1;
    for (int i = 0; i < std::min<int>(offset, bytes.size()); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '\n') {
            ++line;
            column = 1;
        } else if ((c & 0xC0) != 0x80) {
            // Bytes of the form 10xxxxxx continue a UTF-8 character and are skipped, so a Chinese
            // character of three bytes moves the column by one.
            ++column;
        }
    }
    return {line, column};
}

}  // namespace

QByteArray JsonText(const QJsonValue& value) {
    // A document holds an array or an object: the value is the one item of an array.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Cuts off the array's brackets: "[1.5]" is 5 bytes long, and the 3 from index 1 are "1.5".
    return array.mid(1, array.size() - 2);
}

// Goes through Set, so a problem found earlier stays as it is.
void SetBadValue(FileProblem& problem, const QString& where, const QString& why) {
    Set(problem, FileProblemKind::BadValue, where, QStringLiteral("%1: %2").arg(where, why));
}

std::optional<QJsonObject> OpenJsonFile(const QByteArray& bytes, const char* format, int version,
                                        const QString& name, FileProblem& problem) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (doc.isNull()) {
        // Qt's offset is just past the character that broke the parse, but for garbage at
        // the end, where it is at the garbage.
        const int at = error.error == QJsonParseError::GarbageAtEnd ? error.offset
                                                                    : std::max(0, error.offset - 1);
        // An offset of 7 from a bad character means byte 6, which is column 7 on a first line of
        // plain ASCII.
        const auto [line, column] = LineAndColumn(bytes, at);
        const QString where =
            QCoreApplication::translate("kvt::monitor", "第 %1 行第 %2 列").arg(line).arg(column);
        Set(problem, FileProblemKind::NotJson, where,
            QCoreApplication::translate("kvt::monitor", "不是 JSON 文件: %1, %2")
                .arg(where, error.errorString()));
        return std::nullopt;
    }
    const QJsonObject top = doc.object();
    // For an array at the top, object() gives an empty object, so the lookup above does no harm. A
    // missing "format", or one that is not a text, reads as an empty text and fails the comparison
    // with the expected name.
    if (!doc.isObject() || top.value(QLatin1String("format")).toString() != QLatin1String(format)) {
        Set(problem, FileProblemKind::WrongFormat, QStringLiteral("format"),
            QCoreApplication::translate("kvt::monitor", "不是%1 (应有 \"format\": \"%2\")")
                .arg(name, QLatin1String(format)));
        return std::nullopt;
    }
    const QJsonValue v = top.value(QLatin1String("version"));
    const double n = v.toDouble(-1);
    // JSON knows no integers, so wholeness is tested on the double. With `version` 2, the values 1
    // and 2 pass, while 0, 1.5 and 3 are refused; a missing version or one given as text has
    // become -1 and is refused as well.
    if (!v.isDouble() || n < 1 || n != std::floor(n) || n > version) {
        Set(problem, FileProblemKind::BadVersion, QStringLiteral("version"),
            QCoreApplication::translate("kvt::monitor",
                                        "version: %1 不是%2的格式版本 (本程序读 %3)")
                .arg(QString::fromUtf8(JsonText(v)), name,
                     version == 1 ? QStringLiteral("1") : QStringLiteral("1~%1").arg(version)));
        return std::nullopt;
    }
    return top;
}

// The problem is held by reference and must outlive this object. Readers of nested objects can be
// given the same one, so that a fault in any of them stops the others.
JsonFields::JsonFields(QJsonObject object, QString path, FileProblem& problem)
    : object_(std::move(object)), path_(std::move(path)), problem_(problem) {}

QString JsonFields::PathOf(const char* key) const {
    // The top object has an empty path, and its fields are named without a leading dot.
    return path_.isEmpty() ? QString::fromUtf8(key) : path_ + '.' + QString::fromUtf8(key);
}

QString JsonFields::ItemPath(const QString& listPath, int index) {
    return QStringLiteral("%1[%2]").arg(listPath).arg(index);
}

bool JsonFields::OnlyKnown(std::initializer_list<const char*> known) {
    // QJsonObject keeps its keys sorted, so with several unknown fields the one reported is the
    // first by name, not by place in the file. The ok() test ends the loop there, and skips it
    // when a problem already exists.
    for (auto it = object_.begin(); it != object_.end() && ok(); ++it) {
        if (std::none_of(known.begin(), known.end(),
                         [&it](const char* k) { return it.key() == QLatin1String(k); })) {
            const QString where = path_.isEmpty() ? it.key() : path_ + '.' + it.key();
            Set(problem_, FileProblemKind::UnknownField, where,
                QCoreApplication::translate("kvt::monitor", "%1: 未知的字段").arg(where));
        }
    }
    return ok();
}

// The typed getters take null for a wrong type, so where null is allowed this has to be asked
// before calling them.
bool JsonFields::IsNull(const char* key) const {
    return Has(key) && object_.value(QLatin1String(key)).isNull();
}

// Checks presence only: a null field passes. The result is false after any earlier problem too,
// not just for this key.
bool JsonFields::Required(const char* key) {
    if (ok() && !Has(key)) {
        Set(problem_, FileProblemKind::Missing, PathOf(key),
            QCoreApplication::translate("kvt::monitor", "%1: 缺少此项").arg(PathOf(key)));
    }
    return ok();
}

bool JsonFields::WrongType(const char* key, const QString& expected) {
    Set(problem_, FileProblemKind::WrongType, PathOf(key),
        QCoreApplication::translate("kvt::monitor", "%1: 应为 %2").arg(PathOf(key), expected));
    return false;
}

bool JsonFields::Bad(const QString& where, const QString& why) {
    SetBadValue(problem_, where, why);
    return false;
}

// `accepts` is a plain function pointer, so the lambdas passed in cannot capture anything.
// `expected` arrives untranslated: QT_TRANSLATE_NOOP at the callers marks it for the translation
// tools, and the lookup happens here, when it is needed.
std::optional<QJsonValue> JsonFields::Value(const char* key, bool (*accepts)(const QJsonValue&),
                                            const char* expected) {
    // An absent field is no fault here; a caller that needs it calls Required as well.
    if (!ok() || !Has(key)) {
        return std::nullopt;
    }
    const QJsonValue v = object_.value(QLatin1String(key));
    if (!accepts(v)) {
        WrongType(key, QCoreApplication::translate("kvt::monitor", expected));
        return std::nullopt;
    }
    return v;
}

std::optional<double> JsonFields::Number(const char* key) {
    const auto v = Value(
        key, [](const QJsonValue& v) { return v.isDouble(); },
        QT_TRANSLATE_NOOP("kvt::monitor", "数字"));
    return v ? std::optional<double>(v->toDouble()) : std::nullopt;
}

std::optional<qint64> JsonFields::Whole(const char* key, qint64 min, qint64 max) {
    const std::optional<double> n = Number(key);
    // Absent or already reported by Number, so no message is added.
    if (!n) {
        return std::nullopt;
    }
    // Both limits are included: for 1 to 10, the values 1, 10 and 2.0 pass, while 0, 11 and 2.5 do
    // not. The test has to come before the cast below, since converting a double that does not fit
    // into qint64 is undefined.
    if (*n != std::floor(*n) || *n < static_cast<double>(min) || *n > static_cast<double>(max)) {
        Bad(PathOf(key),
            QCoreApplication::translate("kvt::monitor", "应为 %1~%2 之间的整数").arg(min).arg(max));
        return std::nullopt;
    }
    return static_cast<qint64>(*n);
}

std::optional<QString> JsonFields::Text(const char* key) {
    const auto v = Value(
        key, [](const QJsonValue& v) { return v.isString(); },
        QT_TRANSLATE_NOOP("kvt::monitor", "文字 (\"...\")"));
    return v ? std::optional<QString>(v->toString()) : std::nullopt;
}

std::optional<QString> JsonFields::NumberOrText(const char* key) {
    const auto v = Value(
        key, [](const QJsonValue& v) { return v.isDouble() || v.isString(); },
        QT_TRANSLATE_NOOP("kvt::monitor", "数字或文字"));
    if (!v) {
        return std::nullopt;
    }
    // The shortest digits that read back as the same double, so 0.1 stays "0.1". The caller cannot
    // tell the number 5 from the text "5".
    return v->isDouble() ? QString::number(v->toDouble(), 'g', QLocale::FloatingPointShortest)
                         : v->toString();
}

// Takes JSON's true and false alone; 0, 1 or "true" are wrong types.
std::optional<bool> JsonFields::Flag(const char* key) {
    const auto v = Value(
        key, [](const QJsonValue& v) { return v.isBool(); },
        QT_TRANSLATE_NOOP("kvt::monitor", "true 或 false"));
    return v ? std::optional<bool>(v->toBool()) : std::nullopt;
}

std::optional<QJsonObject> JsonFields::Object(const char* key) {
    const auto v = Value(
        key, [](const QJsonValue& v) { return v.isObject(); },
        QT_TRANSLATE_NOOP("kvt::monitor", "对象 ({...})"));
    return v ? std::optional<QJsonObject>(v->toObject()) : std::nullopt;
}

// The type of the items is not checked here; ItemPath gives the path for reporting a fault in one
// of them.
std::optional<QJsonArray> JsonFields::List(const char* key) {
    const auto v = Value(
        key, [](const QJsonValue& v) { return v.isArray(); },
        QT_TRANSLATE_NOOP("kvt::monitor", "列表 ([...])"));
    return v ? std::optional<QJsonArray>(v->toArray()) : std::nullopt;
}

}  // namespace kvt::monitor
