// SPDX-License-Identifier: GPL-3.0-or-later
// frmProfile: the configuration profile window: save a module's settings to a file, compare
// a module with a file, restore a file to a module, and clone one profile to module after
// module with a stepping station and a commissioning report.
//
// Architecture. A JobWindow: each button borrows the main window's line for one job of
// jobs.h / clone.h (the same ones kvt7418-cli runs) and shows its result in the text box
// below. The module is the one at the station in the main window's station box; after a
// restore that moved it (or a clone), the station box follows it.
#pragma once

#include <optional>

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
    // Chooses the profile clones are made from, and the report file.
    void ChooseCloneProfile();
    void ChooseReport();
    void CloneNext();

    QString ResultText() const;
    int NextStation() const;

protected:
    void SetRunning(bool running) override;

private:
    std::optional<Profile> LoadProfile(const QString& path);
    // setting::RestartValue of the console's settings.
    std::uint16_t RestartValue() const;
    RestoreJob::Questions Questions();
    RestoreJob::Questions CloneQuestions();
    void Show(const QString& text);
    QString RestoreSummary(const RestoreJob::Result& r) const;

    QPushButton* cmdSave_ = nullptr;
    QPushButton* cmdCompare_ = nullptr;
    QPushButton* cmdRestore_ = nullptr;
    QCheckBox* chkSerial_ = nullptr;
    QPushButton* cmdCloneProfile_ = nullptr;
    QPushButton* cmdReport_ = nullptr;
    QPushButton* cmdClone_ = nullptr;
    QSpinBox* spnNextStation_ = nullptr;
    QLabel* lblClone_ = nullptr;
    QPlainTextEdit* txtResult_ = nullptr;

    std::optional<Profile> cloneProfile_;
    QString cloneProfilePath_;
    QString reportPath_;
    struct {
        bool offsets = false;
        bool restart = false;
    } cloneConfirmed_;
    int nextStation_ = 1;
};

}  // namespace kvt
