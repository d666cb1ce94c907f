// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmscan.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include "registers.h"

namespace kvt {

frmScan::frmScan(const CommissionServices& services, QWidget* parent)
    : JobWindow(services, parent) {
    setObjectName(QStringLiteral("frmScan"));
    setWindowTitle(tr("站地址扫描"));
    auto* layout = new QGridLayout(this);
    auto spin = [this](const char* name, int low, int high, int value) {
        auto* box = new QSpinBox(this);
        box->setObjectName(QLatin1String(name));
        box->setRange(low, high);
        box->setValue(value);
        return box;
    };
    spnFrom_ = spin("spnFrom", kStationMin, kStationMax, kStationMin);
    spnTo_ = spin("spnTo", kStationMin, kStationMax, kScanLastStation);
    // Below its range: the line's default.
    spnMargin_ = spin("spnMargin", -1, 10000, -1);
    spnMargin_->setSpecialValueText(tr("自动"));
    spnMargin_->setSuffix(tr(" ms"));
    spnMargin_->setToolTip(
        tr("每个站在请求和应答的传输时间之外再等待的时间。USB 转串口可能延迟 16 ms, 模块应答需要"
           "几十毫秒。自动: 串口 %1 ms; Modbus TCP 网关 %2 ms, 因为网关要等到自己的超时"
           "才回答该站没有模块。")
            .arg(ScanJob::kDefaultMarginMs)
            .arg(ScanJob::kGatewayMarginMs));
    cmdStart_ = new QPushButton(tr("开始扫描"), this);
    cmdStart_->setObjectName(QStringLiteral("cmdStartScan"));
    list_ = new QTableWidget(0, 2, this);
    list_->setObjectName(QStringLiteral("lstModules"));
    list_->setHorizontalHeaderLabels({tr("站地址"), tr("ID")});
    list_->horizontalHeader()->setStretchLastSection(true);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setToolTip(tr("双击把站地址填入主窗口的地址"));
    lblSummary_ = new QLabel(this);
    lblSummary_->setObjectName(QStringLiteral("lblSummary"));

    layout->addWidget(new QLabel(tr("从站"), this), 0, 0);
    layout->addWidget(spnFrom_, 0, 1);
    layout->addWidget(new QLabel(tr("到站"), this), 0, 2);
    layout->addWidget(spnTo_, 0, 3);
    layout->addWidget(new QLabel(tr("超时余量"), this), 1, 0);
    layout->addWidget(spnMargin_, 1, 1);
    layout->addWidget(cmdStart_, 1, 3);
    layout->addWidget(Progress(), 2, 0, 1, 3);
    layout->addWidget(CancelButton(), 2, 3);
    layout->addWidget(list_, 3, 0, 1, 4);
    layout->addWidget(lblSummary_, 4, 0, 1, 4);
    resize(380, 420);

    connect(cmdStart_, &QPushButton::clicked, this, &frmScan::StartScan);
    connect(list_, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { services_.setStation(list_->item(row, 0)->text()); });
    SetRunning(false);
}

QString frmScan::SummaryText() const {
    return lblSummary_->text();
}

void frmScan::SetRunning(bool running) {
    for (QWidget* w : std::initializer_list<QWidget*>{spnFrom_, spnTo_, spnMargin_, cmdStart_}) {
        w->setEnabled(!running);
    }
}

void frmScan::StartScan() {
    const int from = spnFrom_->value();
    const int to = spnTo_->value();
    if (from > to) {
        services_.warn(this, windowTitle(), tr("起始站地址不能大于结束站地址"));
        return;
    }
    list_->setRowCount(0);
    lblSummary_->setText(tr("正在扫描..."));
    const std::optional<int> margin =
        spnMargin_->value() < 0 ? std::nullopt : std::optional<int>(spnMargin_->value());
    RunJob(
        tr("站地址扫描窗口正在使用串口"),
        [this, from, to, margin](ModuleLine& line, std::uint8_t) {
            auto scan = std::make_unique<ScanJob>(line, from, to, margin);
            connect(scan.get(), &ScanJob::found, this, [this](int station, int id) {
                const int row = list_->rowCount();
                list_->insertRow(row);
                list_->setItem(row, 0, new QTableWidgetItem(QString::number(station)));
                list_->setItem(row, 1,
                               new QTableWidgetItem(id < 0 ? tr("未知") : QString::number(id)));
            });
            return scan;
        },
        [this](Job& job) {
            const ScanJob::Result& r = static_cast<ScanJob&>(job).result();
            QString text = tr("找到 %1 个模块; 无应答 %2, 噪声 %3, 其他站的应答 %4")
                               .arg(r.found.size())
                               .arg(r.silent)
                               .arg(r.noise)
                               .arg(r.otherStations);
            if (r.status != JobStatus::Ok) {
                text = JobStatusText(r.status) + QStringLiteral("; ") + text;
            }
            lblSummary_->setText(text);
        },
        false);
}

}  // namespace kvt
