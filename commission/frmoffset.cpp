// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmoffset.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include "decode.h"

namespace kvt {

namespace {

// Works out new temperature offsets from a reference reading, has the user confirm them and shows
// whether they held. StartWizard checks the input and gives RunJob two functions: one makes the
// OffsetJob, the other shows its result. The job's proposed signal fills the table a first time,
// AskToWrite puts the question before writing, and at the end ShowChannels and Summary present the
// outcome. All of them use the options copied at the start, so the verdicts refer to the reference
// entered then. The enum numbers the table's columns, with kColumns as their count.
enum Column { kChannel, kCurrent, kBefore, kNew, kExpected, kReadBack, kNow, kVerdict, kColumns };

// Takes the index from 0 and shows it from 1: 0 gives "CH1".
QString Channel(int channel) {
    return QStringLiteral("CH%1").arg(channel + 1);
}

QString Tenths(std::int16_t tenths) {
    return QString::fromStdString(TenthsText(tenths));
}

// Two decimals, because a mean of several readings can lie between two tenths.
QString Degrees(double degrees) {
    return QString::number(degrees, 'f', 2);
}

}  // namespace

frmOffsetWizard::frmOffsetWizard(const CommissionServices& services, QWidget* parent)
    : JobWindow(services, parent) {
    setObjectName(QStringLiteral("frmOffsetWizard"));
    setWindowTitle(tr("偏移向导"));
    auto* layout = new QGridLayout(this);
    cboChannel_ = new QComboBox(this);
    cboChannel_->setObjectName(QStringLiteral("cboChannel"));
    for (int ch = 0; ch < reg::ChannelCount; ++ch) {
        // The index goes along as the entry's data, so StartWizard does not depend on the text or
        // on the entry's place in the list.
        cboChannel_->addItem(Channel(ch), ch);
    }
    // -1 is no channel's index and stands for all of them.
    cboChannel_->addItem(tr("全部通道 (同一槽中)"), -1);
    txtReference_ = new QLineEdit(this);
    txtReference_->setObjectName(QStringLiteral("txtReference"));
    txtReference_->setPlaceholderText(tr("例如 25.03"));
    txtReference_->setToolTip(tr("参考温度计在同一槽中的读数, 摄氏度"));
    spnReadings_ = new QSpinBox(this);
    spnReadings_->setObjectName(QStringLiteral("spnReadings"));
    // At least one reading, since a mean needs one.
    spnReadings_->setRange(1, 100);
    spnReadings_->setValue(10);
    spnReadings_->setToolTip(tr("写入前和写入后各取多少次读数求平均"));
    cmdStart_ = new QPushButton(tr("开始"), this);
    cmdStart_->setObjectName(QStringLiteral("cmdStartWizard"));
    auto* note =
        new QLabel(tr("偏移值写到广播地址 0, 每个模块都会收到: 线上只能有这一个模块。"), this);
    note->setWordWrap(true);
    table_ = new QTableWidget(0, kColumns, this);
    table_->setObjectName(QStringLiteral("tblChannels"));
    // The labels must keep the order of Column, because ShowChannels places its cells by those
    // numbers.
    table_->setHorizontalHeaderLabels({tr("通道"), tr("现在的偏移"), tr("平均读数"), tr("新偏移"),
                                       tr("预计读数"), tr("读回"), tr("新读数"), tr("结果")});
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->verticalHeader()->hide();
    table_->resizeColumnsToContents();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lblSummary_ = new QLabel(this);
    lblSummary_->setObjectName(QStringLiteral("lblSummary"));
    lblSummary_->setWordWrap(true);

    layout->addWidget(new QLabel(tr("通道"), this), 0, 0);
    layout->addWidget(cboChannel_, 0, 1);
    layout->addWidget(new QLabel(tr("参考温度 (°C)"), this), 0, 2);
    layout->addWidget(txtReference_, 0, 3);
    layout->addWidget(new QLabel(tr("读数次数"), this), 1, 0);
    layout->addWidget(spnReadings_, 1, 1);
    layout->addWidget(cmdStart_, 1, 3);
    layout->addWidget(note, 2, 0, 1, 4);
    layout->addWidget(Progress(), 3, 0, 1, 3);
    layout->addWidget(CancelButton(), 3, 3);
    layout->addWidget(table_, 4, 0, 1, 4);
    layout->addWidget(lblSummary_, 5, 0, 1, 4);
    resize(720, 560);

    connect(cmdStart_, &QPushButton::clicked, this, &frmOffsetWizard::StartWizard);
    // Gives the inputs their idle state from the start.
    SetRunning(false);
}

QString frmOffsetWizard::SummaryText() const {
    return lblSummary_->text();
}

// Locks what the job was started with, and the start button against a second run. The cancel
// button is not among them.
void frmOffsetWizard::SetRunning(bool running) {
    for (QWidget* w :
         std::initializer_list<QWidget*>{cboChannel_, txtReference_, spnReadings_, cmdStart_}) {
        w->setEnabled(!running);
    }
}

// Builds all rows anew on each call: first with the proposals, then with what was written and
// read. Cells without a value yet stay empty.
void frmOffsetWizard::ShowChannels(const OffsetJob::Options& options,
                                   const std::vector<OffsetJob::Channel>& channels) {
    table_->setRowCount(static_cast<int>(channels.size()));
    for (int row = 0; row < static_cast<int>(channels.size()); ++row) {
        const OffsetJob::Channel& c = channels[static_cast<std::size_t>(row)];
        const OffsetProposal& p = c.proposal;
        // The setting's name counts channels from 1, so channel 0 is "ch1.offset". The row number
        // would not do, as a single chosen channel is in row 0 whichever it is.
        const Setting& offset = *FindSetting("ch" + std::to_string(c.channel + 1) + ".offset");
        QStringList cells(kColumns);
        cells[kChannel] = Channel(c.channel);
        cells[kCurrent] = Tenths(p.currentTenths);
        // An offset out of range is refused only after the mean is known, so the mean is shown for
        // it too. For the other refusals the cell stays empty.
        if (p.ok() || p.status == OffsetStatus::OutOfRange) {
            cells[kBefore] = Degrees(p.before);
        }
        if (p.ok()) {
            cells[kNew] = Tenths(p.newTenths);
            cells[kExpected] = Degrees(p.after);
            cells[kVerdict] = tr("待写入");
        } else {
            cells[kVerdict] = tr("不写入: %1").arg(OffsetRefusalText(offset, p));
        }
        if (c.readBack) {
            // The register holds a signed number: 65531 read back is -5 tenths.
            cells[kReadBack] = Tenths(static_cast<std::int16_t>(*c.readBack));
        }
        // From here the verdict replaces the "to be written" set above. A channel that was not
        // sent keeps its first text.
        if (c.sent) {
            cells[kNow] = c.checkMean ? Degrees(*c.checkMean) : QString();
            // The order matters. A value not confirmed comes before any look at the new readings;
            // then a mean close enough passes and one too far off fails. Readings without a mean
            // are a fault, and no readings at all mean written but not verified.
            if (!c.written()) {
                cells[kVerdict] = c.readBack ? tr("读回的值不是写入的值") : tr("未确认");
            } else if (c.verified(options.reference)) {
                cells[kVerdict] = tr("通过: 与参考温度相差不超过 0.1 °C");
            } else if (c.checkMean) {
                cells[kVerdict] = tr("失败: 新读数与参考温度相差超过 0.1 °C");
            } else if (!c.check.empty()) {
                cells[kVerdict] = tr("失败: 新读数为错误");
            } else {
                cells[kVerdict] = tr("已写入, 未验证");
            }
        }
        for (int col = 0; col < kColumns; ++col) {
            // The table takes ownership of the item and deletes the one that was there before.
            table_->setItem(row, col, new QTableWidgetItem(cells[col]));
        }
    }
    table_->resizeColumnsToContents();
}

// Given to the job as its question. Only channels with a usable proposal are listed, so the user
// sees just the values that would be written.
bool frmOffsetWizard::AskToWrite(const std::vector<OffsetJob::Channel>& channels) {
    QString lines;
    for (const OffsetJob::Channel& c : channels) {
        if (c.proposal.ok()) {
            lines += tr("%1: %2 → %3\n")
                         .arg(Channel(c.channel), Tenths(c.proposal.currentTenths),
                              Tenths(c.proposal.newTenths));
        }
    }
    return services_.ask(this, windowTitle(),
                         tr("写入这些偏移值吗? 写入前先确认线上只有这一个模块。\n%1").arg(lines));
}

// Sorts each channel into one list at most. One with a good proposal that was never sent, as after
// a refusal by the user, is in none of them.
QString frmOffsetWizard::Summary(const OffsetJob& job) const {
    const OffsetJob::Result& r = job.result();
    QStringList refused;
    QStringList passed;
    QStringList failed;
    for (const OffsetJob::Channel& c : r.channels) {
        if (!c.proposal.ok()) {
            refused << Channel(c.channel);
        } else if (c.verified(job.options().reference)) {
            // Tested before sent, so that failed holds only channels that were written to but not
            // verified.
            passed << Channel(c.channel);
        } else if (c.sent) {
            failed << Channel(c.channel);
        }
    }
    QString text;
    switch (r.outcome) {
        case OffsetJob::Outcome::Verified:
            text = tr("已写入并验证: %1 (新读数与参考温度相差不超过 0.1 °C)").arg(passed.join(' '));
            break;
        case OffsetJob::Outcome::NotVerified:
            text = tr("验证失败: %1").arg(failed.join(' '));
            // Some channels can pass while others fail; those are named as well, since their new
            // offsets are in the module.
            if (!passed.isEmpty()) {
                text += tr("; 已写入并验证: %1").arg(passed.join(' '));
            }
            break;
        case OffsetJob::Outcome::NothingToWrite:
            text = tr("没有可以写入的偏移值, 什么也没有写入");
            break;
        case OffsetJob::Outcome::NotAlone: {
            using V = AloneCheckJob::Verdict;
            using S = AloneCheckJob::Sign;
            const AloneCheckJob::Result& a = r.alone;
            // Three different reasons for not writing: the check cannot tell through a gateway,
            // the module did not answer the broadcast, or there were signs of another module. Only
            // the last one tells the user that more than one is connected.
            if (a.verdict == V::CannotTell) {
                text =
                    tr("经 Modbus TCP 网关无法确认线上只有这一个模块 (网关不回传广播地址 0 "
                       "的应答): 没有写入。请把模块直接接到串口。");
            } else if (a.verdict == V::NoBroadcast) {
                text = tr("模块没有应答广播地址 0, 无法确认线上只有它: 没有写入。");
            } else {
                // The last text takes in whatever sign is not named before it.
                const QString why = a.why == S::OtherStation ? tr("另一个站应答了广播地址 0")
                                    : a.why == S::OtherId ? tr("应答的 ID 不是这个模块的")
                                    : a.why == S::StrayBytes ? tr("应答之外还收到了数据")
                                                             : tr("广播地址 0 的应答相互冲突");
                text = tr("线上不止这一个模块 (%1): 偏移值会写到每个模块, 没有写入。"
                          "请只连接这一个模块。")
                           .arg(why);
            }
            break;
        }
        // These three have no text of their own here; the job's status says why it stopped.
        case OffsetJob::Outcome::NotConfirmed:
        case OffsetJob::Outcome::Failed:
        case OffsetJob::Outcome::Cancelled:
            text = JobStatusText(r.status);
            break;
    }
    // Refusals are known only once proposals were made. With nothing to write the sentence already
    // covers every channel, so the list is left out.
    if (r.proposed && !refused.isEmpty() && r.outcome != OffsetJob::Outcome::NothingToWrite) {
        text += tr("; 未写入: %1").arg(refused.join(' '));
    }
    return text;
}

// Reads the inputs once and starts the job. Nothing is sent to the module when the reference is
// not a number.
void frmOffsetWizard::StartWizard() {
    bool number = false;
    const double reference = txtReference_->text().trimmed().toDouble(&number);
    if (!number) {
        services_.warn(this, windowTitle(), tr("参考温度必须是数字, 例如 25.03"));
        return;
    }
    OffsetJob::Options options;
    options.reference = reference;
    options.readings = spnReadings_->value();
    const int chosen = cboChannel_->currentData().toInt();
    for (int ch = 0; ch < reg::ChannelCount; ++ch) {
        // With -1 every channel is taken; with 3 only the fourth, CH4.
        if (chosen < 0 || chosen == ch) {
            options.channels.push_back(ch);
        }
    }
    // Both functions hold their own copy of the options, because they can be called after
    // StartWizard has returned.
    const bool started = RunJob(
        tr("偏移向导窗口正在使用串口"),
        [this, options](ModuleLine& line, std::uint8_t station) {
            // Clears the last run's rows, so that a job ending before its proposals does not leave
            // old values in view.
            table_->setRowCount(0);
            lblSummary_->setText(tr("正在读取..."));
            auto job = std::make_unique<OffsetJob>(
                line, station, options, [this](const std::vector<OffsetJob::Channel>& channels) {
                    return AskToWrite(channels);
                });
            // Kept because the job itself is handed over on return. The pointer is good whenever
            // the slot runs, as the job is then the sender.
            OffsetJob* raw = job.get();
            connect(raw, &OffsetJob::proposed, this, [this, raw, options] {
                ShowChannels(options, raw->result().channels);
                lblSummary_->setText(tr("新的偏移值已算出"));
            });
            return job;
        },
        [this, options](Job& job) {
            // The cast holds because the function above makes nothing but an OffsetJob.
            const auto& wizard = static_cast<OffsetJob&>(job);
            // Without proposals there is nothing to show in the rows, and the summary alone tells
            // how it ended.
            if (wizard.result().proposed) {
                ShowChannels(options, wizard.result().channels);
            }
            lblSummary_->setText(Summary(wizard));
        });
    // Replaces whatever text an earlier run left in the summary.
    if (!started) {
        lblSummary_->setText(tr("未开始"));
    }
}

}  // namespace kvt
