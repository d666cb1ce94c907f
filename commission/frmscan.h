// SPDX-License-Identifier: GPL-3.0-or-later
// frmScan: the station scan window: asks every station of a range on the open line and lists
// each module that answers, with its hardware ID and serial settings, as it is found; or sweeps
// every baud rate, parity and stop bits a module can run at as well. A double-click puts the
// station into the main window's station box; the list can be copied and saved as CSV.
//
// Architecture. A JobWindow running one ScanJob (jobs.h, the same as `kvt7418-cli scan`) or one
// SweepJob (sweepjob.h) on the borrowed line; the list fills from the job's found() signal and
// is kept as SweepJob::Module entries, which the table, the clipboard and the file show.
#pragma once

#include <vector>

#include "jobwindow.h"
#include "sweepjob.h"

class QCheckBox;
class QLabel;
class QSpinBox;
class QTableWidget;

namespace kvt {

class frmScan : public JobWindow {
    Q_OBJECT
public:
    explicit frmScan(const CommissionServices& services, QWidget* parent = nullptr);

    void StartScan();
    // The list to the clipboard: tab-separated, with the table's headings.
    void CopyList();
    // The list to a CSV file the user names.
    void SaveList();
    QTableWidget* List() const { return list_; }
    QString SummaryText() const;
    // The list as CSV (RFC 4180, CR LF): station,id,baud,stop,parity,registers.
    QByteArray ListCsv() const;
    // The stations of the modules found, ascending, each once.
    std::vector<int> Stations() const;

protected:
    void SetRunning(bool running) override;

private:
    void Add(const SweepJob::Module& m);
    // One row per module: as shown (the headings first, texts in the UI's language) or as the
    // file has it.
    std::vector<QStringList> Rows(bool shown) const;

    QSpinBox* spnFrom_ = nullptr;
    QSpinBox* spnTo_ = nullptr;
    QSpinBox* spnMargin_ = nullptr;
    QCheckBox* chkSweep_ = nullptr;
    QCheckBox* chkFirst_ = nullptr;
    QPushButton* cmdStart_ = nullptr;
    QPushButton* cmdCopy_ = nullptr;
    QPushButton* cmdSave_ = nullptr;
    QTableWidget* list_ = nullptr;
    QLabel* lblSummary_ = nullptr;
    std::vector<SweepJob::Module> modules_;
};

}  // namespace kvt
