// SPDX-License-Identifier: GPL-3.0-or-later
// frmProfile: the configuration profile window: save a module's settings to a file, compare
// a module with a file, restore a file to a module, and commission a batch: one template to
// module after module, each found on the line by itself, given the next station, checked, and
// written into the commissioning report and a certificate of its own.
//
// Architecture. A JobWindow: each button borrows the main window's line for one job of
// jobs.h / clone.h (the same ones kvt7418-cli runs) and shows its result in the text box
// below. Save, compare and restore work on the module at the station in the main window's
// station box (after a restore that moved it, the station box follows it); the batch's
// "下一个模块" runs one CloneJob, which finds the module itself, and records it (checkreport.h).
#pragma once

#include <map>
#include <optional>

#include "checkreport.h"
#include "clone.h"
#include "jobwindow.h"
#include "profile.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QSpinBox;

namespace kvt {

class frmProfile : public JobWindow {
    Q_OBJECT
public:
    explicit frmProfile(const CommissionServices& services, QWidget* parent = nullptr);

    void Save();
    void CompareWithFile();
    void Restore();
    // The batch: the template, the report file and the certificates' folder, chosen once; then
    // one module each press of "下一个模块".
    void ChooseTemplate();
    void ChooseReport();
    void ChooseCertificateFolder();
    void NextModule();

    QString ResultText() const;
    // The batch's line in large type: the last module's verdict and what to do next.
    QString VerdictText() const;
    int NextStation() const;

protected:
    void SetRunning(bool running) override;

private:
    std::optional<Profile> LoadProfile(const QString& path);
    // setting::RestartValue of the console's settings.
    std::uint16_t RestartValue() const;
    RestoreJob::Questions Questions();
    CloneJob::Questions CloneQuestions();
    void Show(const QString& text);
    QString RestoreSummary(const RestoreJob::Result& r) const;
    // What a clone did and what it left behind, and the line in large type.
    void ShowClone(const CloneJob::Result& r, const CloneRecord& record);
    QString CheckSummary(const SensorCheckJob::Result& check) const;

    QPushButton* cmdSave_ = nullptr;
    QPushButton* cmdCompare_ = nullptr;
    QPushButton* cmdRestore_ = nullptr;
    QCheckBox* chkSerial_ = nullptr;
    QCheckBox* chkWriteAll_ = nullptr;
    QPushButton* cmdTemplate_ = nullptr;
    QPushButton* cmdReport_ = nullptr;
    QPushButton* cmdCertificates_ = nullptr;
    QPushButton* cmdNextModule_ = nullptr;
    QSpinBox* spnNextStation_ = nullptr;
    QLabel* lblBatch_ = nullptr;
    QLabel* lblVerdict_ = nullptr;
    QPlainTextEdit* txtResult_ = nullptr;

    std::optional<Profile> template_;
    QString templatePath_;
    std::optional<ReportFile> report_;
    QString certificateFolder_;
    // The restart question is asked once a template.
    bool restartConfirmed_ = false;
    // Modules cloned since the window opened, by hardware ID, for a batch without a report.
    std::map<std::uint16_t, ReportFile::Entry> cloned_;
};

}  // namespace kvt
