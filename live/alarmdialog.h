// SPDX-License-Identifier: GPL-3.0-or-later
// AlarmDialog: the alarm settings of the live view's runs ("报警设置"). The defaults of every
// channel of every station (high and low limit, hysteresis, delay, the fault alarm) and the
// no-answer count are edited here; what an alarm file says of chosen stations and channels (its
// overrides) is kept as it is. Opens and saves alarm files, the format `kvt7418-cli watch
// --alarms` reads too (README, "Alarm files").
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

namespace kvt::live {

class AlarmDialog : public QDialog {
    Q_OBJECT
public:
    using ChooseFile = std::function<QString(QWidget* parent, const FileRequest& request)>;

    // `settings` empty: alarms off. `path`: the file they came from, if any.
    AlarmDialog(const std::optional<monitor::AlarmSettings>& settings, const QString& path,
                ChooseFile chooseFile, QWidget* parent = nullptr);

    // As the fields say; empty with alarms switched off.
    std::optional<monitor::AlarmSettings> Settings() const;
    // The file last opened or saved; empty for none.
    QString Path() const { return path_; }
    // What is wrong with the fields (a low limit not below the high one); empty when nothing.
    QString Problem() const;

    // An alarm file into the fields; false, with the reason shown, when it does not read.
    bool Load(const QString& path);
    // The settings into an alarm file; false, with the reason shown, when it cannot be written.
    bool Save(const QString& path);

    void accept() override;

private:
    void Show(const std::optional<monitor::AlarmSettings>& settings);
    void SetMessage(const QString& text);

    ChooseFile chooseFile_;
    QString path_;
    std::vector<monitor::AlarmOverride> overrides_;  // as the file had them
    QGroupBox* grpAlarms_ = nullptr;
    QCheckBox* chkHigh_ = nullptr;
    QDoubleSpinBox* spnHigh_ = nullptr;
    QCheckBox* chkLow_ = nullptr;
    QDoubleSpinBox* spnLow_ = nullptr;
    QDoubleSpinBox* spnHysteresis_ = nullptr;
    QDoubleSpinBox* spnDelay_ = nullptr;
    QCheckBox* chkFault_ = nullptr;
    QSpinBox* spnNoAnswer_ = nullptr;
    QLabel* lblOverrides_ = nullptr;
    QLabel* lblFile_ = nullptr;
    QLabel* lblMessage_ = nullptr;
};

}  // namespace kvt::live
