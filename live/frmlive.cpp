// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmlive.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "engine.h"
#include "framepace.h"
#include "global.h"
#include "lineback.h"
#include "livechart.h"
#include "modulecodes.h"
#include "poller.h"
#include "recording.h"
#include "requests.h"
#include "settings.h"

namespace kvt::live {

namespace {

constexpr int kDefaultIntervalMs = 1000;
// The largest station a request can address (one byte); 0 is broadcast, which never answers.
constexpr int kMaxMarginMs = 10000;
static_assert(LiveServices::kDefaultMarginMs == LineEngine::kDefaultMarginMs);
// A cycle's read of the nine channels: the request, and the answer of 2 bytes a channel.
constexpr std::size_t kRequestBytes = 8;
constexpr std::size_t kAnswerBytes = 5 + 2 * kChannels;

enum Column { ColTrace, ColLatest, ColMin, ColMax, ColMean, ColFaults, ColumnCount };

QString IntervalText(int ms) {
    if (ms == 0) {
        return frmLive::tr("尽快");
    }
    if (ms < 1000) {
        return frmLive::tr("%1 毫秒").arg(ms);
    }
    if (ms < 60000) {
        return frmLive::tr("%1 秒").arg(ms / 1000);
    }
    if (ms < 3600000) {
        return frmLive::tr("%1 分钟").arg(ms / 60000);
    }
    return frmLive::tr("%1 小时").arg(ms / 3600000);
}

QString Degrees(double value) {
    return QString::number(value, 'f', 1);
}

// The port dialog for a closed main-window port: port, rate, parity, stop bits and station.
std::optional<LineChoice> AskLine(QWidget* parent, SerialDriver& driver) {
    cComm probe(driver);
    std::vector<std::int32_t> ports;
    probe.GetComPortList(ports);
    QDialog dialog(parent);
    dialog.setWindowTitle(frmLive::tr("选择串口"));
    auto* form = new QFormLayout(&dialog);
    auto* port = new QComboBox(&dialog);
    for (std::int32_t p : ports) {
        if (p > 0) {
            port->addItem(QStringLiteral("COM%1").arg(p), p);
        }
    }
    auto* rate = new QComboBox(&dialog);
    for (const BaudEntry& entry : BaudTable) {
        if (!entry.rate.empty()) {
            rate->addItem(QString::fromStdString(entry.rate), std::stoi(entry.rate));
        }
    }
    rate->setCurrentIndex(std::max(0, rate->findData(9600)));
    // The module's parity codes; of its stop bits the two a PC port makes (not 1.5).
    auto* parity = new QComboBox(&dialog);
    for (int code = 0; code < static_cast<int>(kParityTexts.size()); ++code) {
        parity->addItem(QString::fromLatin1(kParityTexts[code]), code);
    }
    auto* stop = new QComboBox(&dialog);
    stop->addItem(QString::fromLatin1(kStopBitsTexts[0]), 1);
    stop->addItem(QString::fromLatin1(kStopBitsTexts[2]), 2);
    auto* station = new QSpinBox(&dialog);
    station->setRange(kStationMin, kStationMax);
    port->setObjectName(QStringLiteral("cboPort"));
    rate->setObjectName(QStringLiteral("cboBaud"));
    parity->setObjectName(QStringLiteral("cboParity"));
    stop->setObjectName(QStringLiteral("cboStopBits"));
    station->setObjectName(QStringLiteral("spnStation"));
    form->addRow(frmLive::tr("串口"), port);
    form->addRow(frmLive::tr("波特率"), rate);
    form->addRow(frmLive::tr("校验"), parity);
    form->addRow(frmLive::tr("停止位"), stop);
    form->addRow(frmLive::tr("站号"), station);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setEnabled(port->count() > 0);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return LineChoice{port->currentData().toInt(), rate->currentData().toInt(), station->value(),
                      parity->currentData().toInt(), stop->currentData().toInt()};
}

// A line of text that changes often (each cycle, each move of the pointer), read-only and
// selectable: a line edit, as a label's every new text lays the whole window out again.
QLineEdit* TextLine(const QString& objectName, QWidget* parent) {
    auto* line = new QLineEdit(parent);
    line->setObjectName(objectName);
    line->setReadOnly(true);
    line->setFrame(false);
    line->setFocusPolicy(Qt::NoFocus);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    line->setPalette(palette);
    return line;
}

// Paints a figure of the table as one line of text in its font and colour. The style's item
// painting lays the text out three times (size, elision, drawing), which made the table's redraw
// the largest cost of a cycle; a figure needs none of that (no icon, no tick box, no selection).
class FigureDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QString text = index.data(Qt::DisplayRole).toString();
        if (text.isEmpty()) {
            return;
        }
        const QVariant font = index.data(Qt::FontRole);
        const QVariant brush = index.data(Qt::ForegroundRole);
        const int margin = option.widget->style()->pixelMetric(QStyle::PM_FocusFrameHMargin,
                                                               nullptr, option.widget) +
                           1;
        painter->save();
        painter->setFont(font.isValid() ? font.value<QFont>() : option.font);
        painter->setPen(brush.isValid() ? brush.value<QBrush>().color()
                                        : option.palette.color(QPalette::Text));
        painter->drawText(option.rect.adjusted(margin, 0, -margin, 0),
                          Qt::AlignRight | Qt::AlignVCenter, text);
        painter->restore();
    }
};

}  // namespace

int StoredMarginMs(QSettings& settings) {
    bool ok = false;
    const int ms = settings.value(kMarginSetting).toString().trimmed().toInt(&ok);
    return ok && ms >= 0 && ms <= kMaxMarginMs ? ms : LiveServices::kDefaultMarginMs;
}

LiveServices DialogLiveServices() {
    LiveServices s;
    s.marginMs = StoredMarginMs(*OpenConsoleSettings());
    s.clock = &SystemClock();
    s.timers = &EventLoopTimers();
    s.wallClock = [] { return QDateTime::currentDateTime(); };
    s.chooseRecordFile = [](QWidget* parent) {
        return QFileDialog::getSaveFileName(parent, frmLive::tr("记录到文件"), QString(),
                                            frmLive::tr("CSV 文件 (*.csv)"));
    };
    s.chooseOpenFile = [](QWidget* parent) {
        return QFileDialog::getOpenFileName(parent, frmLive::tr("打开记录"), QString(),
                                            frmLive::tr("CSV 文件 (*.csv);;所有文件 (*)"));
    };
    s.chooseChartFile = [](QWidget* parent) {
        return QFileDialog::getSaveFileName(parent, frmLive::tr("导出图表"), QString(),
                                            frmLive::tr("PNG 图片 (*.png);;PDF 文件 (*.pdf)"));
    };
    return s;
}

const std::vector<int>& frmLive::Intervals() {
    static const std::vector<int> kIntervals = {
        0, 100, 200, 500, 1000, 2000, 5000, 10000, 30000, 60000, 300000, 600000, 1800000, 3600000};
    return kIntervals;
}

frmLive::frmLive(const LiveServices& services, QWidget* parent)
    : QWidget(parent), services_(services) {
    if (!services_.askLine && services_.driver) {
        SerialDriver* driver = services_.driver;
        services_.askLine = [driver](QWidget* p) { return AskLine(p, *driver); };
    }
    BuildUi();
    refresh_ = services_.timers->create(this);
    connect(refresh_, &Timer::timeout, this, [this] {
        refresh_->stop();
        RefreshTable();
    });
    display_ = new FramePace(
        *services_.clock, *services_.timers,
        [this] {
            RefreshTable();
            RefreshStatus();
        },
        this);
    TieTableToChart();
    RefreshTable();
    RefreshStatus();
    SetControls();
}

frmLive::~frmLive() {
    StopPolling();
    ReleaseLine();
}

void frmLive::BuildUi() {
    setObjectName(QStringLiteral("frmLive"));
    setWindowTitle(tr("实时监视"));
    resize(1100, 640);

    cmdStart_ = new QPushButton(tr("开始"), this);
    cmdStart_->setObjectName(QStringLiteral("cmdStart"));
    cmdStop_ = new QPushButton(tr("停止"), this);
    cmdStop_->setObjectName(QStringLiteral("cmdStop"));
    cboInterval_ = new QComboBox(this);
    cboInterval_->setObjectName(QStringLiteral("cboInterval"));
    for (int ms : Intervals()) {
        cboInterval_->addItem(IntervalText(ms), ms);
    }
    cboInterval_->setCurrentIndex(cboInterval_->findData(kDefaultIntervalMs));
    cboInterval_->setToolTip(tr("两次读取之间的间隔；“尽快”：上一次读取一结束就开始下一次"));
    chkColdJunction_ = new QCheckBox(tr("读取冷端温度"), this);
    chkColdJunction_->setObjectName(QStringLiteral("chkColdJunction"));
    chkFollow_ = new QCheckBox(tr("跟随最新"), this);
    chkFollow_->setObjectName(QStringLiteral("chkFollow"));
    chkFollow_->setChecked(true);
    cmdShowAll_ = new QPushButton(tr("显示全部"), this);
    cmdShowAll_->setObjectName(QStringLiteral("cmdShowAll"));
    cmdExportChart_ = new QPushButton(tr("导出图表..."), this);
    cmdExportChart_->setObjectName(QStringLiteral("cmdExportChart"));
    cmdExportChart_->setToolTip(tr("把图表按当前显示保存为 PNG 图片或 PDF 文件"));
    cmdRecord_ = new QPushButton(tr("开始记录..."), this);
    cmdRecord_->setObjectName(QStringLiteral("cmdRecord"));
    cmdOpen_ = new QPushButton(tr("打开记录..."), this);
    cmdOpen_->setObjectName(QStringLiteral("cmdOpen"));

    auto* controls = new QHBoxLayout;
    controls->addWidget(cmdStart_);
    controls->addWidget(cmdStop_);
    auto* intervalLabel = new QLabel(tr("间隔"), this);
    intervalLabel->setBuddy(cboInterval_);
    controls->addWidget(intervalLabel);
    controls->addWidget(cboInterval_);
    controls->addWidget(chkColdJunction_);
    controls->addSpacing(16);
    controls->addWidget(chkFollow_);
    controls->addWidget(cmdShowAll_);
    controls->addWidget(cmdExportChart_);
    controls->addStretch();
    controls->addWidget(cmdRecord_);
    controls->addWidget(cmdOpen_);

    chart_ = new LiveChart(this, services_.clock, services_.timers);
    chart_->setObjectName(QStringLiteral("chart"));
    table_ = new QTableWidget(kTraces, ColumnCount, this);
    table_->setObjectName(QStringLiteral("tblStats"));
    table_->setHorizontalHeaderLabels(
        {tr("通道"), tr("当前"), tr("最小"), tr("最大"), tr("平均"), tr("错误次数")});
    table_->verticalHeader()->hide();
    auto* figures = new FigureDelegate(table_);
    for (int c = ColLatest; c < ColumnCount; ++c) {
        table_->setItemDelegateForColumn(c, figures);
    }
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    for (int t = 0; t < kTraces; ++t) {
        auto* name = new QTableWidgetItem(t == kColdJunction ? tr("冷端") : TraceName(t));
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        name->setCheckState(Qt::Checked);
        name->setToolTip(tr("在图中显示或隐藏"));
        table_->setItem(t, ColTrace, name);
        for (int c = ColLatest; c < ColumnCount; ++c) {
            auto* cell = new QTableWidgetItem;
            cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table_->setItem(t, c, cell);
        }
    }
    // The names with their tick boxes always whole, sized once (they never change; a column
    // sized to its contents would be measured again at every new figure); the figures share
    // the rest.
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table_->horizontalHeader()->setSectionResizeMode(ColTrace, QHeaderView::Fixed);
    table_->resizeColumnToContents(ColTrace);

    auto* splitter = new QSplitter(this);
    splitter->addWidget(chart_);
    splitter->addWidget(table_);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({740, 360});

    lblReadout_ = TextLine(QStringLiteral("lblReadout"), this);
    lblStatus_ = TextLine(QStringLiteral("lblStatus"), this);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(splitter, 1);
    layout->addWidget(lblReadout_);
    layout->addWidget(lblStatus_);

    connect(cmdStart_, &QPushButton::clicked, this, &frmLive::StartPolling);
    connect(cmdStop_, &QPushButton::clicked, this, &frmLive::StopPolling);
    connect(cboInterval_, &QComboBox::currentIndexChanged, this, [this] {
        if (poller_) {
            poller_->SetInterval(IntervalMs());
        }
    });
    connect(chkColdJunction_, &QCheckBox::toggled, this, [this](bool on) {
        if (poller_) {
            poller_->SetColdJunction(on);
        }
    });
    connect(chkFollow_, &QCheckBox::toggled, chart_, &LiveChart::SetFollow);
    connect(chart_, &LiveChart::followChanged, chkFollow_, &QCheckBox::setChecked);
    connect(cmdShowAll_, &QPushButton::clicked, this, [this] {
        chart_->SetFollow(false);
        chart_->ShowAll();
    });
    connect(cmdExportChart_, &QPushButton::clicked, this, &frmLive::ExportChart);
    connect(cmdRecord_, &QPushButton::clicked, this,
            [this] { Recording() ? StopRecording() : StartRecording(); });
    connect(cmdOpen_, &QPushButton::clicked, this, [this] {
        const QString path = services_.chooseOpenFile(this);
        if (!path.isEmpty()) {
            OpenRecording(path);
        }
    });
    connect(table_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (item->column() == ColTrace) {
            chart_->SetTraceVisible({station_, item->row()}, item->checkState() == Qt::Checked);
        }
    });
    connect(chart_, &LiveChart::readoutChanged, lblReadout_, &QLineEdit::setText);
}

int frmLive::IntervalMs() const {
    return cboInterval_->currentData().toInt();
}

bool frmLive::Polling() const {
    return poller_ != nullptr;
}

void frmLive::StartPolling() {
    // Also not while the line of the last run has not gone back yet.
    if (Polling() || engine_) {
        return;
    }
    const QString title = tr("实时监视");
    SerialDriver* driver = nullptr;
    int charBits = kLongestCharBits;
    if (services_.line && services_.line->PortOpen()) {
        const std::optional<LineSource::Lease> lease =
            services_.line->Borrow(tr("实时监视正在使用串口"));
        if (!lease) {
            services_.warn(this, title, tr("主窗口正在使用串口（例如正在自动查找），请稍后再试。"));
            return;
        }
        const IntResult station = ParseStation(lease->station.toStdString());
        if (!station.value || *station.value < kStationMin || *station.value > kStationMax) {
            services_.line->GiveBack(false);
            services_.warn(this, title,
                           tr("主窗口的站号“%1”不是 1 到 %2 之间的整数。")
                               .arg(lease->station.trimmed())
                               .arg(kStationMax));
            return;
        }
        borrowed_ = true;
        driver = lease->driver;
        port_ = lease->port;
        baud_ = lease->baud;
        charBits = CharBits(lease->parityCode != 0, lease->stopCode == 0 ? 1 : 2);
        station_ = *station.value;
    } else {
        if (!services_.askLine || !services_.driver) {
            return;
        }
        const std::optional<LineChoice> choice = services_.askLine(this);
        if (!choice) {
            return;
        }
        // A port another window holds is refused with its name ("COM1 正由主窗口使用").
        if (const QString held =
                services_.registry ? services_.registry->HeldMessage(choice->port) : QString();
            !held.isEmpty()) {
            services_.warn(this, title, held);
            return;
        }
        auto own = std::make_unique<cComm>(*services_.driver, *services_.clock);
        // cComm's stop-bits index: 0 for one, 1 for two.
        if (own->OpenComm(choice->port, choice->baud, choice->stopBits == 2 ? 1 : 0,
                          choice->parity) != 0) {
            services_.warn(this, title, tr("无法打开串口 COM%1。").arg(choice->port));
            return;
        }
        ownPort_ = std::move(own);
        driver = services_.driver;
        port_ = choice->port;
        baud_ = choice->baud;
        charBits = CharBits(choice->parity != 0, choice->stopBits == 2 ? 2 : 1);
        station_ = choice->station;
    }
    if (!source_.isEmpty()) {
        // A file was shown: the live run starts on a clean chart.
        source_.clear();
    }
    stats_ = CycleStats();
    sendFailing_ = false;
    engine_ =
        std::make_unique<LineEngine>(*driver, port_, baud_, *services_.clock, *services_.timers);
    engine_->SetMarginMs(services_.marginMs);
    engine_->SetCharBits(charBits);
    // The span and the samples' spacing first, as the cleared chart starts showing and storing
    // them; as fast as the line allows, a cycle is about its line time.
    chart_->SetSpanSeconds(std::max(60.0, IntervalMs() / 1000.0 * 600));
    chart_->SetSampleSpacingMs(IntervalMs() > 0 ? IntervalMs()
                                                : engine_->TimeoutMs(kRequestBytes, kAnswerBytes) -
                                                      engine_->MarginMs());
    chart_->Clear();
    TieTableToChart();
    poller_ = std::make_unique<LivePoller>(*engine_, *services_.clock, *services_.timers,
                                           services_.wallClock);
    connect(poller_.get(), &LivePoller::cycleDone, this, &frmLive::OnCycle);
    connect(poller_.get(), &LivePoller::portLost, this, &frmLive::OnPortLost);
    SetControls();
    RefreshTable();
    RefreshStatus();
    poller_->Start(static_cast<std::uint8_t>(station_), IntervalMs(),
                   chkColdJunction_->isChecked());
}

void frmLive::StopPolling() {
    if (Polling()) {
        EndRun();
    }
}

void frmLive::OnPortLost() {
    EndRun();
    services_.warn(this, tr("实时监视"), tr("串口 COM%1 已断开，读取已停止。").arg(port_));
}

void frmLive::EndRun() {
    refresh_->stop();
    poller_->Stop();
    // The poller may be the one raising cycleDone or portLost: it goes once control is back in
    // the loop. The engine stays until its quiet time is over, taking a cancelled exchange's
    // late answer; it may go from inside its own callbacks.
    poller_.release()->deleteLater();
    WhenLineFree(*engine_, this, [this] { ReleaseLine(); });
    RefreshTable();
    RefreshStatus();
    SetControls();
}

void frmLive::ReleaseLine() {
    if (!engine_) {
        return;
    }
    const bool lost = engine_->LineLost();
    engine_.reset();
    if (borrowed_) {
        borrowed_ = false;
        services_.line->GiveBack(lost);
    } else if (ownPort_) {
        ownPort_->CloseComm();
        ownPort_.reset();
    }
    RefreshStatus();
    SetControls();
}

void frmLive::OnCycle(const Cycle& cycle) {
    sendFailing_ = cycle.channels.status == ReadStatus::SendFailed ||
                   cycle.coldJunction.status == ReadStatus::SendFailed;
    stats_.Add(cycle);
    chart_->Add(ReadingOf(cycle, station_, cycle.monotonicMs), cycle.time);
    if (recorder_ && !recorder_->Write(cycle)) {
        const QString error = recorder_->Error();
        recorder_.reset();
        SetControls();
        services_.warn(this, tr("实时监视"), error);
    }
    display_->Request();
}

int frmLive::StaleMs() const {
    const int interval = poller_ ? poller_->IntervalMs() : IntervalMs();
    const int cycleMs = engine_ ? engine_->TimeoutMs(kRequestBytes, kAnswerBytes) : 0;
    return 2 * std::max(interval, cycleMs);
}

void frmLive::RefreshTable() {
    const bool live = Polling();
    const std::int64_t nowMs = live ? services_.clock->monotonicMs() : 0;
    const int staleMs = StaleMs();
    // The next moment a value shown as current goes stale, ms from now.
    qint64 nextStale = -1;
    const QSignalBlocker block(table_);
    for (int t = 0; t < kTraces; ++t) {
        const TraceStats& s = stats_[t];
        // A file shown, or a stopped run, is history: nothing in it is stale.
        const bool stale = live && s.stale(nowMs, staleMs);
        if (live && !stale) {
            const qint64 left = s.latestMonotonicMs + staleMs - nowMs + 1;
            nextStale = nextStale < 0 ? left : std::min(nextStale, left);
        }
        QString latest;
        if (s.latest.state == CellState::Fault) {
            latest = tr("错误");
        } else if (s.latest.state == CellState::Value) {
            latest = Degrees(s.latest.celsius);
        }
        const bool any = s.values > 0;
        const QString texts[ColumnCount] = {QString(),
                                            latest,
                                            any ? Degrees(s.min) : QString(),
                                            any ? Degrees(s.max) : QString(),
                                            any ? QString::number(s.mean(), 'f', 2) : QString(),
                                            QString::number(s.faults)};
        for (int c = ColLatest; c < ColumnCount; ++c) {
            table_->item(t, c)->setText(texts[c]);
        }
        QTableWidgetItem* latestItem = table_->item(t, ColLatest);
        QFont font = latestItem->font();
        font.setItalic(stale && !latest.isEmpty());
        latestItem->setFont(font);
        latestItem->setForeground(stale                                ? QColor(Qt::gray)
                                  : s.latest.state == CellState::Fault ? QColor(Qt::red)
                                                                       : QColor(Qt::black));
        latestItem->setToolTip(stale && !latest.isEmpty()
                                   ? tr("已过时：超过两个读取间隔没有新值（%1）")
                                         .arg(s.latestTime.toString(QStringLiteral("HH:mm:ss")))
                                   : QString());
        table_->item(t, ColFaults)
            ->setForeground(s.faults > 0 ? QColor(Qt::red) : QColor(Qt::black));
    }
    // Looked at again only when something would go stale before the next cycle comes: while
    // cycles arrive, each cycle refreshes the table and this timer never fires.
    if (nextStale >= 0) {
        refresh_->setInterval(static_cast<int>(nextStale));
        refresh_->start();
    } else {
        refresh_->stop();
    }
}

QString frmLive::StatusText() const {
    return lblStatus_->text();
}

void frmLive::RefreshStatus() {
    QStringList parts;
    if (!source_.isEmpty()) {
        parts << tr("文件 %1").arg(source_) << tr("周期 %1").arg(stats_.cycles());
    } else if (port_ > 0) {
        parts << QStringLiteral("COM%1").arg(port_) << tr("%1 bps").arg(baud_)
              << tr("站号 %1").arg(station_) << tr("周期 %1").arg(stats_.cycles());
        if (Polling()) {
            const LinkStats& s = engine_->Stats();
            parts << tr("请求 %1").arg(s.requests) << tr("应答 %1").arg(s.answers)
                  << tr("超时 %1").arg(s.timeouts) << tr("CRC错误 %1").arg(s.crcErrors)
                  << tr("异常 %1").arg(s.exceptions) << tr("不符 %1").arg(s.mismatches)
                  << tr("发送失败 %1").arg(s.sendFailures);
            if (sendFailing_) {
                parts << tr("请求发送失败，每 %1 秒重试")
                             .arg(std::max(poller_->IntervalMs(), LivePoller::kSendRetryMs) /
                                  1000.0);
            }
            if (s.turnaroundMin >= 0) {
                parts << tr("往返 最小 %1 / 中位 %2 / P99 %3 毫秒")
                             .arg(s.turnaroundMin)
                             .arg(s.turnaroundMedian)
                             .arg(s.turnaroundP99);
            }
        } else {
            parts << tr("已停止");
        }
    } else {
        parts << tr("未开始");
    }
    if (recorder_) {
        parts << tr("记录到 %1（%2 行）")
                     .arg(QFileInfo(recorder_->Path()).fileName())
                     .arg(recorder_->Rows());
    }
    lblStatus_->setText(parts.join(QStringLiteral("  ·  ")));
}

void frmLive::TieTableToChart() {
    const QSignalBlocker block(table_);
    for (int t = 0; t < kTraces; ++t) {
        QTableWidgetItem* name = table_->item(t, ColTrace);
        name->setForeground(LiveChart::TraceColor({station_, t}));
        chart_->SetTraceVisible({station_, t}, name->checkState() == Qt::Checked);
    }
}

void frmLive::ExportChart() {
    QString path = services_.chooseChartFile(this);
    if (path.isEmpty()) {
        return;
    }
    const QString title = tr("导出图表");
    QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix.isEmpty()) {
        suffix = QStringLiteral("png");
        path += QStringLiteral(".png");
    }
    if (suffix != QLatin1String("png") && suffix != QLatin1String("pdf")) {
        services_.warn(this, title,
                       tr("图表只能导出为 PNG 或 PDF 文件，不能导出为“%1”。").arg(path));
        return;
    }
    if (!(suffix == QLatin1String("pdf") ? chart_->SavePdf(path) : chart_->SavePng(path))) {
        services_.warn(this, title, tr("无法写入文件 %1。").arg(path));
    }
}

void frmLive::SetControls() {
    const bool polling = Polling();
    cmdStart_->setEnabled(!polling && !engine_);
    cmdStop_->setEnabled(polling);
    cmdOpen_->setEnabled(!polling);
    cmdRecord_->setText(Recording() ? tr("停止记录") : tr("开始记录..."));
}

void frmLive::StartRecording() {
    if (Recording()) {
        return;
    }
    const QString path = services_.chooseRecordFile(this);
    if (path.isEmpty()) {
        return;
    }
    QString error;
    recorder_ = CsvRecorder::Create(path, error);
    if (!recorder_) {
        services_.warn(this, tr("实时监视"), error);
    }
    SetControls();
    RefreshStatus();
}

void frmLive::StopRecording() {
    recorder_.reset();
    SetControls();
    RefreshStatus();
}

bool frmLive::OpenRecording(const QString& path) {
    if (Polling()) {
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        services_.warn(this, tr("打开记录"),
                       tr("无法打开文件 %1: %2").arg(path, file.errorString()));
        return false;
    }
    const RecordingContents contents = ReadRecording(file.readAll());
    if (contents.cycles.empty()) {
        services_.warn(this, tr("打开记录"), tr("文件 %1 中没有可显示的记录。").arg(path));
        return false;
    }
    stats_ = CycleStats();
    source_ = QFileInfo(path).fileName();
    port_ = 0;
    station_ = 0;  // a recording names none
    // Rows on the wall clock, about as far apart as on average.
    const qint64 spanMs = contents.cycles.front().time.msecsTo(contents.cycles.back().time);
    chart_->SetSampleSpacingMs(static_cast<double>(spanMs) /
                               std::max<std::size_t>(1, contents.cycles.size() - 1));
    chart_->Clear();
    TieTableToChart();
    for (const Cycle& cycle : contents.cycles) {
        stats_.Add(cycle);
        chart_->Add(ReadingOf(cycle, station_, cycle.time.toMSecsSinceEpoch()), cycle.time);
    }
    chart_->SetFollow(false);
    chart_->ShowAll();
    RefreshTable();
    RefreshStatus();
    if (contents.skippedRows > 0) {
        services_.warn(
            this, tr("打开记录"),
            tr("文件 %1 中有 %2 行不是记录，已跳过。").arg(path).arg(contents.skippedRows));
    }
    return true;
}

void frmLive::closeEvent(QCloseEvent* event) {
    StopPolling();
    // The console window may close next: the line goes back now.
    ReleaseLine();
    StopRecording();
    QWidget::closeEvent(event);
}

}  // namespace kvt::live
