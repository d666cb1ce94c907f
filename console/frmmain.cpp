#include "frmmain.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTextCursor>
#include <cmath>

#include "consolesettings.h"
#include "decode.h"
#include "detectreport.h"
#include "framecodec.h"
#include "global.h"
#include "monitormenu.h"
#include "protocoltext.h"
#include "ui_frmMain.h"
#include "windowmenu.h"
#include "zoom.h"

// The form's icon lives in this static library; its resources must be registered by hand.
static void InitConsoleResources() {
    Q_INIT_RESOURCE(console);
}

namespace kvt {

namespace {

const QString kVersion = QStringLiteral("V" KVT_VERSION);
const QString kFirstMonitorLine = QStringLiteral("本软件不支持43000波特率");
const QString kNotOpen = QStringLiteral("串口未打开!");
const QString kSelectFirst = QStringLiteral("请先选择\r\n");
const QString kNoPorts = QStringLiteral("未发现串口!");
const QString kWarningTitle = QStringLiteral("警告");
const QString kNoticeTitle = QStringLiteral("提示");
const QString kCrLf = QStringLiteral("\r\n");

// Beyond this the oldest lines go, so a console left polling for days stays responsive.
constexpr int kMonitorMaxLines = 20000;

// Module baud list entries the PC side cannot use; the guard moves them to 9600.
constexpr int kBaud43000 = 8;
constexpr int kBaud56000 = 9;
constexpr int kBaud9600 = 5;

// Margin of the no-answer time-out on top of the frames' line time: covers the end-of-reply
// silence (up to 150 ms with the 50 ms poll), the 300 ms reply timer and a slow module.
constexpr int kNoAnswerMarginMs = 1000;

// The control whose value a write button sends.
QString WriteSource(const std::string& button) {
    static const QHash<QString, QString> sources = {
        {QStringLiteral("Command21"), QStringLiteral("fhGPRSaddr")},
        {QStringLiteral("Command6"), QStringLiteral("bt")},
        {QStringLiteral("Command64"), QStringLiteral("usart_stop")},
        {QStringLiteral("Command60"), QStringLiteral("usart_PS")},
        {QStringLiteral("Command31"), QStringLiteral("IN_Type")},
        {QStringLiteral("Command10"), QStringLiteral("TM_User_revise")},
        {QStringLiteral("Command27"), QStringLiteral("ERRoutdata")},
    };
    return sources.value(QString::fromStdString(button));
}

// The form stores fractional point sizes (14.25, 27.75, 10.5) as a "pointSizeF" property, since
// uic keeps whole sizes only.
void ApplyExactFontSizes(QWidget* form) {
    QList<QWidget*> widgets = form->findChildren<QWidget*>();
    widgets.prepend(form);
    for (QWidget* widget : widgets) {
        const QVariant size = widget->property("pointSizeF");
        if (size.isValid()) {
            QFont font = widget->font();
            font.setPointSizeF(size.toDouble());
            widget->setFont(font);
        }
    }
}

QString HexText(const Bytes& bytes) {
    return QString::fromStdString(GetHEXString(bytes));
}

QString OpenFailureReason(int result, int sioError, int baud) {
    if (result == 3) {
        return QStringLiteral("串口不支持波特率 %1").arg(baud);
    }
    switch (sioError) {
        case SIO_BUSY:
            return QStringLiteral("串口已被其他程序占用");
        case SIO_DENIED:
#ifdef Q_OS_LINUX
            // Serial devices belong to the dialout group on Debian and its kin.
            return QStringLiteral("没有访问该串口的权限 (将用户加入 dialout 组后重新登录)");
#else
            return QStringLiteral("没有访问该串口的权限");
#endif
        case SIO_NODEVICE:
            return QStringLiteral("串口设备不存在");
        case SIO_UNSUPPORTED:
            return QStringLiteral("串口不支持所选的波特率、停止位或校验");
        default:
            return QStringLiteral("串口无法打开");
    }
}

QString SendFailureReason(int sioError) {
    switch (sioError) {
        case SIO_TIMEOUT:
            return QStringLiteral("写超时");
        case SIO_NOTOPEN:
        case SIO_LOST:
            return QStringLiteral("串口已断开");
        default:
            return QStringLiteral("写入失败");
    }
}

// Bytes of the reply a request asks for: a read of n registers answers 5 + 2n bytes, a write
// echoes its 8 bytes.
int ReplyBytes(const RequestButton& entry) {
    return entry.function == 0x03 ? 5 + 2 * entry.count : 8;
}

}  // namespace

frmMain::frmMain(const ConsoleServices& services, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::frmMain>()), services_(services) {
    InitConsoleResources();
    ui->setupUi(this);
    ApplyExactFontSizes(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(kFixedSize);
    setWindowIcon(QIcon(QStringLiteral(":/icons/kvt7418.png")));
    ui->txtMonitor->setMaximumBlockCount(kMonitorMaxLines);
    ui->txtMonitor->setPlainText(kFirstMonitorLine + QLatin1Char('\n'));
    monitorMenu_ = new MonitorMenu(*ui->txtMonitor, *services_.messages);
    new WindowMenu(*this, services_.openSettings, *services_.messages);

    {
        auto settings = services_.openSettings();
        setWindowTitle(QStringLiteral("KVT7418 调试软件 %1 %2")
                           .arg(WebAddress(*settings).toUpper(), kVersion));
        restartValue_ = RestartValue(*settings);
    }

    timerPCComm = services_.timers->create(this);
    Timer1 = services_.timers->create(this);
    Timer1->setInterval(300);
    // A coarse 300 ms reply wait lasts up to 315 ms; the search's answer waits run on it too.
    Timer1->setPrecise(true);
    replyWatch_ = services_.timers->create(this);
    connect(Timer1, &Timer::timeout, this, &frmMain::Timer1_Timer, Qt::DirectConnection);
    connect(replyWatch_, &Timer::timeout, this, &frmMain::NoAnswer, Qt::DirectConnection);

    connect(ui->cmdOpenPort, &QPushButton::clicked, this, &frmMain::cmdOpenPort_Click);
    connect(ui->cmdClosePort, &QPushButton::clicked, this, &frmMain::cmdClosePort_Click);
    connect(ui->Command23, &QPushButton::clicked, this, &frmMain::Command23_Click);
    connect(ui->Command1, &QPushButton::clicked, this, &frmMain::Command1_Click);
    for (const RequestButton& entry : RequestButtons()) {
        auto* button = findChild<QPushButton*>(QString::fromLatin1(entry.button));
        Q_ASSERT(button);
        connect(button, &QPushButton::clicked, this, [this, &entry] { Request_Click(entry); });
    }

    connect(ui->bt, &QComboBox::currentIndexChanged, this, &frmMain::GuardBaudList);
    connect(ui->bt, &QComboBox::currentTextChanged, this, &frmMain::GuardBaudList);
    ui->bt->installEventFilter(this);

    // The search button itself stays hidden where the layout puts it; the port panel offers the
    // search by its context menu and by a shortcut, both only while the port is closed.
    auto* search = new QAction(QStringLiteral("自动查找"), this);
    search->setObjectName(QStringLiteral("actAutoDetect"));
    search->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    search->setShortcutContext(Qt::WindowShortcut);
    addAction(search);
    connect(search, &QAction::triggered, this, [this] {
        if (ui->Command1->isEnabled()) {
            Command1_Click();
        }
    });
    ui->StopBits->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->StopBits, &QWidget::customContextMenuRequested, this, [this, search](QPoint pos) {
        search->setEnabled(ui->Command1->isEnabled());
        QMenu menu(this);
        menu.addAction(search);
        menu.exec(ui->StopBits->mapToGlobal(pos));
        search->setEnabled(true);
    });
}

frmMain::~frmMain() {
    if (loaded_) {
        Unload();
    }
}

void frmMain::showEvent(QShowEvent* event) {
    if (!loaded_) {
        Load();
    }
    QWidget::showEvent(event);
}

void frmMain::closeEvent(QCloseEvent* event) {
    if (loaded_) {
        Unload();
    }
    QWidget::closeEvent(event);
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->bt && event->type() == QEvent::FocusOut) {
        GuardBaudList();
    }
    return QWidget::eventFilter(watched, event);
}

void frmMain::Load() {
    loaded_ = true;
    AllowMonitor = true;
    oComm = std::make_unique<cComm>(*services_.driver, *services_.clock);
    oAC = NewAutoComm();
    oComm->InitObject(timerPCComm);
    connect(oComm.get(), &cComm::OnComm, this, &frmMain::oComm_OnComm, Qt::DirectConnection);
    connect(oComm.get(), &cComm::OnPortLost, this, &frmMain::oComm_OnPortLost,
            Qt::DirectConnection);

    ui->StopBit->setCurrentIndex(0);
    ui->Parity->setCurrentIndex(0);
    SetButtonState();

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }

    std::vector<std::int32_t> ports;
    const std::int32_t count = oComm->GetComPortList(ports);
    auto settings = services_.openSettings();
    if (count <= 0) {
        services_.messages->show(this, kWarningTitle, kNoPorts, MessageSink::Icon::Information);
    } else {
        ui->ComboPort->clear();
        for (std::int32_t i = 0; i < count; ++i) {
            ui->ComboPort->addItem(QStringLiteral("COM%1").arg(ports[static_cast<size_t>(i)]));
        }
        const int stored = ReadWholeNumber(*settings, setting::ComPort).value_or(0);
        ui->ComboPort->setCurrentIndex(stored >= 0 && stored < ui->ComboPort->count() ? stored
                                                                                      : -1);
    }
    const int baud = ReadWholeNumber(*settings, setting::Baudrate).value_or(0);
    ui->Combt->setCurrentIndex(baud >= 0 && baud < ui->Combt->count() ? baud : 0);
}

void frmMain::Unload() {
    loaded_ = false;
    replyWatch_->stop();
    oComm->CloseComm();
    oAC.reset();
    oComm.reset();
}

void frmMain::SetButtonState() {
    const bool open = oComm && oComm->PortOpen();
    ui->ComboPort->setEnabled(!open);
    ui->cmdOpenPort->setEnabled(!open);
    ui->cmdClosePort->setEnabled(open && !lent_);
}

void frmMain::SetSearchEnabled(bool enabled) {
    ui->Command1->setEnabled(enabled);
}

void frmMain::cmdOpenPort_Click() {
    const QString portText = ui->ComboPort->currentText();
    if (portText.isEmpty()) {
        return;
    }
    const int port = portText.mid(3).toInt();
    const int baud = ui->Combt->currentText().toInt();
    const std::int32_t result =
        oComm->OpenComm(port, baud, ui->StopBit->currentIndex(), ui->Parity->currentIndex());
    SetButtonState();
    if (result == 1 || result == 3) {
        ShowMonitor(QStringLiteral("打开 %1 失败: %2")
                        .arg(portText, OpenFailureReason(result, oComm->LastOpenError(), baud)));
    }
    auto settings = services_.openSettings();
    settings->setValue(setting::ComPort, QString::number(ui->ComboPort->currentIndex()));
    settings->setValue(setting::Baudrate, QString::number(ui->Combt->currentIndex()));
    SetSearchEnabled(false);
}

void frmMain::cmdClosePort_Click() {
    replyWatch_->stop();
    oComm->CloseComm();
    SetButtonState();
    SetSearchEnabled(true);
}

void frmMain::Command23_Click() {
    ui->txtMonitor->setPlainText(QStringLiteral(" "));
}

void frmMain::ShowMonitor(const QString& text) {
    QString line = text;
    line.replace(kCrLf, QStringLiteral("\n"));
    QTextCursor cursor = ui->txtMonitor->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(monitorMenu_->Stamped(line) + QLatin1Char('\n'));
    ui->txtMonitor->setTextCursor(cursor);
    ui->txtMonitor->ensureCursorVisible();
}

void frmMain::ShowFrame(const QString& label, const Bytes& frame) {
    ShowMonitor(label + kCrLf + HexText(frame));
}

void frmMain::GuardBaudList() {
    const int index = ui->bt->currentIndex();
    if (index == kBaud43000 || index == kBaud56000) {
        ui->bt->setCurrentIndex(kBaud9600);
    }
}

QLineEdit* frmMain::TextBox(const std::string& name) const {
    return findChild<QLineEdit*>(QString::fromStdString(name));
}

QComboBox* frmMain::List(const std::string& name) const {
    return findChild<QComboBox*>(QString::fromStdString(name));
}

void frmMain::PrepareForReply(std::int32_t code) {
    for (const std::string& target : ReplyTargets(code)) {
        if (QComboBox* list = List(target)) {
            list->setCurrentIndex(-1);
        } else if (QLineEdit* box = TextBox(target)) {
            // The offset box is emptied rather than blanked, so a typed value starts clean.
            box->setText(target == "TM_User_revise" ? QString() : QStringLiteral(" "));
        }
    }
}

void frmMain::Request_Click(const RequestButton& entry) {
    RequestInputs in;
    in.station = ui->Slaveaddr->text().toStdString();
    in.channel = ui->CHx->currentIndex();
    in.restartValue = restartValue_;
    const QString source = WriteSource(entry.button);
    if (QComboBox* list = List(source.toStdString())) {
        if (list->currentIndex() < 0) {
            services_.messages->show(this, kNoticeTitle, kSelectFirst, MessageSink::Icon::None);
            return;
        }
        in.listIndex = list->currentIndex();
    } else if (QLineEdit* box = TextBox(source.toStdString())) {
        in.value = box->text().toStdString();
    }

    const RequestResult made = MakeRequest(entry, in);
    if (!made.request) {
        services_.messages->show(this, kNoticeTitle, ProtocolText(made.error),
                                 MessageSink::Icon::Information);
        return;
    }
    PrepareForReply(made.request->code);
    cmdState_ = made.request->code;
    SendCommand(made.request->text, ReplyBytes(entry));
}

void frmMain::SendCommand(const std::string& text, int replyBytes) {
    const std::optional<Bytes> frame = BuildFrame(text);
    if (!frame) {
        return;
    }
    if (!oComm->PortOpen()) {
        services_.messages->show(this, kNoticeTitle, kNotOpen, MessageSink::Icon::Information);
        return;
    }
    const bool sent = oComm->SendData(*frame);
    if (AllowMonitor) {
        ShowFrame(
            sent ? QStringLiteral("发送: ")
                 : QStringLiteral("发送失败 (%1): ").arg(SendFailureReason(oComm->LastSendError())),
            *frame);
    }
    if (!sent) {
        return;
    }
    const int baud = BaudRateOfCode(oComm->BaudCode());
    const int lineMs =
        baud > 0 ? static_cast<int>(std::ceil((frame->size() + replyBytes) * 10 * 1000.0 / baud))
                 : 0;
    replyWatch_->setInterval(kNoAnswerMarginMs + lineMs);
    replyWatch_->start();
}

void frmMain::NoAnswer() {
    replyWatch_->stop();
    ShowMonitor(QStringLiteral("无应答: 模块在 %1 ms 内没有应答").arg(replyWatch_->interval()));
}

void frmMain::oComm_OnComm() {
    if (cmdState_ == code::Detecting) {
        return;
    }
    Timer1->stop();
    Timer1->start();
}

void frmMain::oComm_OnPortLost(std::int32_t port) {
    replyWatch_->stop();
    ShowMonitor(QStringLiteral("串口 COM%1 已断开").arg(port));
    SetButtonState();
    if (!Detecting()) {
        SetSearchEnabled(true);
    }
}

void frmMain::Timer1_Timer() {
    Timer1->stop();
    if (cmdState_ != code::Detecting) {
        ParseResponse();
    }
}

void frmMain::ParseResponse() {
    if (cmdState_ == code::Detecting) {
        return;
    }
    const Bytes reply = oComm->GetData();
    const std::int64_t dropped = oComm->DroppedBytes() - droppedSeen_;
    droppedSeen_ = oComm->DroppedBytes();
    if (dropped > 0 && AllowMonitor) {
        ShowMonitor(QStringLiteral("接收溢出: 丢弃 %1 字节 (超出 %2 字节的接收缓冲区)")
                        .arg(dropped)
                        .arg(cComm::kDataBufSize));
    }
    const DecodeResult decoded = DecodeReply(cmdState_, reply);
    if (!decoded.accepted()) {
        return;
    }
    replyWatch_->stop();
    for (const FieldUpdate& update : decoded.updates) {
        if (update.kind == FieldUpdate::Kind::Text) {
            if (QLineEdit* box = TextBox(update.target)) {
                // A reading's fault mark is a text of the UI's language.
                box->setText(ProtocolText(update.text));
            }
        } else if (QComboBox* list = List(update.target)) {
            if (update.index >= 0 && update.index < list->count()) {
                list->setCurrentIndex(update.index);
            }
        }
    }
    if (AllowMonitor) {
        ShowFrame(QStringLiteral("接收: "), reply);
        if (decoded.status == ReplyStatus::Exception) {
            ShowMonitor(QStringLiteral("异常应答: 功能码 %1, 异常码 %2 (%3)")
                            .arg(HexText({decoded.function}), HexText({decoded.exceptionCode}),
                                 ProtocolText(ExceptionMeaning(decoded.exceptionCode))));
        }
    }
}

bool frmMain::PortOpen() const {
    return oComm && oComm->PortOpen();
}

std::optional<frmMain::LineLease> frmMain::LendLine(const QString& why) {
    if (lent_ || searching_ || !PortOpen()) {
        return std::nullopt;
    }
    lent_ = true;
    replyWatch_->stop();
    Timer1->stop();
    oComm->HoldLine(true);
    SetRequestButtonsEnabled(false, why);
    ui->cmdClosePort->setEnabled(false);
    SetSearchEnabled(false);
    LineLease lease;
    lease.driver = services_.driver;
    lease.port = oComm->PortNo();
    lease.baud = BaudRateOfCode(oComm->BaudCode());
    lease.station = ui->Slaveaddr->text();
    return lease;
}

void frmMain::ReturnLine(bool portLost) {
    if (!lent_) {
        return;
    }
    lent_ = false;
    SetRequestButtonsEnabled(true, QString());
    const std::int32_t port = oComm->PortNo();
    if (portLost && oComm->PortOpen()) {
        oComm->CloseComm();
        oComm_OnPortLost(port);
        return;
    }
    // A loss found while letting go comes back through OnPortLost.
    oComm->HoldLine(false);
    SetButtonState();
}

void frmMain::SetRequestButtonsEnabled(bool enabled, const QString& why) {
    for (const RequestButton& entry : RequestButtons()) {
        if (auto* button = findChild<QPushButton*>(QString::fromLatin1(entry.button))) {
            button->setEnabled(enabled);
            button->setToolTip(why);
        }
    }
}

QPushButton* frmMain::AddTool(const QString& objectName, const QString& caption,
                              const QKeySequence& shortcut) {
    // The column between the channel group (ending at x 465) and the window's edge.
    constexpr int kX = 472, kY = 144, kWidth = 85, kHeight = 41, kStep = 48;
    auto* button = new QPushButton(caption, this);
    button->setObjectName(objectName);
    button->setGeometry(Zoomed(QRect(kX, kY + kStep * tools_++, kWidth, kHeight), zoom_));
    if (!shortcut.isEmpty()) {
        button->setShortcut(shortcut);
        button->setToolTip(QStringLiteral("%1 (%2)").arg(
            caption, shortcut.toString(QKeySequence::NativeText)));
    }
    button->show();
    return button;
}

void frmMain::SetZoom(int percent) {
    ZoomForm(*this, percent);
    zoom_ = percent;
}

void frmMain::Command1_Click() {
    ui->bt->setCurrentIndex(0);
    ui->fhGPRSaddr->setText(QStringLiteral(" "));
    SetSearchEnabled(false);
    replyWatch_->stop();
    cmdState_ = code::Detecting;
    searching_ = true;
    oAC = StartAutoSearch(*this, *oComm, *Timer1);
}

void frmMain::DetectionFinished() {
    searching_ = false;
    oAC.reset();
    SetSearchEnabled(true);
}

bool frmMain::SelectComPort(int port) {
    const int index = ui->ComboPort->findText(QStringLiteral("COM%1").arg(port));
    if (index < 0) {
        return false;
    }
    ui->ComboPort->setCurrentIndex(index);
    return true;
}

void frmMain::SelectBaudRate(int rate) {
    for (int i = 0; i < ui->Combt->count(); ++i) {
        if (ui->Combt->itemText(i).toInt() == rate) {
            ui->Combt->setCurrentIndex(i);
            return;
        }
    }
}

}  // namespace kvt
