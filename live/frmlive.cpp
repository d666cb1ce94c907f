// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmlive.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "alarmdialog.h"
#include "burnin.h"
#include "ccomm.h"
#include "desktopnotice.h"
#include "framepace.h"
#include "global.h"
#include "lineback.h"
#include "linekeeper.h"
#include "linetiming.h"
#include "livechart.h"
#include "modulecodes.h"
#include "portopener.h"
#include "recorder.h"
#include "requests.h"
#include "settings.h"
#include "stationlist.h"

namespace kvt::live {

using monitor::AlarmEvent;
using monitor::AlarmKind;
using monitor::StationReading;

namespace {

// Runs the live monitoring window, which polls stations over a serial line, charts and tabulates
// their readings, and records and reports them. StartPolling either borrows the main window's line
// (engine_, poller_) or opens a port itself (own_); Poller() and Engine() hide which. Readings
// enter through OnReading, which feeds the run log, the chart and latest_ and then asks display_
// for a redraw. EndRun keeps the final figures before their sources go, and ReleaseLine hands a
// borrowed line back. A recorded file fills the same log, chart and tables, marked by a non-empty
// source_.
constexpr int kDefaultIntervalMs = 1000;
// A stored margin above this is not cut down to it: StoredMarginMs takes the default instead.
constexpr int kMaxMarginMs = 10000;
// The default margin is held twice, for the services and for the engine; the build stops if the
// two drift apart.
static_assert(LiveServices::kDefaultMarginMs == LineEngine::kDefaultMarginMs);
// A station's reads: the nine channels (8-byte request, 2 bytes a channel in the answer) and
// the cold junction.
constexpr int kChannelBytes = 8 + 5 + 2 * kChannels;
// With nine channels a channel read takes 8 + 5 + 18 = 31 bytes, and the cold junction takes 15.
// StartPolling turns both into line time to estimate a round.
constexpr int kJunctionBytes = 8 + 5 + 2;
// The size of the chart in the burn-in report, in pixels before it is scaled to the page.
const QSize kReportChartSize(1000, 500);
// The alarm log keeps this many lines.
constexpr int kLogLines = 5000;

// The header labels in BuildUi and the texts array in RefreshTable are listed in this order, so a
// new column has to go into all three at the same place. ColumnCount stays last, as it is the
// table's width.
enum Column { ColTrace, ColLatest, ColMin, ColMax, ColMean, ColFaults, ColumnCount };
// The same order is repeated in the header labels of tblStations_ and in the texts array of
// RefreshStations.
enum StationColumn {
    StStation,
    StAnswers,
    StTimeouts,
    StFailures,
    StLastSeen,
    StState,
    StationColumnCount
};

// For a row whose alarm stands now; kAlarmCleared is for one that alarmed earlier in the run. Both
// refresh methods test the standing alarm first.
const QColor kAlarmStanding(0xff, 0xd0, 0xd0);
const QColor kAlarmCleared(0xff, 0xf0, 0xb8);

// Picks the largest unit the value reaches and divides in integers, so a remainder is lost: 1500
// would read as 1 second. The entries of Intervals() divide evenly, 300000 giving 5 minutes.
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

// The cold junction gets a translated word here, while the channels take their name from monitor.
// Tables, alarm texts and legends go through this method and so agree.
QString ChannelName(int trace) {
    return trace == kColdJunction ? frmLive::tr("冷端")
                                  : QString::fromStdString(monitor::TraceName(trace));
}

// NoAnswer leaves the switch for the final return, which also gives the function a result on each
// path. Without a default label, a compiler can warn when a new kind is not handled.
QString AlarmKindText(AlarmKind kind) {
    switch (kind) {
        case AlarmKind::High:
            return frmLive::tr("高限");
        case AlarmKind::Low:
            return frmLive::tr("低限");
        case AlarmKind::Fault:
            return frmLive::tr("故障");
        case AlarmKind::NoAnswer:
            break;
    }
    return frmLive::tr("无应答");
}

// "站3 CH2 高限报警 85.3", "站3 CH2 高限报警解除 84.4", "站7 无应答报警"
QString AlarmText(const AlarmEvent& e) {
    QString where = frmLive::tr("站%1").arg(e.station);
    // A negative trace means that the event concerns the station as a whole, so no channel is
    // named.
    if (e.trace >= 0) {
        where += QLatin1Char(' ') + ChannelName(e.trace);
    }
    QString text = e.raised ? frmLive::tr("%1 %2报警").arg(where, AlarmKindText(e.kind))
                            : frmLive::tr("%1 %2报警解除").arg(where, AlarmKindText(e.kind));
    if (e.value) {
        text += QLatin1Char(' ') + Degrees(*e.value);
    }
    return text;
}

// The port dialog for a closed main-window port: port, rate, parity, stop bits and station.
std::optional<LineChoice> AskLine(QWidget* parent, SerialDriver& driver) {
    // Used here just to list the ports; this function opens none of them.
    cComm probe(driver);
    std::vector<std::int32_t> ports;
    probe.GetComPortList(ports);
    QDialog dialog(parent);
    dialog.setWindowTitle(frmLive::tr("选择串口"));
    auto* form = new QFormLayout(&dialog);
    auto* port = new QComboBox(&dialog);
    for (std::int32_t p : ports) {
        // Numbers of zero or below are left out. If nothing remains, the box is empty and the OK
        // button below stays disabled.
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
    // findData gives -1 when 9600 is not among the rates, and max turns that into the first entry.
    rate->setCurrentIndex(std::max(0, rate->findData(9600)));
    // The module's parity codes; of its stop bits the two a PC port makes (not 1.5).
    auto* parity = new QComboBox(&dialog);
    // The position in kParityTexts is itself the parity code, and it travels as the item's data
    // into LineChoice.
    for (int code = 0; code < static_cast<int>(kParityTexts.size()); ++code) {
        parity->addItem(QString::fromLatin1(kParityTexts[code]), code);
    }
    auto* stop = new QComboBox(&dialog);
    // The item data is the number of stop bits, 1 or 2, whereas kStopBitsTexts is indexed by the
    // module's codes 0 and 2. StartPolling turns the number back into a code.
    stop->addItem(QString::fromLatin1(kStopBitsTexts[0]), 1);
    stop->addItem(QString::fromLatin1(kStopBitsTexts[2]), 2);
    auto* station = new QSpinBox(&dialog);
    station->setRange(kStationMin, kStationMax);
    station->setToolTip(frmLive::tr("窗口的站号列表为空时读取的站"));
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
    // The values follow the field order of LineChoice, with the station in third place, which is
    // not the order of the form's rows.
    return LineChoice{port->currentData().toInt(), rate->currentData().toInt(), station->value(),
                      parity->currentData().toInt(), stop->currentData().toInt()};
}

// Paints a figure of the table as one line of text in its font and colour, on its background.
// The style's item painting lays the text out three times (size, elision, drawing), which made
// the table's redraw the largest cost of a cycle; a figure needs none of that (no icon, no tick
// box, no selection).
class FigureDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Works from the roles the refresh methods set on the items: background, font, foreground and
    // text. As the style draws nothing here, any other decoration given to a figure shows only if
    // this method paints it.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QVariant background = index.data(Qt::BackgroundRole);
        if (background.isValid()) {
            painter->fillRect(option.rect, background.value<QBrush>());
        }
        const QString text = index.data(Qt::DisplayRole).toString();
        // The background is filled before this return, so that an empty cell still carries its
        // row's alarm colour.
        if (text.isEmpty()) {
            return;
        }
        const QVariant font = index.data(Qt::FontRole);
        const QVariant brush = index.data(Qt::ForegroundRole);
        // The focus frame's margin plus one pixel is what Qt's common style leaves beside an
        // item's text, so figures line up with cells painted by the default delegate.
        const int margin = option.widget->style()->pixelMetric(QStyle::PM_FocusFrameHMargin,
                                                               nullptr, option.widget) +
                           1;
        // The view paints its cells with one painter; without save and restore the font and pen
        // would carry over into the next cell.
        painter->save();
        painter->setFont(font.isValid() ? font.value<QFont>() : option.font);
        painter->setPen(brush.isValid() ? brush.value<QBrush>().color()
                                        : option.palette.color(QPalette::Text));
        painter->drawText(option.rect.adjusted(margin, 0, -margin, 0),
                          Qt::AlignRight | Qt::AlignVCenter, text);
        painter->restore();
    }
};

// Makes the item on first use and hands it to the table, which owns it from then on. RebuildTables
// calls this for the cells of the two figure tables, and that is why the refresh methods can use
// item() without a null check.
QTableWidgetItem* Cell(QTableWidget* table, int row, int column) {
    QTableWidgetItem* item = table->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table->setItem(row, column, item);
    }
    return item;
}

}  // namespace

// A line of text that changes often (each reading, each move of the pointer), read-only and
// selectable: a line edit, as a label's every new text lays the whole window out again. Text
// that does not fit is cut at its end with "…" (the whole of it in the tooltip), so that its
// beginning always shows.
class ElidedLine : public QLineEdit {
public:
    // Without a frame and with the window's colour as its base, the edit looks like a label.
    // NoFocus keeps it out of the tab order, while the mouse can still select its text.
    ElidedLine(const QString& objectName, QWidget* parent) : QLineEdit(parent) {
        setObjectName(objectName);
        setReadOnly(true);
        setFrame(false);
        setFocusPolicy(Qt::NoFocus);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Base, palette.color(QPalette::Window));
        setPalette(palette);
    }

    // The whole text is kept in full_, as text() may hold the cut form; code that needs all of it
    // has to ask FullText(). An unchanged text returns early and costs no new layout.
    void SetFullText(const QString& text) {
        if (text == full_) {
            return;
        }
        full_ = text;
        setToolTip(text);
        Elide();
    }
    QString FullText() const { return full_; }

protected:
    // The cut is made again from full_, so widening the window brings back what a narrow one had
    // hidden.
    void resizeEvent(QResizeEvent* event) override {
        QLineEdit::resizeEvent(event);
        Elide();
    }

private:
    void Elide() {
        // The line edit's own margins, a few pixels each side.
        const int room = std::max(0, contentsRect().width() - 2 * kMargin);
        const QString shown = fontMetrics().elidedText(full_, Qt::ElideRight, room);
        // setText puts the cursor at the end, and a line edit scrolls to its cursor, hence the
        // move to 0. Leaving an equal text alone also keeps the user's selection, which setText
        // would drop.
        if (shown != text()) {
            setText(shown);
            setCursorPosition(0);
        }
    }

    static constexpr int kMargin = 4;
    QString full_;
};

// A port of the window's own: the opener and the keeper that reads through it, deleted
// together.
class OwnLine : public QObject {
public:
    // Members are built in the order of their declaration, so opener has to stay declared before
    // keeper, which is constructed from it. Destruction runs the other way, and the keeper goes
    // first.
    OwnLine(SerialDriver& driver, TickClock& clock, TimerFactory& timers,
            std::function<QDateTime()> wallClock, int port, monitor::PortSettings settings,
            QObject* parent)
        : QObject(parent),
          opener(driver, clock, port, settings, QStringLiteral("COM%1").arg(port)),
          keeper(opener, clock, timers, std::move(wallClock)) {}

    monitor::DriverPortOpener opener;
    monitor::LineKeeper keeper;
};

// A missing, non-numeric, negative or too large setting gives the default, while 0 is accepted. It
// is read as text and trimmed, so a 20 with blanks around it still counts.
int StoredMarginMs(QSettings& settings) {
    bool ok = false;
    const int ms = settings.value(kMarginSetting).toString().trimmed().toInt(&ok);
    return ok && ms >= 0 && ms <= kMaxMarginMs ? ms : LiveServices::kDefaultMarginMs;
}

// Supplies what comes from the real desktop: clocks, timers, the stored margin, dialogs and
// notifications. The serial driver, the main window's line and the port registry are not set here,
// and the window needs the first or the second to start a run.
LiveServices DialogLiveServices() {
    LiveServices s;
    s.marginMs = StoredMarginMs(*OpenConsoleSettings());
    s.clock = &SystemClock();
    s.timers = &EventLoopTimers();
    s.wallClock = [] { return QDateTime::currentDateTime(); };
    s.chooseFile = [](QWidget* parent, const FileRequest& request) {
        const std::unique_ptr<QSettings> settings = OpenConsoleSettings();
        return ChooseFile(parent, request, *settings);
    };
    s.ask = [](QWidget* parent, const QString& title, const QString& text) {
        return QMessageBox::question(parent, title, text) == QMessageBox::Yes;
    };
    s.notify = [](const QString& summary, const QString& body) {
        // Made when the first notification is due and then kept, so the session bus is not asked
        // for before that. The result of Notify is dropped, as the alarm is in the window's log in
        // any case.
        static DesktopNotifier notifier;
        notifier.Notify(summary, body);
    };
    return s;
}

// In milliseconds and rising, 0 meaning no pause between reads. BuildUi fills the box from this
// list and looks kDefaultIntervalMs up in it, so that value has to remain an entry.
const std::vector<int>& frmLive::Intervals() {
    static const std::vector<int> kIntervals = {
        0, 100, 200, 500, 1000, 2000, 5000, 10000, 30000, 60000, 300000, 600000, 1800000, 3600000};
    return kIntervals;
}

// The order matters. BuildUi makes the widgets the refresh methods write to, and refresh_ has to
// exist before RebuildTables, whose call of RefreshTable starts or stops it. The services must
// bring a clock and a timer factory, since both are dereferenced here.
frmLive::frmLive(const LiveServices& services, QWidget* parent)
    : QWidget(parent), services_(services) {
    // The built-in port dialog steps in when the caller gave a driver but no askLine. The lambda
    // holds the bare driver pointer, so the driver has to live as long as these services are used.
    if (!services_.askLine && services_.driver) {
        SerialDriver* driver = services_.driver;
        services_.askLine = [driver](QWidget* p) { return AskLine(p, *driver); };
    }
    BuildUi();
    refresh_ = services_.timers->create(this);
    // Made one-shot by hand: the timer stops itself, and RefreshTable starts it again if some
    // shown value can still go stale.
    connect(refresh_, &Timer::timeout, this, [this] {
        refresh_->stop();
        RefreshTable();
    });
    // The three refreshes share one drawing, so that the table, the station list and the status
    // line describe the same moment. OnReading asks for them through Request() and does not call
    // them itself.
    display_ = new FramePace(
        *services_.clock, *services_.timers,
        [this] {
            RefreshTable();
            RefreshStations();
            RefreshStatus();
        },
        this);
    // Input types are part of the trace names but arrive after the rows were built, so the names
    // are made again when facts come in.
    connect(&facts_, &monitor::FactsReader::read, this, [this] { RebuildTables(); });
    RebuildTables();
    RefreshStatus();
    RefreshAlarmSummary();
    SetControls();
}

// StopPolling leaves a borrowed line to be released once it is free, and by then this window would
// be gone. ReleaseLine is therefore called directly; if closeEvent has already done so, it finds
// no engine and returns.
frmLive::~frmLive() {
    StopPolling();
    ReleaseLine();
}

// Widgets, layout and connections follow in this order, as each part uses what was made before it.
// Which controls are enabled is not decided here but in SetControls.
void frmLive::BuildUi() {
    setObjectName(QStringLiteral("frmLive"));
    setWindowTitle(tr("实时监视"));
    resize(1280, 700);

    const auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    const auto check = [this](const char* name, const QString& text) {
        auto* c = new QCheckBox(text, this);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    cmdStart_ = button("cmdStart", tr("开始"));
    cmdStop_ = button("cmdStop", tr("停止"));
    edStations_ = new QLineEdit(this);
    edStations_->setObjectName(QStringLiteral("edStations"));
    edStations_->setPlaceholderText(tr("主窗口的地址"));
    edStations_->setToolTip(
        tr("要读取的站号，如 1,5,9-12，依次轮流读取；留空时读取主窗口“地址”中的站"));
    edStations_->setMinimumWidth(120);
    cmdLastScan_ = button("cmdLastScan", tr("扫描结果"));
    cmdLastScan_->setToolTip(tr("填入上次站地址扫描找到的模块"));
    cboInterval_ = new QComboBox(this);
    cboInterval_->setObjectName(QStringLiteral("cboInterval"));
    // The interval travels as item data, which IntervalMs() reads back, so the translated text can
    // change freely.
    for (int ms : Intervals()) {
        cboInterval_->addItem(IntervalText(ms), ms);
    }
    cboInterval_->setCurrentIndex(cboInterval_->findData(kDefaultIntervalMs));
    cboInterval_->setToolTip(tr("两次读取之间的间隔；“尽快”：上一次读取一结束就开始下一次"));
    chkColdJunction_ = check("chkColdJunction", tr("读取冷端温度"));
    chkFollow_ = check("chkFollow", tr("跟随最新"));
    // The connections are made further down, so this tick does not reach the chart; BeginRun turns
    // following on there when a run starts.
    chkFollow_->setChecked(true);
    cmdShowAll_ = button("cmdShowAll", tr("显示全部"));
    cmdExportChart_ = button("cmdExportChart", tr("导出图表..."));
    cmdExportChart_->setToolTip(tr("把图表按当前显示保存为 PNG 图片或 PDF 文件"));
    cmdRecord_ = button("cmdRecord", tr("开始记录..."));
    chkRotate_ = check("chkRotate", tr("每天一个文件"));
    chkRotate_->setToolTip(tr("记录按日期分成多个文件（名称加上日期），打开时作为一次运行"));
    cmdOpen_ = button("cmdOpen", tr("打开记录..."));
    cmdAlarms_ = button("cmdAlarms", tr("报警设置..."));
    lblAlarms_ = new QLabel(this);
    lblAlarms_->setObjectName(QStringLiteral("lblAlarms"));
    chkNotify_ = check("chkNotify", tr("桌面通知"));
    chkNotify_->setToolTip(tr("报警时在桌面上显示通知（需要桌面的通知服务）"));
    edNote_ = new QLineEdit(this);
    edNote_->setObjectName(QStringLiteral("edNote"));
    edNote_->setPlaceholderText(tr("例如：加热器打开"));
    cmdNote_ = button("cmdNote", tr("添加备注"));
    cmdReport_ = button("cmdReport", tr("老化报告..."));
    cmdReport_->setToolTip(tr("把本次运行各站各通道的统计保存为 PDF 或 CSV 报告"));

    auto* row1 = new QHBoxLayout;
    row1->addWidget(cmdStart_);
    row1->addWidget(cmdStop_);
    auto* stationsLabel = new QLabel(tr("站号"), this);
    stationsLabel->setBuddy(edStations_);
    row1->addWidget(stationsLabel);
    row1->addWidget(edStations_);
    row1->addWidget(cmdLastScan_);
    auto* intervalLabel = new QLabel(tr("间隔"), this);
    intervalLabel->setBuddy(cboInterval_);
    row1->addWidget(intervalLabel);
    row1->addWidget(cboInterval_);
    row1->addWidget(chkColdJunction_);
    row1->addStretch();
    row1->addWidget(cmdRecord_);
    row1->addWidget(chkRotate_);
    row1->addWidget(cmdOpen_);

    auto* row2 = new QHBoxLayout;
    row2->addWidget(cmdAlarms_);
    row2->addWidget(lblAlarms_);
    row2->addWidget(chkNotify_);
    row2->addSpacing(12);
    auto* noteLabel = new QLabel(tr("备注"), this);
    noteLabel->setBuddy(edNote_);
    row2->addWidget(noteLabel);
    row2->addWidget(edNote_, 1);
    row2->addWidget(cmdNote_);
    row2->addSpacing(12);
    row2->addWidget(chkFollow_);
    row2->addWidget(cmdShowAll_);
    row2->addWidget(cmdExportChart_);
    row2->addWidget(cmdReport_);

    chart_ = new LiveChart(this, services_.clock, services_.timers);
    chart_->setObjectName(QStringLiteral("chart"));
    txtLog_ = new QPlainTextEdit(this);
    txtLog_->setObjectName(QStringLiteral("txtAlarmLog"));
    txtLog_->setReadOnly(true);
    // At the limit the oldest lines drop off the top, so a run of many days does not grow the log
    // without end.
    txtLog_->setMaximumBlockCount(kLogLines);
    txtLog_->setPlaceholderText(tr("报警、备注和串口的断开与恢复"));

    table_ = new QTableWidget(0, ColumnCount, this);
    table_->setObjectName(QStringLiteral("tblStats"));
    table_->setHorizontalHeaderLabels(
        {tr("通道"), tr("当前"), tr("最小"), tr("最大"), tr("平均"), tr("错误次数")});
    table_->verticalHeader()->hide();
    // The name column keeps Qt's own painting, since FigureDelegate aligns to the right. A view
    // does not take ownership of its delegate, hence the table as parent.
    auto* figures = new FigureDelegate(table_);
    for (int c = ColLatest; c < ColumnCount; ++c) {
        table_->setItemDelegateForColumn(c, figures);
    }
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    // The names sized when they change (rarely: at a run's start, once the input types are read);
    // the figures share the rest.
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table_->horizontalHeader()->setSectionResizeMode(ColTrace, QHeaderView::Fixed);

    tblStations_ = new QTableWidget(0, StationColumnCount, this);
    tblStations_->setObjectName(QStringLiteral("tblStations"));
    tblStations_->setHorizontalHeaderLabels(
        {tr("站号"), tr("应答"), tr("超时"), tr("其他错误"), tr("最后应答"), tr("状态")});
    tblStations_->verticalHeader()->hide();
    tblStations_->setItemDelegate(new FigureDelegate(tblStations_));
    tblStations_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblStations_->setSelectionMode(QAbstractItemView::NoSelection);
    tblStations_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    traces_ = new QTableWidget(0, kTraces, this);
    traces_->setObjectName(QStringLiteral("tblTraces"));
    QStringList names;
    for (int t = 0; t < kTraces; ++t) {
        names << ChannelName(t);
    }
    traces_->setHorizontalHeaderLabels(names);
    traces_->setToolTip(tr("在图中显示或隐藏各站的通道；点击表头切换整列或整行"));
    traces_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    traces_->setSelectionMode(QAbstractItemView::NoSelection);
    traces_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    traces_->horizontalHeader()->setSectionsClickable(true);
    traces_->verticalHeader()->setSectionsClickable(true);

    auto* left = new QSplitter(Qt::Vertical, this);
    left->addWidget(chart_);
    left->addWidget(txtLog_);
    left->setStretchFactor(0, 4);
    left->setStretchFactor(1, 1);
    left->setSizes({480, 110});
    auto* right = new QSplitter(Qt::Vertical, this);
    right->addWidget(tblStations_);
    right->addWidget(table_);
    right->addWidget(traces_);
    right->setStretchFactor(0, 1);
    right->setStretchFactor(1, 4);
    right->setStretchFactor(2, 1);
    right->setSizes({110, 360, 120});
    auto* splitter = new QSplitter(this);
    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    splitter->setSizes({800, 480});

    lblReadout_ = new ElidedLine(QStringLiteral("lblReadout"), this);
    lblStatus_ = new ElidedLine(QStringLiteral("lblStatus"), this);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row1);
    layout->addLayout(row2);
    layout->addWidget(splitter, 1);
    layout->addWidget(lblReadout_);
    layout->addWidget(lblStatus_);

    connect(cmdStart_, &QPushButton::clicked, this, &frmLive::StartPolling);
    connect(cmdStop_, &QPushButton::clicked, this, &frmLive::StopPolling);
    connect(cmdLastScan_, &QPushButton::clicked, this, [this] {
        // Without a lastScan service the list is empty, which leads to the same message as a scan
        // that found nothing.
        const std::vector<int> found =
            services_.lastScan ? services_.lastScan() : std::vector<int>{};
        if (found.empty()) {
            services_.warn(this, tr("实时监视"),
                           tr("还没有扫描结果：请先在“站地址扫描”窗口中扫描线上的模块。"));
            return;
        }
        edStations_->setText(QString::fromStdString(monitor::StationListText(found)));
    });
    // A running poller gets the new interval at once. When stopped there is no poller, and
    // StartPolling reads the box instead.
    connect(cboInterval_, &QComboBox::currentIndexChanged, this, [this] {
        if (monitor::StationPoller* poller = Poller()) {
            poller->SetInterval(IntervalMs());
        }
    });
    connect(chkColdJunction_, &QCheckBox::toggled, this, [this](bool on) {
        if (monitor::StationPoller* poller = Poller()) {
            poller->SetColdJunction(on);
            // Once the junction was read in a run, this stays true until the next run, so the
            // report is still told of it after the box is cleared.
            coldJunction_ = coldJunction_ || on;
        }
    });
    connect(chkFollow_, &QCheckBox::toggled, chart_, &LiveChart::SetFollow);
    // Box and chart drive each other; the circle ends because setChecked emits toggled only when
    // the state changes.
    connect(chart_, &LiveChart::followChanged, chkFollow_, &QCheckBox::setChecked);
    connect(cmdShowAll_, &QPushButton::clicked, this, [this] {
        // Following goes off first, as a chart that follows the newest reading would soon leave
        // the view of the whole run.
        chart_->SetFollow(false);
        chart_->ShowAll();
    });
    connect(cmdExportChart_, &QPushButton::clicked, this, &frmLive::ExportChart);
    connect(cmdRecord_, &QPushButton::clicked, this,
            [this] { Recording() ? StopRecording() : StartRecording(); });
    connect(cmdOpen_, &QPushButton::clicked, this, [this] {
        const QString path = services_.chooseFile(
            this, {FileKind::Recording, FileMode::Open, tr("打开记录"), QString()});
        if (!path.isEmpty()) {
            OpenRecording(path);
        }
    });
    connect(cmdAlarms_, &QPushButton::clicked, this, &frmLive::EditAlarms);
    connect(cmdNote_, &QPushButton::clicked, this, [this] { AddNote(edNote_->text()); });
    connect(edNote_, &QLineEdit::returnPressed, this, [this] { AddNote(edNote_->text()); });
    connect(cmdReport_, &QPushButton::clicked, this, &frmLive::ChooseReport);
    // A tick changed in the table reaches the chart here. RebuildTables, which sets the ticks from
    // the chart, blocks this signal meanwhile.
    connect(traces_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        const int row = item->row();
        if (row >= 0 && row < static_cast<int>(stations_.size())) {
            chart_->SetTraceVisible({stations_[row], item->column()},
                                    item->checkState() == Qt::Checked);
        }
    });
    // A click on a heading shows the whole column (or row) when any of it is hidden, else hides it.
    const auto toggle = [this](bool column, int index) {
        // The items are collected first because the direction depends on all of them. With CH1
        // hidden for one of three stations, a click on its heading ticks all three, and the next
        // click clears them. Each changed tick goes on to the chart through itemChanged.
        std::vector<QTableWidgetItem*> items;
        for (int r = 0; r < traces_->rowCount(); ++r) {
            for (int c = 0; c < traces_->columnCount(); ++c) {
                if ((column ? c : r) == index && traces_->item(r, c)) {
                    items.push_back(traces_->item(r, c));
                }
            }
        }
        const bool show = std::any_of(items.begin(), items.end(), [](QTableWidgetItem* i) {
            return i->checkState() != Qt::Checked;
        });
        for (QTableWidgetItem* i : items) {
            i->setCheckState(show ? Qt::Checked : Qt::Unchecked);
        }
    };
    connect(traces_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [toggle](int c) { toggle(true, c); });
    connect(traces_->verticalHeader(), &QHeaderView::sectionClicked, this,
            [toggle](int r) { toggle(false, r); });
    connect(chart_, &LiveChart::readoutChanged, lblReadout_, &ElidedLine::SetFullText);
}

int frmLive::IntervalMs() const {
    return cboInterval_->currentData().toInt();
}

// Gives this window's poller on a borrowed line or the keeper's on an own port, and null when no
// run is on, so callers have to check. The pointer must not be kept beyond EndRun.
monitor::StationPoller* frmLive::Poller() const {
    return poller_ ? poller_.get() : own_ ? &own_->keeper.poller() : nullptr;
}

std::int64_t frmLive::MissedRounds() const {
    const monitor::StationPoller* poller = Poller();
    return poller ? poller->MissedRounds() : 0;
}

// On a borrowed line the engine outlives the run until ReleaseLine, so an engine does not mean
// that polling goes on; ask Polling() for that. On an own port it is whatever the keeper has at
// the moment, and callers check for null.
LineEngine* frmLive::Engine() const {
    return engine_ ? engine_.get() : own_ ? own_->keeper.engine() : nullptr;
}

// Three sources in turn: the running poller, the copy EndRun kept, or the counts OpenRecording
// made from a file. source_ tells the last two apart.
const std::vector<monitor::StationHealth>* frmLive::Health() const {
    if (const monitor::StationPoller* poller = Poller()) {
        return &poller->Health();
    }
    return source_.isEmpty() ? &finalHealth_ : &fileHealth_;
}

// A port of the window's own counts as polling for as long as own_ exists, also while the keeper
// looks for a lost port, so that the user can stop the search.
bool frmLive::Polling() const {
    return (poller_ && poller_->Running()) || own_ != nullptr;
}

bool frmLive::LookingForPort() const {
    return own_ && own_->keeper.state() == monitor::LineKeeper::State::Looking;
}

// The two empty results differ. An empty list means a blank field, and the station then comes from
// the main window or the port dialog; nullopt means an unusable text the user has been told about,
// and the start is given up.
std::optional<std::vector<int>> frmLive::TypedStations() {
    const QString text = edStations_->text().trimmed();
    if (text.isEmpty()) {
        return std::vector<int>{};
    }
    const monitor::StationListRead read = monitor::ParseStationList(text.toStdString());
    if (!read.ok()) {
        services_.warn(this, tr("实时监视"),
                       tr("站号“%1”: %2").arg(text, monitor::StationListProblem(read)));
        return std::nullopt;
    }
    return read.stations;
}

// Input is checked first, then the line is taken, the signals are connected and BeginRun clears
// the old state. Polling starts after all that, so that no reading meets the last run's log. A
// return between Borrow and the setting of borrowed_ has to give the line back itself.
void frmLive::StartPolling() {
    // Also not while the line of the last run has not gone back yet.
    if (Polling() || engine_) {
        return;
    }
    const QString title = tr("实时监视");
    std::optional<std::vector<int>> stations = TypedStations();
    if (!stations) {
        return;
    }
    // The stations stay empty for now, as they may still come from the lease or the dialog; the
    // copy named run gets them below.
    const monitor::PollPlan plan{{}, IntervalMs(), chkColdJunction_->isChecked()};
    int charBits = kLongestCharBits;
    // A port the main window holds open is shared, as a second open of the same port would be
    // refused by the system.
    if (services_.line && services_.line->PortOpen()) {
        const std::optional<LineSource::Lease> lease =
            services_.line->Borrow(tr("实时监视正在使用串口"));
        if (!lease) {
            services_.warn(this, title, tr("主窗口正在使用串口（例如正在自动查找），请稍后再试。"));
            return;
        }
        if (stations->empty()) {
            const IntResult station = ParseStation(lease->station.toStdString());
            // Tested before the range, which 0 would also fail, so that the user gets the offer of
            // a scan and not just an error. The line goes back before the offer, as the scan needs
            // it.
            if (station.value && *station.value == 0) {
                services_.line->GiveBack(false);
                OfferScan();
                return;
            }
            if (!station.value || *station.value < kStationMin || *station.value > kStationMax) {
                // The argument says whether the line was lost. This window has not used it yet, so
                // it is false.
                services_.line->GiveBack(false);
                services_.warn(this, title,
                               tr("主窗口的站号“%1”不是 1 到 %2 之间的整数。")
                                   .arg(lease->station.trimmed())
                                   .arg(kStationMax));
                return;
            }
            stations = std::vector<int>{*station.value};
        }
        // From here on the loan is on record, and ReleaseLine is what gives the line back.
        borrowed_ = true;
        port_ = lease->port;
        baud_ = lease->baud;
        parityCode_ = lease->parityCode;
        stopCode_ = lease->stopCode;
        // Any stop code other than 0 is timed as two stop bits, so code 1 gets the longer time and
        // an answer is not given up too early.
        charBits = CharBits(lease->parityCode != 0, lease->stopCode == 0 ? 1 : 2);
        engine_ = std::make_unique<LineEngine>(*lease->driver, port_, baud_, *services_.clock,
                                               *services_.timers);
        engine_->SetMarginMs(services_.marginMs);
        engine_->SetCharBits(charBits);
        poller_ = std::make_unique<monitor::StationPoller>(*services_.clock, *services_.timers,
                                                           services_.wallClock);
        connect(poller_.get(), &monitor::StationPoller::portLost, this,
                &frmLive::OnBorrowedPortLost);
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
        // A typed list wins; the dialog's station is used when the field was blank.
        if (stations->empty()) {
            stations = std::vector<int>{choice->station};
        }
        port_ = choice->port;
        baud_ = choice->baud;
        parityCode_ = choice->parity;
        stopCode_ = choice->stopBits == 2 ? 2 : 0;  // the module's codes: 0 one, 2 two
        charBits = CharBits(choice->parity != 0, choice->stopBits == 2 ? 2 : 1);
        // Polling() is true from this assignment on, before the port is open. That is why a failed
        // Start below has to delete the object and clear the pointer.
        own_ = new OwnLine(
            *services_.driver, *services_.clock, *services_.timers, services_.wallClock, port_,
            {baud_, static_cast<std::uint16_t>(stopCode_), static_cast<std::uint16_t>(parityCode_)},
            this);
        monitor::LineKeeper& keeper = own_->keeper;
        keeper.SetMarginMs(services_.marginMs);
        connect(&keeper, &monitor::LineKeeper::portLost, this, &frmLive::OnOwnPortLost);
        connect(&keeper, &monitor::LineKeeper::portBack, this, &frmLive::OnOwnPortBack);
        connect(&keeper, &monitor::LineKeeper::stateChanged, this, [this] {
            RefreshStatus();
            SetControls();
        });
    }
    // Poller() now finds whichever poller was made above, so its signals are connected once for
    // both ways.
    monitor::StationPoller& poller = *Poller();
    connect(&poller, &monitor::StationPoller::readingDone, this, &frmLive::OnReading);
    // Counts rounds over the station list, not readings: with five stations one step stands for
    // five of them.
    connect(&poller, &monitor::StationPoller::roundDone, this, [this] { ++cycles_; });

    // The span and the samples' spacing first, as the cleared chart starts showing and storing
    // them; as fast as the line allows, a round is about its line time.
    const int stationCount = static_cast<int>(stations->size());
    const int gapMs = InterFrameGapMs(baud_, charBits);
    // Each station costs a channel read and a gap, and the same again for the cold junction if it
    // is asked for. With 40 ms a read and a gap of 4 ms, two stations without the junction take 2
    // * 44 = 88 ms.
    const int roundMs =
        stationCount *
        (LineTimeMs(baud_, kChannelBytes, charBits) + gapMs +
         (plan.coldJunction ? LineTimeMs(baud_, kJunctionBytes, charBits) + gapMs : 0));
    // Room for 600 intervals but no less than a minute: 1000 ms gives 600 s, while 0 and 100 ms
    // both give 60 s.
    chart_->SetSpanSeconds(std::max(60.0, IntervalMs() / 1000.0 * 600));
    // With interval 0 the estimated round serves as the spacing, raised to at least 1 ms so that
    // the chart is not given a spacing of 0.
    chart_->SetSampleSpacingMs(IntervalMs() > 0 ? IntervalMs() : std::max(1, roundMs));
    BeginRun(*stations);

    monitor::PollPlan run = plan;
    run.stations = *stations;
    if (borrowed_) {
        poller_->Start(*engine_, run);
    } else {
        int sioError = SIO_OK;
        // BeginRun has already cleared the window, so a port that does not open takes back what
        // would pass for a run: own_, ran_ and log_. The message comes last, when the controls are
        // right again, as events can run while a dialog is open.
        if (!own_->keeper.Start(run, sioError)) {
            delete own_;
            own_ = nullptr;
            ran_ = false;
            log_.reset();
            SetControls();
            RefreshStatus();
            services_.warn(this, title, tr("无法打开串口 COM%1。").arg(port_));
            return;
        }
    }
    Log(runStart_, tr("开始读取 COM%1，站号 %2")
                       .arg(port_)
                       .arg(QString::fromStdString(monitor::StationListText(*stations))));
    SetControls();
    RefreshStatus();
}

// Drops what belongs to the last run or to a shown file; clearing source_ is what leaves the file
// view. It has to come before the poller starts, since OnReading uses log_ without a check.
void frmLive::BeginRun(const std::vector<int>& stations) {
    source_.clear();
    sourceFiles_ = 0;
    stations_ = stations;
    cycles_ = 0;
    sendFailing_ = false;
    finalLink_.reset();
    finalHealth_.clear();
    latest_.clear();
    alarmed_.clear();
    factsAsked_.clear();
    facts_.Forget();
    coldJunction_ = chkColdJunction_->isChecked();
    runStart_ = services_.wallClock();
    runStartMs_ = services_.clock->monotonicMs();
    log_ = std::make_unique<monitor::RunLog>(runStartMs_, alarms_);
    // A recording begun before the run joins it here. With none the pointer is null, and the log
    // goes on without recording.
    log_->SetRecorder(recorder_.get());
    ran_ = true;
    // A file may have been shown: the run starts on a clean chart that follows it.
    chart_->Clear();
    chart_->SetFollow(true);
    RebuildTables();
    RefreshTable();
    RefreshStations();
}

// The question needs both openScan and ask; if either is not supplied, a plain warning says what
// to enter. A declined offer ends quietly, as its text has already given the reason.
void frmLive::OfferScan() {
    const QString title = tr("实时监视");
    const QString text =
        tr("主窗口的地址是 0（广播地址）：线上的每个模块都会应答，读数无法分清是哪个"
           "模块的。");
    if (services_.openScan && services_.ask &&
        services_.ask(this, title,
                      text + tr("要打开“站地址扫描”窗口找出线上的模块吗？扫描后可用“扫描结果”"
                                "读取它们。"))) {
        services_.openScan();
        return;
    }
    if (!services_.openScan || !services_.ask) {
        services_.warn(this, title, text + tr("请在主窗口填入模块的站号。"));
    }
}

// Without a run this does nothing, so the button, closeEvent and the destructor can all call it.
// EndRun has no such check of its own.
void frmLive::StopPolling() {
    if (Polling()) {
        EndRun();
    }
}

// The run ends instead of waiting for the port, which belongs to the main window. EndRun comes
// before the message, so that the poller is stopped while a dialog may be open.
void frmLive::OnBorrowedPortLost() {
    EndRun();
    services_.warn(this, tr("实时监视"),
                   tr("串口 COM%1 已断开，读取已停止。这个串口是主窗口打开的：请在主窗口中重新打开"
                      "它，再按“开始”。")
                       .arg(port_));
}

// The run goes on while the keeper looks for the port. The gaps go to the chart but not to log_,
// so the time without a port adds nothing to the statistics.
void frmLive::OnOwnPortLost(const QDateTime& time) {
    // A gap in every station's traces, not only in the one being read.
    const std::int64_t nowMs = services_.clock->monotonicMs();
    for (const int station : stations_) {
        StationReading gap;
        gap.station = station;
        gap.timeMs = nowMs;
        gap.time = time;
        chart_->Add(gap, time);
    }
    Log(time,
        tr("串口 COM%1 已断开，每 %2 秒查找一次").arg(port_).arg(own_->keeper.RetryMs() / 1000));
    RefreshStatus();
    SetControls();
}

void frmLive::OnOwnPortBack(const QDateTime& time) {
    // False means that the recorder could not write. Its error text is copied first, because
    // StopRecording destroys the recorder; the run itself continues without one.
    if (!log_->AddPortBack(time)) {
        const QString error = recorder_->Error();
        StopRecording();
        services_.warn(this, tr("实时监视"), error);
    }
    // Another module may answer at a station now: its facts are read again.
    facts_.Forget();
    factsAsked_.clear();
    Log(time, tr("串口 COM%1 已恢复，继续读取").arg(port_));
    // With the facts forgotten, the input types leave the trace names until the stations have been
    // asked again.
    RebuildTables();
    RefreshStatus();
}

// Ends a run of either kind. Link statistics, station health and the end time are copied first, as
// their sources go away below while the status line and the report still need them. On a borrowed
// line engine_ remains for a while, and StartPolling refuses a new run until it is gone.
void frmLive::EndRun() {
    refresh_->stop();
    if (LineEngine* engine = Engine()) {
        finalLink_ = engine->Stats();
    }
    if (const monitor::StationPoller* poller = Poller()) {
        finalHealth_ = poller->Health();
    }
    runEnd_ = services_.wallClock();
    runEndMs_ = services_.clock->monotonicMs();
    if (poller_) {
        poller_->Stop();
        // The poller may be the one raising readingDone or portLost: it goes once control is
        // back in the loop. The engine stays until its quiet time is over, taking a cancelled
        // exchange's late answer; it may go from inside its own callbacks.
        poller_->setParent(this);
        poller_.release()->deleteLater();
        WhenLineFree(*engine_, this, [this] { ReleaseLine(); });
    }
    if (own_) {
        // The keeper closes its own port at once: no one else reads the line after it.
        own_->keeper.Stop();
        // The pointer is cleared at once, so that Polling() is false for the calls below. The
        // object goes later, in case this call came from one of its own signals.
        own_->deleteLater();
        own_ = nullptr;
    }
    Log(runEnd_, tr("停止读取"));
    // Comes after the poller and the keeper are let go, so that WriteReport sees a stopped run and
    // takes runEnd_ as its end.
    ReportBesideRecording();
    RefreshTable();
    RefreshStations();
    RefreshStatus();
    SetControls();
}

// Asks whether the line was lost while there is still an engine to ask, then destroys the engine
// before GiveBack, so that nothing here uses the driver once the main window has it again. Without
// an engine there is nothing to do.
void frmLive::ReleaseLine() {
    if (!engine_) {
        return;
    }
    const bool lost = engine_->LineLost();
    engine_.reset();
    if (borrowed_) {
        borrowed_ = false;
        services_.line->GiveBack(lost);
    }
    RefreshStatus();
    SetControls();
}

// The log comes first, since it yields the alarm events and reports a failed recording; the chart
// and latest_ follow. The tables are not touched here, which keeps the cost of a reading low when
// many arrive in a second.
void frmLive::OnReading(const StationReading& r) {
    // Follows the newest reading alone, so the note in the status line goes away with the next
    // reading whose request could be sent.
    sendFailing_ = r.channels.status == monitor::ReadStatus::SendFailed ||
                   r.coldJunction.status == monitor::ReadStatus::SendFailed;
    const std::vector<AlarmEvent> events = log_->Add(r);
    // A failed recording ends while the run goes on. StopRecording detaches the recorder, so the
    // next reading does not bring the same message again.
    if (log_->RecordingFailed()) {
        const QString error = recorder_->Error();
        StopRecording();
        services_.warn(this, tr("实时监视"), error);
    }
    chart_->Add(r, r.time);
    // An unanswered reading leaves the old values and times in place, which is how RefreshTable
    // sees them age. A trace left empty in an answered reading keeps its last value too.
    if (r.answered) {
        std::array<LatestReading, kTraces>& latest = latest_[r.station];
        for (int t = 0; t < kTraces; ++t) {
            if (r.traces[t]) {
                latest[t] = {r.traces[t], r.time, r.timeMs};
            }
        }
    }
    // A station's facts, read after its first answer (so that they do not hold up the first
    // values) since the run began, the port came back or the station missed an answer, as long
    // as they are not known.
    if (!r.answered) {
        factsAsked_.erase(r.station);
    } else if (!facts_.Known(r.station) && factsAsked_.insert(r.station).second && Engine()) {
        // insert().second is true for a station not yet in the set, so the request goes out once
        // and not with each reading. A missed answer erases the station above and so allows
        // another try.
        facts_.Read(*Engine(), r.station);
    }
    OnAlarms(events, r.time);
    display_->Request();
}

// Each event gets a chart marker and a log line. Raised ones also enter alarmed_, which keeps them
// after the alarm has cleared, so that the tables can mark rows that alarmed earlier in the run.
void frmLive::OnAlarms(const std::vector<AlarmEvent>& events, const QDateTime& time) {
    QStringList raised;
    for (const AlarmEvent& e : events) {
        const QString text = AlarmText(e);
        chart_->AddMarker(
            {e.timeMs, e.raised ? ChartMarker::Kind::AlarmRaised : ChartMarker::Kind::AlarmCleared,
             text});
        Log(time, text);
        if (e.raised) {
            alarmed_.insert({e.station, e.trace});
            raised << text;
        }
    }
    // The alarms of one reading share a notification, one line each, so a module failing on
    // several channels raises one popup instead of many.
    if (!raised.isEmpty() && chkNotify_->isChecked() && services_.notify) {
        services_.notify(tr("KVT7418 报警"), raised.join(QLatin1Char('\n')));
    }
}

// simplified() turns line breaks and runs of blanks into single spaces, so a note stays on one
// line. Outside a run nothing is added, and the typed text stays in the field.
void frmLive::AddNote(const QString& typed) {
    const QString text = typed.simplified();
    if (text.isEmpty() || !Polling() || !log_) {
        return;
    }
    const QDateTime time = services_.wallClock();
    // A failed write costs the recording, not the note: it still reaches the chart and the log
    // below.
    if (!log_->AddNote(time, text)) {
        const QString error = recorder_->Error();
        StopRecording();
        services_.warn(this, tr("实时监视"), error);
    }
    // The chart places a live run on the monotonic clock, so the marker takes its time from there,
    // while the recording and the log use the wall clock.
    chart_->AddMarker({services_.clock->monotonicMs(), ChartMarker::Kind::Note, text});
    Log(time, tr("备注: %1").arg(text));
    edNote_->clear();
}

void frmLive::Log(const QDateTime& time, const QString& text) {
    txtLog_->appendPlainText(time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                             QStringLiteral("  ") + text);
}

// Splitting an empty text would give one empty line, so an empty log is answered with an empty
// list.
QStringList frmLive::LogLines() const {
    const QString text = txtLog_->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

// Twice the longer of the interval and a round in which each station's channel read times out.
// With 1000 ms and ten stations at 250 ms the round counts 2500 ms, and a value is stale after
// 5000 ms. Going by the interval alone, stations waiting for their turn would look stale.
int frmLive::StaleMs() const {
    const monitor::StationPoller* poller = Poller();
    const int interval = poller ? poller->Plan().intervalMs : IntervalMs();
    const LineEngine* engine = Engine();
    const int stations = std::max<int>(1, static_cast<int>(stations_.size()));
    // kChannelBytes counts both directions; without the 8 of the request, 31 - 8 = 23 bytes are
    // left for the answer.
    const int roundMs = engine ? stations * engine->TimeoutMs(8, kChannelBytes - 8) : 0;
    return 2 * std::max(interval, roundMs);
}

std::int64_t frmLive::Unanswered() const {
    std::int64_t n = 0;
    if (log_) {
        for (const int station : log_->Stats().Stations()) {
            n += log_->Stats().Station(station, 0).unanswered;
        }
    }
    return n;
}

LatestReading frmLive::Latest(int station, int trace) const {
    const auto it = latest_.find(station);
    return it == latest_.end() ? LatestReading{} : it->second[trace];
}

// The input type is added once the station's facts are known, and the station number when there is
// more than one station. The cold junction has no input type, and its index lies past the
// channels, hence the test of trace.
QString frmLive::TraceLabel(int station, int trace) const {
    QString name = ChannelName(trace);
    if (trace < kChannels) {
        if (const std::optional<std::uint8_t> type = facts_.Of(station).inputTypes[trace]) {
            name += QLatin1Char(' ') + QString::fromStdString(InputTypeName(*type));
        }
    }
    return stations_.size() > 1 ? tr("站%1 %2").arg(station).arg(name) : name;
}

// Brings the rows of all three tables in line with stations_, reusing the items there are. The
// figures table is grouped by station: with ten traces, row 13 is 13 / 10 = 1, the second station,
// and 13 % 10 = 3, its CH4. RefreshTable counts the same way, so the two have to change together.
void frmLive::RebuildTables() {
    // Before the first run, station 0 gives the figures table one block of rows with the channel
    // names, while the other two tables have no rows.
    const std::vector<int> stations = stations_.empty() ? std::vector<int>{0} : stations_;
    const int rows = static_cast<int>(stations.size()) * kTraces;
    {
        const QSignalBlocker block(table_);
        table_->setRowCount(rows);
        for (int r = 0; r < rows; ++r) {
            const int station = stations[r / kTraces];
            const int trace = r % kTraces;
            QTableWidgetItem* name = Cell(table_, r, ColTrace);
            name->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            name->setText(TraceLabel(station, trace));
            // Names take the colour of their trace in the chart, so the table also serves as its
            // legend.
            name->setForeground(LiveChart::TraceColor({station, trace}));
            for (int c = ColLatest; c < ColumnCount; ++c) {
                Cell(table_, r, c);
            }
        }
        table_->resizeColumnToContents(ColTrace);
    }
    {
        // Setting a tick emits itemChanged, which would send the state back to the chart it was
        // just read from.
        const QSignalBlocker block(traces_);
        traces_->setRowCount(static_cast<int>(stations_.size()));
        QStringList heads;
        for (int r = 0; r < static_cast<int>(stations_.size()); ++r) {
            // Station 0 stands for readings from a file that names no station.
            heads << (stations_[r] > 0 ? tr("站%1").arg(stations_[r]) : tr("文件"));
            for (int t = 0; t < kTraces; ++t) {
                QTableWidgetItem* item = traces_->item(r, t);
                if (!item) {
                    item = new QTableWidgetItem;
                    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
                    traces_->setItem(r, t, item);
                }
                const TraceKey key{stations_[r], t};
                item->setCheckState(chart_->TraceVisible(key) ? Qt::Checked : Qt::Unchecked);
                item->setBackground(LiveChart::TraceColor(key).lighter(170));
                item->setToolTip(TraceLabel(stations_[r], t));
            }
        }
        traces_->setVerticalHeaderLabels(heads);
    }
    {
        const QSignalBlocker block(tblStations_);
        tblStations_->setRowCount(static_cast<int>(stations_.size()));
        for (int r = 0; r < static_cast<int>(stations_.size()); ++r) {
            for (int c = 0; c < StationColumnCount; ++c) {
                Cell(tblStations_, r, c);
            }
        }
    }
    RefreshTable();
    RefreshStations();
}

// Fills the rows from latest_ and the log's statistics, for a live run, a stopped one and a file
// alike. It also works out when it has to run again without a new reading, and sets refresh_ for
// that moment.
void frmLive::RefreshTable() {
    const bool live = Polling();
    const std::int64_t nowMs = services_.clock->monotonicMs();
    const int staleMs = StaleMs();
    // The next moment a value shown as current goes stale, ms from now.
    qint64 nextStale = -1;
    const monitor::AlarmEvaluator* alarms = log_ ? log_->Alarms() : nullptr;
    const std::vector<int> stations = stations_.empty() ? std::vector<int>{0} : stations_;
    const QSignalBlocker block(table_);
    for (int r = 0; r < table_->rowCount(); ++r) {
        const int station = stations[r / kTraces];
        const int trace = r % kTraces;
        const LatestReading latest = Latest(station, trace);
        // A file shown, or a stopped run, is history: nothing in it is stale.
        const bool stale = live && (!latest.value || nowMs - latest.monotonicMs > staleMs);
        if (live && !stale) {
            // A value is stale once its age exceeds staleMs, so the extra 1 leads to the first
            // moment at which it is. Read at 1000 with staleMs 2000 and looked at at 1500, it has
            // 1501 ms left; at 3001 its age is 2001.
            const qint64 left = latest.monotonicMs + staleMs - nowMs + 1;
            nextStale = nextStale < 0 ? left : std::min(nextStale, left);
        }
        QString latestText;
        if (latest.value) {
            latestText = latest.value->fault ? tr("错误") : Degrees(latest.value->degrees());
        }
        const monitor::TraceFigures f =
            log_ ? log_->Stats().Trace(station, trace, nowMs) : monitor::TraceFigures{};
        // Minimum, maximum and mean stay blank before the first value, as zeros would look like
        // readings. The fault count is shown from the start of a log, 0 included.
        const bool any = f.values > 0;
        const QString texts[ColumnCount] = {QString(),
                                            latestText,
                                            any ? Degrees(f.min) : QString(),
                                            any ? Degrees(f.max) : QString(),
                                            any ? QString::number(f.mean, 'f', 2) : QString(),
                                            log_ ? QString::number(f.faults) : QString()};
        const bool standing = alarms && (alarms->Active(station, trace, AlarmKind::High) ||
                                         alarms->Active(station, trace, AlarmKind::Low) ||
                                         alarms->Active(station, trace, AlarmKind::Fault));
        // A standing alarm goes before a cleared one. The empty brush matters as well: it removes
        // the colour an earlier refresh left on the row.
        const QBrush background = standing                                ? QBrush(kAlarmStanding)
                                  : alarmed_.count({station, trace}) != 0 ? QBrush(kAlarmCleared)
                                                                          : QBrush();
        for (int c = ColTrace; c < ColumnCount; ++c) {
            QTableWidgetItem* item = table_->item(r, c);
            // The name column shares the row's background but not the texts, whose first entry is
            // empty and would wipe the name.
            if (c != ColTrace) {
                item->setText(texts[c]);
            }
            item->setBackground(background);
        }
        QTableWidgetItem* latestItem = table_->item(r, ColLatest);
        QFont font = latestItem->font();
        font.setItalic(stale && !latestText.isEmpty());
        latestItem->setFont(font);
        const bool fault = latest.value && latest.value->fault;
        // Stale goes before fault, so an old fault turns grey: red is kept for one that still
        // counts as current.
        latestItem->setForeground(stale   ? QColor(Qt::gray)
                                  : fault ? QColor(Qt::red)
                                          : QColor(Qt::black));
        latestItem->setToolTip(stale && !latestText.isEmpty()
                                   ? tr("已过时：超过两个读取间隔没有新值（%1）")
                                         .arg(latest.time.toString(QStringLiteral("HH:mm:ss")))
                               : standing ? tr("报警中")
                               : alarmed_.count({station, trace}) != 0
                                   ? tr("本次运行中报过警，已解除")
                                   : QString());
        table_->item(r, ColFaults)
            ->setForeground(f.faults > 0 ? QColor(Qt::red) : QColor(Qt::black));
    }
    // Looked at again only when something would go stale before the next reading comes: while
    // readings arrive, each one refreshes the table and this timer never fires.
    if (nextStale >= 0) {
        refresh_->setInterval(static_cast<int>(nextStale));
        refresh_->start();
    } else {
        refresh_->stop();
    }
}

// Looks each station up by its number and not by its position in the health list. A station
// without an entry is shown with the counts of a fresh StationHealth.
void frmLive::RefreshStations() {
    const std::vector<monitor::StationHealth>* health = Health();
    const monitor::AlarmEvaluator* alarms = log_ ? log_->Alarms() : nullptr;
    const QSignalBlocker block(tblStations_);
    for (int r = 0; r < tblStations_->rowCount(); ++r) {
        const int station = stations_[r];
        monitor::StationHealth h;
        h.station = station;
        if (health) {
            const auto it = std::find_if(health->begin(), health->end(),
                                         [station](const auto& s) { return s.station == station; });
            if (it != health->end()) {
                h = *it;
            }
        }
        // Alarms for a missing answer belong to the whole station and are kept under trace -1,
        // here in the evaluator and below in alarmed_.
        const bool noAnswer = alarms && alarms->Active(station, -1, AlarmKind::NoAnswer);
        // The first match wins: a standing alarm, then answers missed in a row, then normal. A
        // station that has neither answered nor missed stays blank, so it is not called normal
        // before it was read.
        const QString state = noAnswer            ? tr("无应答报警")
                              : h.missedInRow > 0 ? tr("无应答 %1 次").arg(h.missedInRow)
                              : h.answers > 0     ? tr("正常")
                                                  : QString();
        const QString texts[StationColumnCount] = {
            station > 0 ? QString::number(station) : tr("文件"),
            QString::number(h.answers),
            QString::number(h.timeouts),
            QString::number(h.failures),
            h.lastSeen.isValid() ? h.lastSeen.toString(QStringLiteral("HH:mm:ss")) : QString(),
            state};
        const QBrush background = noAnswer                             ? QBrush(kAlarmStanding)
                                  : alarmed_.count({station, -1}) != 0 ? QBrush(kAlarmCleared)
                                                                       : QBrush();
        for (int c = 0; c < StationColumnCount; ++c) {
            QTableWidgetItem* item = tblStations_->item(r, c);
            item->setText(texts[c]);
            item->setBackground(background);
        }
        // Red from the first missed answer on, whether or not an alarm stands.
        tblStations_->item(r, StState)
            ->setForeground(h.missedInRow > 0 || noAnswer ? QColor(Qt::red) : QColor(Qt::black));
    }
}

QString frmLive::StatusText() const {
    return lblStatus_->FullText();
}

// Tells three states apart: a file, a port that runs or has run, and nothing yet. OpenRecording
// sets port_ to 0 and BeginRun clears source_, so file and port do not mix.
void frmLive::RefreshStatus() {
    QStringList parts;
    if (!source_.isEmpty()) {
        parts << (sourceFiles_ > 1 ? tr("文件 %1 等 %2 个").arg(source_).arg(sourceFiles_)
                                   : tr("文件 %1").arg(source_))
              << tr("周期 %1").arg(cycles_);
    } else if (port_ > 0) {
        parts << QStringLiteral("COM%1").arg(port_) << tr("%1 bps").arg(baud_)
              << tr("站号 %1").arg(QString::fromStdString(monitor::StationListText(stations_)))
              << tr("周期 %1").arg(cycles_);
        if (LookingForPort()) {
            parts << tr("串口已断开，每 %1 秒查找一次").arg(own_->keeper.RetryMs() / 1000);
        }
        const LineEngine* engine = Polling() ? Engine() : nullptr;
        // A running engine gives live counts, and afterwards the copy from EndRun is used. If the
        // keeper has no engine during a run, finalLink_ is empty as well, since BeginRun reset it,
        // and the counts are left out.
        const std::optional<LinkStats> link =
            engine ? std::optional<LinkStats>(engine->Stats()) : finalLink_;
        if (link) {
            const LinkStats& s = *link;
            parts << tr("请求 %1").arg(s.requests) << tr("应答 %1").arg(s.answers)
                  << tr("超时 %1").arg(s.timeouts) << tr("CRC错误 %1").arg(s.crcErrors)
                  << tr("异常 %1").arg(s.exceptions) << tr("不符 %1").arg(s.mismatches)
                  << tr("发送失败 %1").arg(s.sendFailures);
            if (Polling() && sendFailing_) {
                // The longer of the two times is named, in seconds with a fraction. An interval of
                // 0 would otherwise announce a retry every 0 seconds.
                parts << tr("请求发送失败，每 %1 秒重试")
                             .arg(std::max(Poller()->Plan().intervalMs,
                                           monitor::StationPoller::kSendRetryMs) /
                                  1000.0);
            }
            // The minimum is negative as long as there are no times to show, so the three figures
            // appear together or not at all.
            if (s.turnaroundMin >= 0) {
                parts << tr("往返 最小 %1 / 中位 %2 / P99 %3 毫秒")
                             .arg(s.turnaroundMin)
                             .arg(s.turnaroundMedian)
                             .arg(s.turnaroundP99);
            }
        }
        // The health of several stations: those that miss their answers.
        if (stations_.size() > 1) {
            QStringList missing;
            if (const std::vector<monitor::StationHealth>* health = Health()) {
                for (const monitor::StationHealth& h : *health) {
                    if (h.missedInRow > 0) {
                        missing << tr("站%1 ×%2").arg(h.station).arg(h.missedInRow);
                    }
                }
            }
            parts << (missing.isEmpty() ? tr("各站都在应答")
                                        : tr("无应答: %1").arg(missing.join(QStringLiteral(", "))));
        }
        if (!Polling()) {
            parts << tr("已停止");
        }
    } else {
        parts << tr("未开始");
    }
    // Shown in each of the states above, since a recording can be opened before a run and stays
    // open after it.
    if (recorder_) {
        parts << tr("记录到 %1（%2 行）")
                     .arg(QFileInfo(recorder_->Path()).fileName())
                     .arg(recorder_->Rows());
    }
    lblStatus_->SetFullText(parts.join(QStringLiteral("  ·  ")));
}

void frmLive::RefreshAlarmSummary() {
    if (!alarms_) {
        lblAlarms_->setText(tr("报警: 关"));
        lblAlarms_->setToolTip(tr("没有报警设置"));
        return;
    }
    const monitor::Limits& d = alarms_->defaults;
    QStringList parts;
    if (d.high) {
        parts << tr("高限 %1").arg(Degrees(*d.high));
    }
    if (d.low) {
        parts << tr("低限 %1").arg(Degrees(*d.low));
    }
    lblAlarms_->setText(tr("报警: 开"));
    lblAlarms_->setToolTip(
        (alarmPath_.isEmpty() ? QString() : alarmPath_ + QLatin1Char('\n')) +
        (parts.isEmpty() ? tr("没有默认限值") : parts.join(QStringLiteral(", "))));
}

// Counts from the next run on: BeginRun hands the settings to a new log, and a log that already
// exists is not told of the change.
void frmLive::SetAlarms(const std::optional<monitor::AlarmSettings>& settings,
                        const QString& path) {
    alarms_ = settings;
    alarmPath_ = path;
    RefreshAlarmSummary();
}

void frmLive::EditAlarms() {
    AlarmDialog dialog(alarms_, alarmPath_, services_.chooseFile, this);
    if (dialog.exec() == QDialog::Accepted) {
        SetAlarms(dialog.Settings(), dialog.Path());
    }
}

// A single station with a number above 0 gets a name built from its number and hardware id.
// Several stations, a file's station 0 or a given stem lead to a name made of stem and date.
QString frmLive::FileName(const QString& suffix, const QString& stem) const {
    const QDate day = services_.wallClock().date();
    if (stem.isEmpty() && stations_.size() == 1 && stations_[0] > 0) {
        return ModuleFileName(stations_[0], facts_.Of(stations_[0]).hardwareId, day, suffix);
    }
    return DayFileName(stem.isEmpty() ? QStringLiteral("burnin") : stem, day, suffix);
}

// Covers the present or the last run but not a shown file. ran_ is false before the first run and
// after a port that did not open. The suffix picks the format: pdf in upper or lower case gives a
// PDF, and anything else is written as CSV.
bool frmLive::WriteReport(const QString& path, QString* error) {
    if (!log_ || !ran_ || !source_.isEmpty()) {
        if (error) {
            *error = tr("还没有可以报告的运行：请先按“开始”。");
        }
        return false;
    }
    BurnInRun run;
    run.port = QStringLiteral("COM%1").arg(port_);
    run.baud = baud_;
    // The codes index text tables, and those of a borrowed line come from outside this window.
    // Clamping keeps the index within 0 to 2.
    run.parity = QString::fromLatin1(kParityTexts[std::clamp(parityCode_, 0, 2)]);
    run.stop = QString::fromLatin1(kStopBitsTexts[std::clamp(stopCode_, 0, 2)]);
    for (const int station : stations_) {
        const monitor::StationFacts& f = facts_.Of(station);
        run.stations.push_back({station, f.hardwareId, f.inputTypes});
    }
    run.coldJunction = coldJunction_;
    run.start = runStart_;
    // A report made in mid-run ends now, and one made later ends where EndRun noted it. endMs is
    // on the monotonic clock, the one the log was started on.
    const bool running = Polling();
    run.end = running ? services_.wallClock() : runEnd_;
    run.endMs = running ? services_.clock->monotonicMs() : runEndMs_;
    if (QFileInfo(path).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0) {
        return WriteBurnInPdf(run, log_->Stats(), chart_->Picture(kReportChartSize), path, error);
    }
    return WriteBurnInCsv(run, log_->Stats(), path, error);
}

void frmLive::ChooseReport() {
    QString path = services_.chooseFile(
        this, {FileKind::BurnInReport, FileMode::Save, tr("老化报告"),
               FileName(QStringLiteral(".pdf"), QStringLiteral("burnin-report"))});
    if (path.isEmpty()) {
        return;
    }
    // Without a suffix WriteReport would choose CSV, although the dialog proposed a PDF.
    if (QFileInfo(path).suffix().isEmpty()) {
        path += QStringLiteral(".pdf");
    }
    QString why;
    if (!WriteReport(path, &why)) {
        services_.warn(this, tr("老化报告"), why);
        return;
    }
    Log(services_.wallClock(), tr("老化报告已写入 %1").arg(path));
}

// Writes both forms of the report when a run with a recording ends, unless no round was finished.
// A recording rec.csv gets rec-report.pdf and rec-report.csv. The first failure ends the method,
// so a folder that cannot be written brings one message and not two.
void frmLive::ReportBesideRecording() {
    if (!recorder_ || cycles_ == 0) {
        return;
    }
    // A daily recording has several files; taking the first gives the run one pair of reports,
    // named after the day it began. The name has to end in .csv, as that many characters are cut
    // off.
    QString stem = recorder_->Files().first();
    stem.chop(QStringLiteral(".csv").size());
    QStringList written;
    for (const QString& suffix : {QStringLiteral("-report.pdf"), QStringLiteral("-report.csv")}) {
        QString why;
        if (!WriteReport(stem + suffix, &why)) {
            services_.warn(this, tr("老化报告"), why);
            return;
        }
        written << QFileInfo(stem + suffix).fileName();
    }
    Log(services_.wallClock(), tr("老化报告已写入 %1").arg(written.join(QStringLiteral(", "))));
}

void frmLive::ExportChart() {
    QString path =
        services_.chooseFile(this, {FileKind::Chart, FileMode::Save, tr("导出图表"),
                                    FileName(QStringLiteral(".png"), QStringLiteral("chart"))});
    if (path.isEmpty()) {
        return;
    }
    const QString title = tr("导出图表");
    QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix.isEmpty()) {
        // Both are set, since the choice of format below looks at suffix while the file is written
        // to path.
        suffix = QStringLiteral("png");
        path += QStringLiteral(".png");
    }
    // Other suffixes are refused, as the file would otherwise hold a PNG under another format's
    // name.
    if (suffix != QLatin1String("png") && suffix != QLatin1String("pdf")) {
        services_.warn(this, title,
                       tr("图表只能导出为 PNG 或 PDF 文件，不能导出为“%1”。").arg(path));
        return;
    }
    if (!(suffix == QLatin1String("pdf") ? chart_->SavePdf(path) : chart_->SavePng(path))) {
        services_.warn(this, title, tr("无法写入文件 %1。").arg(path));
    }
}

// Works out the enabled controls afresh from the current state, so it has to be called after each
// change of poller_, own_, engine_, recorder_, ran_ or source_.
void frmLive::SetControls() {
    const bool polling = Polling();
    // After a stop, a borrowed engine may still be waiting out its quiet time; until ReleaseLine
    // has run, Start stays disabled.
    cmdStart_->setEnabled(!polling && !engine_);
    cmdStop_->setEnabled(polling);
    cmdOpen_->setEnabled(!polling);
    edStations_->setEnabled(!polling);
    cmdLastScan_->setEnabled(!polling);
    cmdAlarms_->setEnabled(!polling);
    edNote_->setEnabled(polling);
    cmdNote_->setEnabled(polling);
    cmdReport_->setEnabled(ran_ && source_.isEmpty());
    chkRotate_->setEnabled(!Recording());
    cmdRecord_->setText(Recording() ? tr("停止记录") : tr("开始记录..."));
}

// Can be called before or during a run. In the first case the recorder waits in recorder_ until
// BeginRun attaches it.
void frmLive::StartRecording() {
    if (Recording()) {
        return;
    }
    const bool rotate = chkRotate_->isChecked();
    // A daily recording is proposed as a bare stem, because each file adds its own date; a single
    // file is proposed with its full name.
    const QString path = services_.chooseFile(
        this, {FileKind::Recording, rotate ? FileMode::Grow : FileMode::Save, tr("记录到文件"),
               rotate ? QStringLiteral("burnin") : FileName(QStringLiteral(".csv"), QString())});
    if (path.isEmpty()) {
        return;
    }
    QString error;
    recorder_ = rotate ? monitor::RunRecorder::Create(path, {true, 0}, services_.wallClock(), error)
                       : monitor::RunRecorder::CreateSingle(path, monitor::FileStart::Replace,
                                                            monitor::FileStart::Replace, error);
    if (!recorder_) {
        services_.warn(this, tr("实时监视"), error);
    }
    // With a failed creation this passes null, the same value StopRecording uses for no recording.
    if (log_ && Polling()) {
        log_->SetRecorder(recorder_.get());
    }
    SetControls();
    RefreshStatus();
}

// The log is told first, as it was given a bare pointer to the recorder that reset() destroys.
void frmLive::StopRecording() {
    if (log_) {
        log_->SetRecorder(nullptr);
    }
    recorder_.reset();
    SetControls();
    RefreshStatus();
}

// Shows a recorded file by sending its rows through the same log, chart and latest_ a live run
// uses. While polling, on a read error or without a single reading it returns false and leaves the
// display as it was; after those checks the old state is replaced.
bool frmLive::OpenRecording(const QString& path) {
    if (Polling()) {
        return false;
    }
    const monitor::RunContents run = monitor::ReadRecordingSet(path);
    if (!run.error.isEmpty()) {
        services_.warn(this, tr("打开记录"), run.error);
        return false;
    }
    const std::vector<monitor::RecordedRow>& rows = run.contents.rows;
    // Gives each station once, in rising order. Only reading rows count, so a file with nothing
    // but notes is refused.
    std::set<int> stations;
    for (const monitor::RecordedRow& row : rows) {
        if (row.kind == monitor::RowKind::Reading) {
            stations.insert(row.reading.station);
        }
    }
    if (stations.empty()) {
        services_.warn(this, tr("打开记录"), tr("文件 %1 中没有可显示的记录。").arg(path));
        return false;
    }
    source_ = QFileInfo(path).fileName();
    sourceFiles_ = static_cast<int>(run.files.size());
    // Port 0 and ran_ false keep the status line and the report from speaking of the last run
    // while a file is shown.
    port_ = 0;
    ran_ = false;
    stations_.assign(stations.begin(), stations.end());
    latest_.clear();
    alarmed_.clear();
    factsAsked_.clear();
    facts_.Forget();
    finalLink_.reset();
    // On the wall clock: the rows' times, their spacing a station's average.
    const std::int64_t firstMs = rows.front().reading.time.toMSecsSinceEpoch();
    const std::int64_t spanMs = rows.back().reading.time.toMSecsSinceEpoch() - firstMs;
    std::map<int, monitor::StationHealth> health;
    for (const int station : stations_) {
        health[station].station = station;
    }
    // Made without the alarm settings, so that opening a file raises none of today's alarms. It
    // starts at the time of the first row, as the rows are added on that scale.
    log_ = std::make_unique<monitor::RunLog>(firstMs);
    // Of 1200 rows with three stations each gets 400; a span of 399000 ms over 399 steps then
    // gives a spacing of 1000 ms. Both max calls keep the divisor at 1 or more, also for a file
    // with a single row.
    const std::size_t perStation = std::max<std::size_t>(1, rows.size() / stations.size());
    chart_->SetSampleSpacingMs(static_cast<double>(spanMs) /
                               static_cast<double>(std::max<std::size_t>(1, perStation - 1)));
    chart_->Clear();
    RebuildTables();
    Log(services_.wallClock(), tr("打开记录 %1").arg(path));
    for (const monitor::RecordedRow& row : rows) {
        const std::int64_t ms = row.reading.time.toMSecsSinceEpoch();
        switch (row.kind) {
            case monitor::RowKind::Reading: {
                StationReading r = row.reading;
                // Live readings carry monotonic time, which a file does not have. The row's wall
                // time takes its place, so that readings, markers and statistics share one scale.
                r.timeMs = ms;
                chart_->Add(r, r.time);
                log_->Add(r);
                health[r.station].Add(r);
                if (r.answered) {
                    for (int t = 0; t < kTraces; ++t) {
                        if (r.traces[t]) {
                            latest_[r.station][t] = {r.traces[t], r.time, ms};
                        }
                    }
                }
                break;
            }
            case monitor::RowKind::Note:
                chart_->AddMarker({ms, ChartMarker::Kind::Note, row.note});
                Log(row.reading.time, tr("备注: %1").arg(row.note));
                break;
            case monitor::RowKind::PortBack:
                // The time the port was away is a gap in every station's traces.
                for (const int station : stations_) {
                    StationReading gap;
                    gap.station = station;
                    gap.timeMs = ms;
                    gap.time = row.reading.time;
                    chart_->Add(gap, gap.time);
                }
                Log(row.reading.time, tr("串口已恢复"));
                break;
        }
    }
    fileHealth_.clear();
    cycles_ = 0;
    for (const auto& [station, h] : health) {
        fileHealth_.push_back(h);
        // Stations can differ in their number of readings, for instance when a file ends in the
        // middle of a round; the largest number counts as the cycles.
        cycles_ = std::max(cycles_, h.readings);
    }
    // Following the newest makes no sense for a finished file. Both calls come after the rows are
    // in, so that ShowAll covers them.
    chart_->SetFollow(false);
    chart_->ShowAll();
    RefreshTable();
    RefreshStations();
    RefreshStatus();
    SetControls();
    // Lines that are not records do not keep a file from opening; the user hears of them once the
    // rest is on show.
    if (run.contents.skippedRows > 0) {
        services_.warn(
            this, tr("打开记录"),
            tr("文件 %1 中有 %2 行不是记录，已跳过。").arg(path).arg(run.contents.skippedRows));
    }
    return true;
}

// The recording is closed last, because ending the run writes its reports beside it and needs
// recorder_ for the name.
void frmLive::closeEvent(QCloseEvent* event) {
    StopPolling();
    // The console window may close next: the line goes back now.
    ReleaseLine();
    StopRecording();
    QWidget::closeEvent(event);
}

}  // namespace kvt::live
