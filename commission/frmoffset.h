// SPDX-License-Identifier: GPL-3.0-or-later
// frmOffsetWizard: the offset wizard window: one channel, or every channel whose sensor sits in
// the same bath, gets the offset that brings its reading to a reference thermometer's. The
// technician types the reference's reading and how many readings to average; the window shows
// the current and the new offset with the mean reading before and the one expected after, asks,
// and then shows what was read back and what the module reads now.
//
// Architecture. A JobWindow running one OffsetJob (offsetjob.h, widget-free, so that the command
// line can run it too) on the borrowed line, for the module at the main window's station; the
// table fills from the job's proposed() signal and its result, the question goes through the
// services' ask.
#pragma once

#include "jobwindow.h"
#include "offsetjob.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTableWidget;

namespace kvt {

class frmOffsetWizard : public JobWindow {
    Q_OBJECT
public:
    explicit frmOffsetWizard(const CommissionServices& services, QWidget* parent = nullptr);

    void StartWizard();
    QTableWidget* Table() const { return table_; }
    QString SummaryText() const;

protected:
    void SetRunning(bool running) override;

private:
    void ShowChannels(const OffsetJob::Options& options,
                      const std::vector<OffsetJob::Channel>& channels);
    bool AskToWrite(const std::vector<OffsetJob::Channel>& channels);
    QString Summary(const OffsetJob& job) const;

    QComboBox* cboChannel_ = nullptr;
    QLineEdit* txtReference_ = nullptr;
    QSpinBox* spnReadings_ = nullptr;
    QPushButton* cmdStart_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLabel* lblSummary_ = nullptr;
};

}  // namespace kvt
