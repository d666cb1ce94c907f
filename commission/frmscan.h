// SPDX-License-Identifier: GPL-3.0-or-later
// frmScan: the station scan window: asks every station of a range on the open line and lists
// each module that answers, with its hardware ID, as it is found. A double-click puts the
// station into the main window's station box.
//
// Architecture. A JobWindow running one ScanJob (jobs.h, the same as `kvt7418-cli scan`) on
// the borrowed line; the list fills from the job's found() signal.
#pragma once

#include "jobwindow.h"

class QLabel;
class QSpinBox;
class QTableWidget;

namespace kvt {

class frmScan : public JobWindow {
    Q_OBJECT
public:
    explicit frmScan(const CommissionServices& services, QWidget* parent = nullptr);

    void StartScan();
    QTableWidget* List() const { return list_; }
    QString SummaryText() const;

protected:
    void SetRunning(bool running) override;

private:
    QSpinBox* spnFrom_ = nullptr;
    QSpinBox* spnTo_ = nullptr;
    QSpinBox* spnMargin_ = nullptr;
    QPushButton* cmdStart_ = nullptr;
    QTableWidget* list_ = nullptr;
    QLabel* lblSummary_ = nullptr;
};

}  // namespace kvt
