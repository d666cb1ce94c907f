// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmscan.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <set>

#include "modulecodes.h"
#include "profile.h"
#include "registers.h"

namespace kvt {

namespace {

// Builds the station scan window, runs its scan and turns the modules found into table rows,
// clipboard text and CSV. StartScan checks the range and hands RunJob two callbacks: one makes the
// ScanJob or SweepJob and connects its signals, the other writes the summary when the job ends.
// Both kinds of job report through Add, which stores the module in modules_ and appends its table
// row. Rows is the one place where modules_ becomes text, so the table, the copied list and the
// file keep the same columns. SetRunning locks the inputs during a job and offers copying and
// saving only while modules_ has entries.
QString SettingsText(const SerialChoice& s) {
    const auto text = [](const auto& table, int code) {
        // A code outside the table becomes "?" instead of an index past its end, since a code may
        // come from a module's registers.
        return code >= 0 && code < static_cast<int>(table.size()) ? QLatin1String(table[code])
                                                                  : QLatin1String("?");
    };
    // Rows splits this text at its spaces into three columns, so the order and the single spaces
    // between the parts matter.
    return QStringLiteral("%1 %2 %3")
        .arg(s.baud())
        .arg(text(kStopBitsTexts, s.stopCode), text(kParityTexts, s.parityCode));
}

}  // namespace

frmScan::frmScan(const CommissionServices& services, QWidget* parent)
    : JobWindow(services, parent) {
    setObjectName(QStringLiteral("frmScan"));
    setWindowTitle(tr("站地址扫描"));
    auto* layout = new QGridLayout(this);
    // The range goes in before the value: a new QSpinBox runs from 0 to 99 and would clamp a
    // larger value set first.
    auto spin = [this](const char* name, int low, int high, int value) {
        auto* box = new QSpinBox(this);
        box->setObjectName(QLatin1String(name));
        box->setRange(low, high);
        box->setValue(value);
        return box;
    };
    auto button = [this](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    spnFrom_ = spin("spnFrom", kStationMin, kStationMax, kStationMin);
    spnTo_ = spin("spnTo", kStationMin, kStationMax, kScanLastStation);
    // Below its range: the line's default.
    spnMargin_ = spin("spnMargin", -1, 10000, -1);
    // Qt shows this text in place of the number at the box's minimum, here -1. StartScan takes a
    // negative value as no choice, so 0 stays a real margin of no extra wait.
    spnMargin_->setSpecialValueText(tr("自动"));
    spnMargin_->setSuffix(tr(" ms"));
    spnMargin_->setToolTip(
        tr("每个站在请求和应答的传输时间之外再等待的时间。USB 转串口可能延迟 16 ms, 模块应答需要"
           "几十毫秒。自动: 串口 %1 ms; Modbus TCP 网关 %2 ms, 因为网关要等到自己的超时"
           "才回答该站没有模块。")
            .arg(ScanJob::kDefaultMarginMs)
            .arg(ScanJob::kGatewayMarginMs));
    chkSweep_ = new QCheckBox(tr("也扫描波特率、校验和停止位"), this);
    chkSweep_->setObjectName(QStringLiteral("chkSweep"));
    chkSweep_->setToolTip(
        tr("先用串口现在的设置, 再试模块的每种波特率、校验和停止位: 每种设置先问广播地址 0, "
           "有应答才扫描各站。扫描结束后串口回到原来的设置。"));
    chkFirst_ = new QCheckBox(tr("找到第一个就停止"), this);
    chkFirst_->setObjectName(QStringLiteral("chkFirst"));
    cmdStart_ = button("cmdStartScan", tr("开始扫描"));
    cmdCopy_ = button("cmdCopyList", tr("复制列表"));
    cmdSave_ = button("cmdSaveList", tr("保存列表..."));
    list_ = new QTableWidget(0, 6, this);
    list_->setObjectName(QStringLiteral("lstModules"));
    // modules_ is still empty here, so Rows gives just its headings; their six texts match the
    // table's six columns.
    list_->setHorizontalHeaderLabels(Rows(true).front());
    list_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    list_->horizontalHeader()->setStretchLastSection(true);
    // The cells are only a view of modules_: text edited in them would reach neither the clipboard
    // nor the file.
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setToolTip(tr("双击把站地址填入主窗口的地址"));
    lblSummary_ = new QLabel(this);
    lblSummary_->setObjectName(QStringLiteral("lblSummary"));
    lblSummary_->setWordWrap(true);

    layout->addWidget(new QLabel(tr("从站"), this), 0, 0);
    layout->addWidget(spnFrom_, 0, 1);
    layout->addWidget(new QLabel(tr("到站"), this), 0, 2);
    layout->addWidget(spnTo_, 0, 3);
    layout->addWidget(new QLabel(tr("超时余量"), this), 1, 0);
    layout->addWidget(spnMargin_, 1, 1);
    layout->addWidget(cmdStart_, 1, 3);
    layout->addWidget(chkSweep_, 2, 0, 1, 2);
    layout->addWidget(chkFirst_, 2, 2, 1, 2);
    layout->addWidget(Progress(), 3, 0, 1, 3);
    layout->addWidget(CancelButton(), 3, 3);
    layout->addWidget(list_, 4, 0, 1, 4);
    layout->addWidget(lblSummary_, 5, 0, 1, 4);
    layout->addWidget(cmdCopy_, 6, 2);
    layout->addWidget(cmdSave_, 6, 3);
    resize(560, 460);

    connect(cmdStart_, &QPushButton::clicked, this, &frmScan::StartScan);
    connect(cmdCopy_, &QPushButton::clicked, this, &frmScan::CopyList);
    connect(cmdSave_, &QPushButton::clicked, this, &frmScan::SaveList);
    // Takes column 0, the station, whichever cell of the row was clicked.
    connect(list_, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { services_.setStation(list_->item(row, 0)->text()); });
    // Comes last because it touches the widgets made above; with no modules yet, it leaves copy
    // and save disabled.
    SetRunning(false);
}

QString frmScan::SummaryText() const {
    return lblSummary_->text();
}

void frmScan::SetRunning(bool running) {
    for (QWidget* w : std::initializer_list<QWidget*>{spnFrom_, spnTo_, spnMargin_, chkSweep_,
                                                      chkFirst_, cmdStart_}) {
        w->setEnabled(!running);
    }
    // These two depend on the list as well: a scan that ended early still offers what it found, an
    // empty one nothing.
    cmdCopy_->setEnabled(!running && !modules_.empty());
    cmdSave_->setEnabled(!running && !modules_.empty());
}

// Builds the rows afresh from modules_ at each call. The two forms differ in the headings, the
// text for an unknown ID and the wording of the last column.
std::vector<QStringList> frmScan::Rows(bool shown) const {
    std::vector<QStringList> rows;
    if (shown) {
        rows.push_back(
            {tr("站地址"), tr("ID"), tr("波特率"), tr("停止位"), tr("校验"), tr("备注")});
    }
    for (const SweepJob::Module& m : modules_) {
        // Gives three fields, so a row has station, ID, three settings and registers: 1 + 1 + 3 +
        // 1 = 6, as many as the headings.
        const QStringList settings = SettingsText(m.answers).split(QLatin1Char(' '));
        QString registers;
        // Filled only when the entry carries register settings of its own. The plain scan in
        // StartScan never sets them, so its last column stays empty.
        if (m.registers) {
            registers = shown ? tr("寄存器中为 %1 (模块重启后生效)").arg(SettingsText(*m.registers))
                              : SettingsText(*m.registers);
        }
        // An ID that could not be read is a word on screen but an empty field in the file, where a
        // reader expects a number.
        const QString id =
            m.hardwareId ? QString::number(*m.hardwareId) : (shown ? tr("未知") : QString());
        rows.push_back(QStringList{QString::number(m.station), id} + settings +
                       QStringList{registers});
    }
    return rows;
}

// The set sorts and drops repeats: modules listed at 5, 3 and 5 give 3, 5.
std::vector<int> frmScan::Stations() const {
    std::set<int> stations;
    for (const SweepJob::Module& m : modules_) {
        stations.insert(m.station);
    }
    return {stations.begin(), stations.end()};
}

// The module must be in modules_ before Rows is called, since its row is then the last one. The
// table takes ownership of the items.
void frmScan::Add(const SweepJob::Module& m) {
    modules_.push_back(m);
    const QStringList fields = Rows(true).back();
    const int row = list_->rowCount();
    list_->insertRow(row);
    for (int col = 0; col < fields.size(); ++col) {
        list_->setItem(row, col, new QTableWidgetItem(fields[col]));
    }
}

// The headings are written here untranslated, as Rows(false) has none. With no modules the result
// is the heading line alone.
QByteArray frmScan::ListCsv() const {
    // Numbers and the module's codes' texts: no field holds a comma, a quote or a line end.
    QString text = QStringLiteral("station,id,baud,stop,parity,registers\r\n");
    for (const QStringList& row : Rows(false)) {
        text += row.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

void frmScan::CopyList() {
    QString text;
    for (const QStringList& row : Rows(true)) {
        text += row.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    QApplication::clipboard()->setText(text);
}

void frmScan::SaveList() {
    const QString path = services_.chooseFile(
        this,
        {FileKind::ScanList, FileMode::Save, tr("保存扫描列表"),
         DayFileName(QStringLiteral("scan"), services_.now().date(), QStringLiteral(".csv"))});
    // An empty path means no file was chosen: nothing is written and no warning shown.
    if (path.isEmpty()) {
        return;
    }
    QString detail;
    const FileProblem problem = SaveProfileFile(path, ListCsv(), detail);
    // NotAFile gets its own words; for other problems the warning shows the detail that
    // SaveProfileFile filled in.
    if (problem != FileProblem::None) {
        services_.warn(
            this, windowTitle(),
            tr("无法写入 %1: %2")
                .arg(path, problem == FileProblem::NotAFile ? tr("不是普通文件") : detail));
    }
}

void frmScan::StartScan() {
    const int from = spnFrom_->value();
    const int to = spnTo_->value();
    // Equal ends are allowed: 5 to 5 asks one station, while 10 to 5 is refused before the line is
    // borrowed and the old list stays.
    if (from > to) {
        services_.warn(this, windowTitle(), tr("起始站地址不能大于结束站地址"));
        return;
    }
    // Without a value the job picks the margin for the line itself, as ScanJob does with
    // DefaultMarginMs.
    const std::optional<int> margin =
        spnMargin_->value() < 0 ? std::nullopt : std::optional<int>(spnMargin_->value());
    const bool sweep = chkSweep_->isChecked();
    const bool first = chkFirst_->isChecked();
    // Called from the job-making callback, not here, so a start that never gets as far as making a
    // job keeps the previous list.
    const auto clear = [this] {
        modules_.clear();
        list_->setRowCount(0);
        lblSummary_->setText(tr("正在扫描..."));
    };
    const auto counts = [](int found, int silent, int noise, int other) {
        return tr("找到 %1 个模块; 无应答 %2, 噪声 %3, 其他站的应答 %4")
            .arg(found)
            .arg(silent)
            .arg(noise)
            .arg(other);
    };
    // A job that did not end well still shows its counts, with the reason in front, because the
    // modules found until then stay listed.
    const auto ended = [this](JobStatus status, QString text) {
        if (status != JobStatus::Ok) {
            text = JobStatusText(status) + QStringLiteral("; ") + text;
        }
        lblSummary_->setText(text);
    };
    // The callbacks copy the locals because the second runs when the job ends, which can be long
    // after StartScan has returned.
    const bool started = RunJob(
        tr("站地址扫描窗口正在使用串口"),
        [=](ModuleLine& line, std::uint8_t) -> std::unique_ptr<Job> {
            clear();
            if (sweep) {
                SweepJob::Options options;
                options.first = from;
                options.last = to;
                options.marginMs = margin;
                options.stopAtFirst = first;
                auto job = std::make_unique<SweepJob>(line, options);
                // The unique_ptr is moved out on return, so the slot keeps a plain pointer. It is
                // used only while the job itself is emitting, when it still exists.
                SweepJob* raw = job.get();
                connect(raw, &SweepJob::found, this,
                        [this, raw](int index) { Add(raw->result().found[index]); });
                // The signal carries a baud rate, but SerialChoice holds a code, hence the
                // conversion before the text is made.
                connect(raw, &SweepJob::trying, this, [this](int baud, int stop, int parity) {
                    lblSummary_->setText(
                        tr("正在试 %1...").arg(SettingsText({ModuleBaudCode(baud), stop, parity})));
                });
                return job;
            }
            auto scan = std::make_unique<ScanJob>(line, from, to, margin);
            scan->StopAtFirst(first);
            // ScanJob never changes the line's settings, so those read once here hold for each
            // module it finds.
            const SerialChoice here{ModuleBaudCode(line.baud()), line.stopCode(),
                                    line.parityCode()};
            connect(scan.get(), &ScanJob::found, this, [this, here](int station, int id) {
                SweepJob::Module m;
                m.station = static_cast<std::uint8_t>(station);
                // ScanJob sends -1 for an ID it could not read; the field then stays empty and
                // Rows shows it as unknown.
                if (id >= 0) {
                    m.hardwareId = static_cast<std::uint16_t>(id);
                }
                m.answers = here;
                Add(m);
            });
            return scan;
        },
        [=](Job& job) {
            // The casts below rely on this being the same copied flag that chose the job's type
            // above; the checkbox is not read again.
            if (sweep) {
                const SweepJob::Result& r = static_cast<SweepJob&>(job).result();
                const QString line =
                    r.swept ? tr("试了 %1 种串口设置; ").arg(r.settingsTried)
                            : tr("经 Modbus TCP 网关: 串口设置由网关决定, 只扫描了站地址; ");
                ended(r.status, line + counts(static_cast<int>(r.found.size()), r.silent, r.noise,
                                              r.otherStations));
                return;
            }
            const ScanJob::Result& r = static_cast<ScanJob&>(job).result();
            ended(r.status,
                  counts(static_cast<int>(r.found.size()), r.silent, r.noise, r.otherStations));
        },
        false);
    // No job means no end callback, so the summary is written here.
    if (!started) {
        lblSummary_->setText(tr("未开始: 串口未打开或正被使用"));
    }
}

}  // namespace kvt
