// SPDX-License-Identifier: GPL-3.0-or-later
// AlarmDialog: the alarm settings of the live view's runs ("报警设置"). The defaults of every
// channel of every station (high and low limit, hysteresis, delay, the fault alarm) and the
// no-answer count are edited here, and in a table what differs for chosen stations and channels
// (the overrides, one a row, later rows winning): a cell left "as the default" changes nothing.
// The cells are text as a technician types it; they are read when the settings are asked for,
// and the alarm file's reader judges the whole. Opens and saves alarm files, the format
// `kvt7418-cli watch --alarms` reads too (README, "Alarm files").
#pragma once

#include <QDialog>
#include <functional>
#include <optional>

#include "alarms.h"
#include "filechoice.h"

class QCheckBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QSpinBox;
class QTableWidget;

namespace kvt::live {

class AlarmDialog : public QDialog {
    Q_OBJECT
public:
    using ChooseFile = std::function<QString(QWidget* parent, const FileRequest& request)>;

    // `settings` empty: alarms off. `path`: the file they came from, if any.
    AlarmDialog(const std::optional<monitor::AlarmSettings>& settings, const QString& path,
                ChooseFile chooseFile, QWidget* parent = nullptr);

    // As the fields and the table say (a row that does not read is left out, Problem() names
    // it); empty with alarms switched off.
    std::optional<monitor::AlarmSettings> Settings() const;
    // The file last opened or saved; empty for none.
    QString Path() const { return path_; }
    // What is wrong with the fields or the table's first bad row (a low limit not below the high
    // one, a station outside the module's range); empty when nothing.
    QString Problem() const;

    // An alarm file into the fields; false, with the reason shown, when it does not read.
    bool Load(const QString& path);
    // The settings into an alarm file; false, with the reason shown, when it cannot be written.
    bool Save(const QString& path);

    void accept() override;

private:
    void Show(const std::optional<monitor::AlarmSettings>& settings);
    void SetMessage(const QString& text);
    void AddRow(const monitor::AlarmOverride& o);
    // The table's rows that read, in order; `problem` (if given) gets the first that does not.
    std::vector<monitor::AlarmOverride> Rows(QString* problem) const;
    std::optional<monitor::AlarmOverride> ReadRow(int row, QString& problem) const;

    ChooseFile chooseFile_;
    QString path_;
    QGroupBox* grpAlarms_ = nullptr;
    QCheckBox* chkHigh_ = nullptr;
    QDoubleSpinBox* spnHigh_ = nullptr;
    QCheckBox* chkLow_ = nullptr;
    QDoubleSpinBox* spnLow_ = nullptr;
    QDoubleSpinBox* spnHysteresis_ = nullptr;
    QDoubleSpinBox* spnDelay_ = nullptr;
    QCheckBox* chkFault_ = nullptr;
    QSpinBox* spnNoAnswer_ = nullptr;
    QTableWidget* tblOverrides_ = nullptr;
    QLabel* lblFile_ = nullptr;
    QLabel* lblMessage_ = nullptr;
};

}  // namespace kvt::live
