/*
 * Runs the main window: it opens a serial port, sends request frames to a module and shows what
 * comes back. A press is turned into a request that goes out at once or joins waiting_;
 * SendCommand keeps its frame in inFlight_ and starts replyWatch_. Arriving bytes restart Timer1,
 * whose tick has ParseResponse check them against that frame, and a matching reply or the
 * no-answer watch ends the exchange and lets the next press go. cmdState_ tells how a reply is
 * decoded, so it is set just before its frame is sent. searching_ and lent_ refuse requests, while
 * connecting_ queues them. The serial object lives from Load to Unload.
 */
#include "frmmain.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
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
#include "portcatalog.h"
#include "protocoltext.h"
#include "registers.h"
#include "ui_frmMain.h"
#include "windowmenu.h"
#include "zoom.h"

// The form's icon lives in this static library; its resources must be registered by hand.
static void InitConsoleResources() {
    // The macro declares a function where it is used, so it has to stand outside any namespace;
    // inside kvt the linker would look for a symbol of that namespace.
    Q_INIT_RESOURCE(console);
}

namespace kvt {

namespace {

// KVT_VERSION has to be a string literal, since it is joined to the "V" at compile time.
const QString kVersion = QStringLiteral("V" KVT_VERSION);
// Translated where shown: the translators are installed after these are made.
const char* const kFirstMonitorLine = QT_TRANSLATE_NOOP("kvt::frmMain", "本软件不支持43000波特率");
const char* const kNotOpen = QT_TRANSLATE_NOOP("kvt::frmMain", "串口未打开!");
// The closing CR LF is part of the translation key, so changing it here also means changing the
// translation catalogues.
const char* const kSelectFirst = QT_TRANSLATE_NOOP("kvt::frmMain", "请先选择\r\n");
const char* const kNoPorts = QT_TRANSLATE_NOOP("kvt::frmMain", "未发现串口!");
const char* const kWarningTitle = QT_TRANSLATE_NOOP("kvt::frmMain", "警告");
const char* const kUnrequested = QT_TRANSLATE_NOOP("kvt::frmMain", "未请求的数据 (已丢弃): ");
const char* const kReceived = QT_TRANSLATE_NOOP("kvt::frmMain", "接收: ");
const char* const kNoticeTitle = QT_TRANSLATE_NOOP("kvt::frmMain", "提示");
const QString kCrLf = QStringLiteral("\r\n");

// Beyond this the oldest lines go, so a console left polling for days stays responsive.
constexpr int kMonitorMaxLines = 20000;

// The reply timer's wait after the end of a reply.
constexpr int kReplyWaitMs = 300;
// Where the guard on the module's baud list goes from a rate the PC side cannot use.
constexpr std::int32_t kGuardRate = 9600;

// Margin of the no-answer time-out on top of the frames' line time: covers the end-of-reply
// silence (up to 150 ms with the 50 ms poll), the 300 ms reply timer and a slow module. It is
// also the late-answer window after a no-answer.
constexpr int kNoAnswerMarginMs = 1000;

// Bits of a character at the serial object's settings.
int CharBits(const cComm& comm) {
    // The kvt:: is needed: an unqualified call would find just this one-argument function and not
    // the two-argument one in the outer namespace. Every stop setting other than STOP_2 counts as
    // one bit.
    return kvt::CharBits(comm.ParityCode() != sio::P_NONE,
                         comm.StopBitsCode() == sio::STOP_2 ? 2 : 1);
}

// The control whose value a write button sends.
QString WriteSource(const std::string& button) {
    // Built once, on the first call. A new button whose value comes from a control needs an entry
    // here, or Request_Click cannot tell which control to read.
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
    // findChildren leaves out the form itself, so it is added in front. Being first, its font has
    // already spread to the children when each child's own size is put on top.
    QList<QWidget*> widgets = form->findChildren<QWidget*>();
    widgets.prepend(form);
    for (QWidget* widget : widgets) {
        const QVariant size = widget->property("pointSizeF");
        // Widgets without the property are skipped and keep the size they have or inherit.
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

// The order decides which reason wins: result 3 concerns the rate and needs no sio code, then a
// device server's own reason, then the general codes.
QString OpenFailureReason(int result, int sioError, int baud) {
    if (result == 3) {
        return frmMain::tr("串口不支持波特率 %1").arg(baud);
    }
    if (const QString server = ServerOpenFailureReason(sioError); !server.isEmpty()) {
        return server;
    }
    switch (sioError) {
        case SIO_BUSY:
            return frmMain::tr("串口已被其他程序占用");
        case SIO_DENIED:
#ifdef Q_OS_LINUX
            // Serial devices belong to the dialout group on Debian and its kin.
            return frmMain::tr("没有访问该串口的权限 (将用户加入 dialout 组后重新登录)");
#else
            return frmMain::tr("没有访问该串口的权限");
#endif
        case SIO_NODEVICE:
            return frmMain::tr("串口设备不存在");
        case SIO_UNSUPPORTED:
            return frmMain::tr("串口不支持所选的波特率、停止位或校验");
        default:
            return frmMain::tr("串口无法打开");
    }
}

QString OpenFailureLine(const QString& portText, int result, int sioError, int baud) {
    return frmMain::tr("打开 %1 失败: %2").arg(portText, OpenFailureReason(result, sioError, baud));
}

QString SendFailureReason(int sioError) {
    switch (sioError) {
        case SIO_TIMEOUT:
            return frmMain::tr("写超时");
        case SIO_NOTOPEN:
        case SIO_LOST:
            return frmMain::tr("串口已断开");
        default:
            return frmMain::tr("写入失败");
    }
}

}  // namespace

// Makes what lasts as long as the window: menus, timers and connections. The serial object is left
// to Load, so a closed window can be shown again with a new one.
frmMain::frmMain(const ConsoleServices& services, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::frmMain>()), services_(services) {
    InitConsoleResources();
    InitCommTables();  // the baud guard asks the serial layer's table from the first change on
    ui->setupUi(this);
    ApplyExactFontSizes(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(kFixedSize);
    setWindowIcon(QIcon(QStringLiteral(":/icons/kvt7418.png")));
    ui->txtMonitor->setMaximumBlockCount(kMonitorMaxLines);
    ui->txtMonitor->setPlainText(tr(kFirstMonitorLine) + QLatin1Char('\n'));
    monitorMenu_ = new MonitorMenu(*ui->txtMonitor, *services_.messages, services_.timeOfDay);
    new WindowMenu(*this, services_.openSettings, *services_.messages);

    {
        auto settings = services_.openSettings();
        setWindowTitle(tr("KVT7418 调试软件 %1 %2").arg(WebAddress(*settings).toUpper(), kVersion));
        restartValue_ = RestartValue(*settings);
    }

    timerPCComm = services_.timers->create(this);
    Timer1 = services_.timers->create(this);
    Timer1->setInterval(kReplyWaitMs);
    // A coarse 300 ms reply wait lasts up to 315 ms; the search's answer waits run on it too.
    Timer1->setPrecise(true);
    replyWatch_ = services_.timers->create(this);
    lineWait_ = services_.timers->create(this);
    lineWait_->setPrecise(true);
    // Direct connections run the slot inside the timer's signal, so a stop or restart made there
    // takes effect at once and not after a queued event.
    connect(Timer1, &Timer::timeout, this, &frmMain::Timer1_Timer, Qt::DirectConnection);
    connect(replyWatch_, &Timer::timeout, this, &frmMain::NoAnswer, Qt::DirectConnection);
    connect(
        lineWait_, &Timer::timeout, this,
        [this] {
            // A tick does not promise a free line: SendWaiting asks for the remaining wait again
            // and arms another one if bytes have come in the meantime.
            lineWait_->stop();
            NoteArrivals();  // bytes meanwhile keep the line waiting
            lineRules_.RanOut();
            SendWaiting();
        },
        Qt::DirectConnection);

    connect(ui->cmdOpenPort, &QPushButton::clicked, this, &frmMain::cmdOpenPort_Click);
    connect(ui->cmdClosePort, &QPushButton::clicked, this, &frmMain::cmdClosePort_Click);
    connect(ui->Command23, &QPushButton::clicked, this, &frmMain::Command23_Click);
    connect(ui->Command1, &QPushButton::clicked, this, &frmMain::Command1_Click);
    // The lambda below holds a reference to the entry and not a copy, so the table behind
    // RequestButtons has to outlive the window.
    for (const RequestButton& entry : RequestButtons()) {
        auto* button = findChild<QPushButton*>(QString::fromLatin1(entry.button));
        Q_ASSERT(button);
        // Serves twice: its keys are the buttons that SetButtonState disables during a search or a
        // loan, its values the tool tips they get back afterwards.
        idleToolTips_.insert(button, button->toolTip());
        connect(button, &QPushButton::clicked, this, [this, &entry] { Request_Click(entry); });
    }

    connect(ui->bt, &QComboBox::currentIndexChanged, this, &frmMain::GuardBaudList);
    connect(ui->bt, &QComboBox::currentTextChanged, this, &frmMain::GuardBaudList);
    // The filter adds the moment the list loses the focus to the two change signals; see
    // eventFilter.
    ui->bt->installEventFilter(this);

    // The search button itself stays hidden where the layout puts it; the port panel offers the
    // search by its context menu and by a shortcut. With the port open they say to close it.
    searchAction_ = new QAction(tr("自动查找"), this);
    searchAction_->setObjectName(QStringLiteral("actAutoDetect"));
    searchAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    searchAction_->setShortcutContext(Qt::WindowShortcut);
    // A shortcut works only while its action belongs to a widget, and the context menu holds the
    // action just while it is open.
    addAction(searchAction_);
    connect(searchAction_, &QAction::triggered, this, &frmMain::SearchEntry_Triggered);
    rescan_ = new QAction(tr("刷新串口"), this);
    rescan_->setObjectName(QStringLiteral("actRescanPorts"));
    connect(rescan_, &QAction::triggered, this, &frmMain::RescanPorts);
    ui->StopBits->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->StopBits, &QWidget::customContextMenuRequested, this, [this](QPoint pos) {
        QMenu menu(this);
        menu.addAction(searchAction_);
        // Worked out as the menu opens, because SetButtonState does not touch this action.
        rescan_->setEnabled(!PortOpen() && !searching_ && !lent_);
        menu.addAction(rescan_);
        // exec returns once the menu has closed, so the menu can live on the stack; both actions
        // belong to the window and survive it.
        menu.exec(ui->StopBits->mapToGlobal(pos));
    });
}

frmMain::~frmMain() {
    // Covers a window destroyed without having been closed. After a close loaded_ is false, and a
    // second Unload would go through a null oComm.
    if (loaded_) {
        Unload();
    }
}

void frmMain::showEvent(QShowEvent* event) {
    // Show events also come when a minimised window is restored, and those must not replace a
    // serial object in use.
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
    // The event is only watched here; the base class's answer lets it go on to the list.
    return QWidget::eventFilter(watched, event);
}

void frmMain::Load() {
    loaded_ = true;
    AllowMonitor = true;
    oComm = std::make_unique<cComm>(*services_.driver, *services_.clock);
    oAC = NewAutoComm();
    oComm->InitObject(timerPCComm);
    // Both handlers run inside the serial object's own call, so neither may destroy oComm.
    connect(oComm.get(), &cComm::OnComm, this, &frmMain::oComm_OnComm, Qt::DirectConnection);
    connect(oComm.get(), &cComm::OnPortLost, this, &frmMain::oComm_OnPortLost,
            Qt::DirectConnection);

    ui->StopBit->setCurrentIndex(0);
    ui->Parity->setCurrentIndex(0);
    SetButtonState();

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // availableGeometry leaves out task bars and docks. rect() starts at 0,0, so its centre is
        // half the window's size and the difference is the top left corner.
        move(screen->availableGeometry().center() - rect().center());
    }

    std::vector<std::int32_t> ports;
    const std::int32_t count = oComm->GetComPortList(ports);
    auto settings = services_.openSettings();
    if (count <= 0) {
        services_.messages->show(this, tr(kWarningTitle), tr(kNoPorts),
                                 MessageSink::Icon::Information);
    } else {
        ListPorts(ports, count);
        // The setting is a position in the list and not a COM number: 2 selects the third entry. A
        // missing setting gives the first entry, and a negative or too large one leaves nothing
        // selected.
        const int stored = ReadWholeNumber(*settings, setting::ComPort).value_or(0);
        ui->ComboPort->setCurrentIndex(stored >= 0 && stored < ui->ComboPort->count() ? stored
                                                                                      : -1);
    }
    // Also a list position, but here a bad value falls back to the first rate, so that opening a
    // port has a rate to read.
    const int baud = ReadWholeNumber(*settings, setting::Baudrate).value_or(0);
    ui->Combt->setCurrentIndex(baud >= 0 && baud < ui->Combt->count() ? baud : 0);
}

// count and not the vector's size bounds the loop, so ports must hold at least count entries. With
// zero or less the list ends up empty.
void frmMain::ListPorts(const std::vector<std::int32_t>& ports, std::int32_t count) {
    ui->ComboPort->clear();
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t port = ports[static_cast<size_t>(i)];
        // The form of this text matters elsewhere: cmdOpenPort_Click cuts off the first three
        // characters to get the number, and SelectComPort searches for the whole text.
        ui->ComboPort->addItem(QStringLiteral("COM%1").arg(port));
        if (services_.ports) {
            ui->ComboPort->setItemData(i, services_.ports->Describe(port), Qt::ToolTipRole);
        }
    }
}

void frmMain::RescanPorts() {
    // The list must not change under an open port, and a search or a borrower may be using the
    // line. oComm is null while the window is unloaded.
    if (!oComm || PortOpen() || searching_ || lent_) {
        return;
    }
    // Remembered by text, since positions shift: COM3 at position 0 moves to 1 when COM1 appears
    // before it. If the port has gone, findText gives -1 and nothing is selected.
    const QString chosen = ui->ComboPort->currentText();
    if (services_.ports) {
        services_.ports->Rescan();
    }
    std::vector<std::int32_t> ports;
    const std::int32_t count = oComm->GetComPortList(ports);
    ListPorts(ports, count);
    ui->ComboPort->setCurrentIndex(chosen.isEmpty() ? -1 : ui->ComboPort->findText(chosen));
}

void frmMain::Unload() {
    loaded_ = false;
    // No tick may come for a serial object that is gone.
    ClearExchanges();
    timerPCComm->stop();
    Timer1->stop();
    // These flags outlive the serial object. Left set, they would keep the buttons disabled or the
    // queue waiting when the window is shown again.
    searching_ = false;
    lent_ = false;
    connecting_ = false;
    oComm->CloseComm();
    // The search goes before the serial object, because StartAutoSearch was given a reference to
    // it.
    oAC.reset();
    oComm.reset();
}

// Works out the state of the controls afresh from the port, searching_ and lent_, so it has to be
// called after a change to any of these.
void frmMain::SetButtonState() {
    const bool open = PortOpen();
    // A search or a borrower owns the line: nothing here may write to it or reopen it.
    const bool busy = searching_ || lent_;
    ui->ComboPort->setEnabled(!open);
    ui->cmdOpenPort->setEnabled(!open && !busy);
    ui->cmdClosePort->setEnabled(open && !busy);
    ui->Command1->setEnabled(!open && !busy);
    // Stays enabled with the port open, so that SearchEntry_Triggered can tell the user to close
    // it first.
    searchAction_->setEnabled(!busy);
    const QString why = lent_ ? lentWhy_ : tr("正在自动查找模块");
    for (auto it = idleToolTips_.cbegin(); it != idleToolTips_.cend(); ++it) {
        // The request buttons do not depend on the port: a press with the port closed gets a
        // notice from SendCommand.
        it.key()->setEnabled(!busy);
        it.key()->setToolTip(busy ? why : it.value());
    }
}

void frmMain::SearchEntry_Triggered() {
    if (searching_ || lent_) {
        return;
    }
    if (PortOpen()) {
        ShowMonitor(tr("请先关闭串口"));
        return;
    }
    Command1_Click();
}

void frmMain::cmdOpenPort_Click() {
    const QString portText = ui->ComboPort->currentText();
    // Empty when no port is selected, for example after a rescan in which the chosen one was gone.
    if (portText.isEmpty()) {
        return;
    }
    // Skips "COM", so "COM12" gives 12.
    const int port = portText.mid(3).toInt();
    const int baud = ui->Combt->currentText().toInt();
    // A port on a serial device server connects in the background, the window usable meanwhile.
    const QString server = services_.ports ? services_.ports->ServerAddress(port) : QString();
    if (!server.isEmpty()) {
        // Set for the OpenComm below and replaced by an empty callback right after it. The texts
        // are captured by value because the result can come when this method has already returned.
        services_.driver->sio_background(port, [this, portText, server, baud](int result) {
            ServerConnected(portText, server, baud, result);
        });
    }
    // Stop bits and parity are passed as list positions, so the order of the entries in those two
    // lists must agree with what OpenComm expects.
    const std::int32_t result =
        oComm->OpenComm(port, baud, ui->StopBit->currentIndex(), ui->Parity->currentIndex());
    if (!server.isEmpty()) {
        services_.driver->sio_background(port, {});
        // For a server, result 0 means only that connecting has begun. Until ServerConnected
        // clears the flag, presses are queued.
        connecting_ = result == 0;
    }
    SetButtonState();
    if (connecting_) {
        ShowMonitor(tr("正在连接 %1 ...").arg(server));
    }
    // A port refused because it is held gets the registry's message, if there is one; otherwise
    // the general reason is shown.
    const QString held = result == 1 && oComm->LastOpenError() == SIO_HELD && services_.registry
                             ? services_.registry->HeldMessage(port)
                             : QString();
    if (!held.isEmpty()) {
        ShowMonitor(held);
    } else if (result == 1 || result == 3) {
        ShowMonitor(OpenFailureLine(portText, result, oComm->LastOpenError(), baud));
    }
    if (result == 0) {
        // Taken from the settings the port was opened with, so the waits have to be set anew on
        // each successful open.
        lineRules_.SetWaits(LineDiscipline::LineWaits(BaudRateOfCode(oComm->BaudCode()),
                                                      kNoAnswerMarginMs, CharBits(*oComm)));
        // Bytes found at the open belong to no request. They are shown through ShowFrame, as they
        // did not pass through TakeBytes and takenAt_ says nothing about them.
        if (AllowMonitor && !oComm->OpenLeftovers().empty()) {
            ShowFrame(tr(kUnrequested), oComm->OpenLeftovers());
        }
    }
    auto settings = services_.openSettings();
    // Saved whether or not the port opened, and as list positions, which is how Load reads them.
    settings->setValue(setting::ComPort, QString::number(ui->ComboPort->currentIndex()));
    settings->setValue(setting::Baudrate, QString::number(ui->Combt->currentIndex()));
}

void frmMain::ServerConnected(const QString& portText, const QString& server, int baud,
                              int result) {
    // Cleared first, since SendWaiting, reached through EndExchange, sends nothing while it is
    // set.
    connecting_ = false;
    if (result == SIO_OK) {
        ShowMonitor(tr("已连接 %1").arg(server));
        // The presses that waited for the connection go out.
        EndExchange();
        return;
    }
    // The 1 stands for OpenComm's plain failure, which makes OpenFailureReason look at the sio
    // code held in result.
    ShowMonitor(OpenFailureLine(portText, 1, result, baud));
    // Has to come before ClearExchanges, which empties the queue whose presses are named here.
    ReportUnsent();
    ClearExchanges();
    oComm->CloseComm();
    SetButtonState();
}

void frmMain::cmdClosePort_Click() {
    // Also ends a connection still being made: a server that accepts late opens nothing.
    connecting_ = false;
    ReportUnsent();
    ClearExchanges();
    oComm->CloseComm();
    SetButtonState();
}

void frmMain::Command23_Click() {
    ui->txtMonitor->setPlainText(QStringLiteral(" "));
}

void frmMain::ShowMonitor(const QString& text) {
    Append(text, 0);
}

void frmMain::Append(const QString& text, int msAgo) {
    QString line = text;
    // Callers join label and hex text with CR LF; the breaks are made plain before Stamped sees
    // the text.
    line.replace(kCrLf, QStringLiteral("\n"));
    QTextCursor cursor = ui->txtMonitor->textCursor();
    // The user may have clicked or selected something further up. Moving to the end keeps new text
    // from landing there, at the price of that selection.
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(monitorMenu_->Stamped(line, msAgo) + QLatin1Char('\n'));
    ui->txtMonitor->setTextCursor(cursor);
    ui->txtMonitor->ensureCursorVisible();
}

void frmMain::ShowFrame(const QString& label, const Bytes& frame) {
    ShowMonitor(label + kCrLf + HexText(frame));
}

void frmMain::ShowReceived(const QString& label, const Bytes& frame) {
    // Stamps the line with the time the first byte came and not the time of display: bytes that
    // came at 1000 and are shown at 1300 are marked 300 ms ago. takenAt_ is set by TakeBytes, so
    // that has to run first; the lower limit of 0 rules out a stamp in the future.
    Append(label + kCrLf + HexText(frame),
           std::max(ElapsedMs(takenAt_, services_.clock->now()), 0));
}

void frmMain::GuardBaudList() {
    // An index of -1 is left alone, because PrepareForReply uses it to blank the list. Setting the
    // list below raises the change signals and calls this method again; that pass ends at the
    // test, as long as kGuardRate has a code.
    const int index = ui->bt->currentIndex();
    // 43000 and 56000: rates the serial layer's baud table lacks.
    if (index >= 0 && GetBaudCode(ModuleBaudRate(index)) < 0) {
        ui->bt->setCurrentIndex(ModuleBaudCode(kGuardRate));
    }
}

// Gives null when the name belongs to no line edit. Callers use this, together with List, to find
// out which kind of control a name stands for.
QLineEdit* frmMain::TextBox(const std::string& name) const {
    return findChild<QLineEdit*>(QString::fromStdString(name));
}

QComboBox* frmMain::List(const std::string& name) const {
    return findChild<QComboBox*>(QString::fromStdString(name));
}

// Blanks the fields that the reply will fill, so that an old reading cannot pass for a new one if
// no valid answer comes.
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

// Collects the inputs, has MakeRequest check them and build the request text, then sends it or
// puts it in the queue.
void frmMain::Request_Click(const RequestButton& entry) {
    if (searching_ || lent_) {
        return;
    }
    RequestInputs in;
    in.station = ui->Slaveaddr->text().toStdString();
    in.channel = ui->CHx->currentIndex();
    in.restartValue = restartValue_;
    const QString source = WriteSource(entry.button);
    if (QComboBox* list = List(source.toStdString())) {
        // Nothing is selected, for instance because an earlier request blanked the list and its
        // reply did not fill it again.
        if (list->currentIndex() < 0) {
            services_.messages->show(this, tr(kNoticeTitle), tr(kSelectFirst),
                                     MessageSink::Icon::None);
            return;
        }
        in.listIndex = list->currentIndex();
    } else if (QLineEdit* box = TextBox(source.toStdString())) {
        in.value = box->text().toStdString();
    }

    const RequestResult made = MakeRequest(entry, in);
    if (!made.request) {
        services_.messages->show(this, tr(kNoticeTitle), ProtocolText(made.error),
                                 MessageSink::Icon::Information);
        return;
    }
    // A non-empty queue also makes a press wait, so that it cannot overtake older ones. The line's
    // wait counts only with the port open: with it closed the press must reach SendCommand, which
    // shows the notice.
    if (inFlight_ || connecting_ || !waiting_.empty() || (PortOpen() && LineWaitMs() > 0)) {
        if (waiting_.size() >= kMaxWaiting) {
            ShowMonitor(tr("未发送: 已有 %1 个请求在等待发送").arg(kMaxWaiting));
            return;
        }
        // Comes after the inputs have been read, since blanking the reply's targets may also clear
        // the control the value came from.
        PrepareForReply(made.request->code);
        waiting_.push_back({made.request->code, made.request->text, entry.button});
        // If only the line's silence is in the way, no exchange will end to start the queue, so it
        // is started here. With a frame in flight this call does nothing.
        SendWaiting();
        return;
    }
    PrepareForReply(made.request->code);
    cmdState_ = made.request->code;
    SendCommand(made.request->text);
}

void frmMain::SendCommand(const std::string& text) {
    const std::optional<Bytes> frame = BuildFrame(text);
    if (!frame) {
        return;
    }
    if (!oComm->PortOpen()) {
        services_.messages->show(this, tr(kNoticeTitle), tr(kNotOpen),
                                 MessageSink::Icon::Information);
        return;
    }
    // Old bytes have to go before the frame does, or they would be taken for the start of its
    // reply.
    DropUnrequested();
    if (!oComm->PortOpen()) {
        return;  // it went away: its line is written
    }
    const bool sent = oComm->SendData(*frame);
    if (AllowMonitor) {
        ShowFrame(sent ? tr("发送: ")
                       : tr("发送失败 (%1): ").arg(SendFailureReason(oComm->LastSendError())),
                  *frame);
    }
    if (!sent) {
        return;
    }
    lineRules_.Sent(services_.clock->now());
    // From here on the exchange is open: replies are checked against this frame, and further
    // presses wait until it is reset.
    inFlight_ = *frame;
    rejectedBytes_ = false;
    watchOver_ = false;
    const int baud = BaudRateOfCode(oComm->BaudCode());
    const std::size_t lineBytes = frame->size() + ExpectedReplyLength(*frame);
    // Line time of the request and its expected reply at ten bits a character, rounded up. For 15
    // bytes together at 9600 baud that is 15.6, so 16 ms, and the watch runs for 1016 ms. Without
    // a known rate only the margin counts.
    const int lineMs = baud > 0 ? static_cast<int>(std::ceil(lineBytes * 10 * 1000.0 / baud)) : 0;
    replyWatch_->setInterval(kNoAnswerMarginMs + lineMs);
    replyWatch_->start();
}

void frmMain::EndExchange() {
    // Reset before SendWaiting, whose loop does not run while a frame is in flight.
    // ServerConnected also calls this method with nothing in flight, just to start the queue.
    inFlight_.reset();
    replyWatch_->stop();
    SendWaiting();
}

void frmMain::NoteArrivals() {
    if (const std::optional<std::int32_t> at = oComm->LastArrival()) {
        lineRules_.Heard(*at);
    }
}

// More than a getter: it first passes on the latest arrival, so bytes that have just come lengthen
// the wait. A result above 0 means the line must stay quiet.
int frmMain::LineWaitMs() {
    NoteArrivals();
    return lineRules_.WaitMs(services_.clock->now());
}

void frmMain::SendWaiting() {
    // A frame that fails to go out starts no exchange, so the next one follows.
    while (!inFlight_ && !connecting_ && !waiting_.empty() && PortOpen()) {
        if (LineWaitMs() > 0) {
            // A wait that is running and still armed is left to run out. Otherwise the timer gets
            // a fresh interval, and its tick comes back to this method.
            if (!lineWait_->isActive() || !lineRules_.Armed()) {
                lineWait_->setInterval(lineRules_.Arm(services_.clock->now()));
                lineWait_->start();
            }
            return;
        }
        lineWait_->stop();
        // A copy, taken off the queue before the send: SendCommand polls the port, and a loss
        // noticed there empties waiting_.
        const Waiting next = waiting_.front();
        waiting_.pop_front();
        cmdState_ = next.code;
        SendCommand(next.text);
    }
}

void frmMain::ReportUnsent() {
    if (waiting_.empty()) {
        return;
    }
    QStringList names;
    for (const Waiting& press : waiting_) {
        names << PressName(press.button);
    }
    ShowMonitor(tr("未发送 (串口已关闭): %1").arg(names.join(QStringLiteral(", "))));
}

// Drops the exchange and the queue without sending anything, unlike EndExchange. Timer1 and
// cmdState_ are left as they are.
void frmMain::ClearExchanges() {
    inFlight_.reset();
    waiting_.clear();
    replyWatch_->stop();
    lineWait_->stop();
}

QString frmMain::PressName(const char* button) const {
    const auto* pressed = findChild<QPushButton*>(QString::fromLatin1(button));
    const QString caption = pressed->text();
    // "读取" and "设置" say which only with their group's caption.
    int alike = 0;
    // The count includes the pressed button itself, so a caption of its own gives 1, and only from
    // 2 on is the group's title put in front.
    for (const RequestButton& entry : RequestButtons()) {
        alike += findChild<QPushButton*>(QString::fromLatin1(entry.button))->text() == caption;
    }
    const auto* group = qobject_cast<const QGroupBox*>(pressed->parentWidget());
    return alike > 1 && group ? group->title() + QLatin1Char(' ') + caption : caption;
}

Bytes frmMain::TakeBytes() {
    // Asked before GetData takes the bytes that this time belongs to.
    takenAt_ = oComm->FirstArrival();
    const Bytes bytes = oComm->GetData();
    // DroppedBytes is a running total, so the part already reported is taken off: with 10 seen and
    // 25 now, 15 bytes are reported.
    const std::int64_t dropped = oComm->DroppedBytes() - droppedSeen_;
    droppedSeen_ = oComm->DroppedBytes();
    if (dropped > 0 && AllowMonitor) {
        ShowMonitor(tr("接收溢出: 丢弃 %1 字节 (超出 %2 字节的接收缓冲区)")
                        .arg(dropped)
                        .arg(cComm::kDataBufSize));
    }
    return bytes;
}

void frmMain::DropUnrequested() {
    // Bytes the driver holds and the poll has not taken yet belong to no exchange either.
    oComm->Poll();
    if (oComm->DataLen() == 0) {
        return;
    }
    const Bytes stale = TakeBytes();
    // Ends a reply still arriving, so that the tick of its end has nothing left to take.
    oComm->DiscardInput();
    // Left running, the timer would also make NoAnswer believe that an answer to the next frame is
    // arriving.
    Timer1->stop();
    if (AllowMonitor) {
        ShowReceived(tr(kUnrequested), stale);
    }
}

void frmMain::NoAnswer() {
    replyWatch_->stop();
    // The exchange may have been ended already, and then there is nothing to report or to hold the
    // line for.
    if (!inFlight_) {
        return;
    }
    if (oComm->DataLen() > 0 || Timer1->isActive()) {
        // An answer is arriving: its parse decides.
        watchOver_ = true;
        return;
    }
    // Its answer may yet come, late: the line is held until it can no longer.
    lineRules_.Failed(services_.clock->now());
    // Read before EndExchange, which can send the next frame and give the watch a new interval.
    const int ms = replyWatch_->interval();
    ShowMonitor(
        rejectedBytes_
            ? tr("无应答: 模块在 %1 ms 内没有有效应答 (收到了数据, 但都不是有效应答)").arg(ms)
            : tr("无应答: 模块在 %1 ms 内没有应答").arg(ms));
    // Comes after the failure has been noted, so that a press in the queue has to sit out the wait
    // for a late answer.
    EndExchange();
}

void frmMain::oComm_OnComm() {
    // During a search Timer1 belongs to the search, so its interval and state must not be changed
    // here.
    if (cmdState_ == code::Detecting) {
        return;
    }
    // Each signal starts the wait anew: signals at 0 and 100 ms lead to one parse at about 400 ms,
    // with all the bytes together.
    Timer1->stop();
    // A search leaves its last interval behind.
    Timer1->setInterval(kReplyWaitMs);
    Timer1->start();
}

void frmMain::oComm_OnPortLost(std::int32_t port) {
    // With the queue gone, nothing is sent by itself after a later open. ReturnLine calls this
    // method too, after closing the port itself.
    ClearExchanges();
    ShowMonitor(tr("串口 COM%1 已断开").arg(port));
    SetButtonState();
}

void frmMain::Timer1_Timer() {
    Timer1->stop();
    if (cmdState_ != code::Detecting) {
        ParseResponse();
    }
}

void frmMain::ParseResponse() {
    // Nothing came (GetData would repeat an old byte), or the search's bytes.
    if (cmdState_ == code::Detecting || oComm->DataLen() == 0) {
        return;
    }
    const Bytes reply = TakeBytes();
    // No request is open, for example when an answer comes after its no-answer line. The bytes are
    // shown but fill no field.
    if (!inFlight_) {
        if (AllowMonitor) {
            ShowReceived(tr(kUnrequested), reply);
        }
        return;
    }
    const ReplyCheck check = CheckReply(*inFlight_, reply, true);
    if (Matches(check)) {
        // Must come before EndExchange: that may send the next press and overwrite cmdState_,
        // which the decoding depends on.
        ApplyReply(reply);
        EndExchange();
        return;
    }
    // A rejected reply does not end the exchange. inFlight_ and the watch stay, so the right
    // answer can still come within the remaining time.
    RejectReply(check, reply);
    rejectedBytes_ = true;
    // The watch ran out while these bytes were arriving and left the decision to this parse. They
    // are taken and Timer1 is stopped, so unless more has come NoAnswer now ends the exchange.
    if (watchOver_) {
        NoAnswer();
    }
}

void frmMain::ApplyReply(const Bytes& reply) {
    const DecodeResult decoded = DecodeReply(cmdState_, reply);
    for (const FieldUpdate& update : decoded.updates) {
        if (update.kind == FieldUpdate::Kind::Text) {
            if (QLineEdit* box = TextBox(update.target)) {
                // A reading's fault mark is a text of the UI's language.
                box->setText(ProtocolText(update.text));
            }
        } else if (QComboBox* list = List(update.target)) {
            // A value that has no entry in the list leaves it blank, as PrepareForReply set it.
            if (update.index >= 0 && update.index < list->count()) {
                list->setCurrentIndex(update.index);
            }
        }
    }
    // Governs the display only; the fields above are filled either way.
    if (AllowMonitor) {
        ShowReceived(tr(kReceived), reply);
        if (decoded.status == ReplyStatus::Exception) {
            ShowMonitor(tr("异常应答: 功能码 %1, 异常码 %2 (%3)")
                            .arg(HexText({decoded.function}), HexText({decoded.exceptionCode}),
                                 ProtocolText(ExceptionMeaning(decoded.exceptionCode))));
        }
    }
}

void frmMain::RejectReply(ReplyCheck check, const Bytes& reply) {
    if (!AllowMonitor) {
        return;
    }
    // Tested first, because with a wrong CRC neither the length nor any single byte can be relied
    // on for the messages below.
    if (check == ReplyCheck::BadCrc) {
        ShowReceived(tr("接收失败 (CRC 校验错误): "), reply);
        return;
    }
    // CRC-valid, so at least station, function and the two CRC bytes.
    const Bytes& request = *inFlight_;
    ShowReceived(tr(kReceived), reply);
    switch (check) {
        case ReplyCheck::WrongStation:
            ShowMonitor(tr("站地址不符: 请求 %1, 应答 %2, 已丢弃")
                            .arg(HexText({request[0]}), HexText({reply[0]})));
            break;
        case ReplyCheck::WrongFunction:
            ShowMonitor(tr("功能码不符: 请求 %1, 应答 %2, 已丢弃")
                            .arg(HexText({request[1]}), HexText({reply[1]})));
            break;
        // Of the answer's length: a read's byte count, a write's register and value.
        case ReplyCheck::WrongCount:
            // A read reply carries station, function, count and two CRC bytes around its data,
            // which is the 5 taken off: a 9-byte reply should state 4.
            ShowMonitor(
                tr("字节数不符: 应为 %1, 应答 %2, 已丢弃").arg(reply.size() - 5).arg(reply[2]));
            break;
        case ReplyCheck::WrongEcho:
            // Bytes 2 to 5 hold the register and the value, which a write reply has to repeat.
            ShowMonitor(tr("回显不符: 请求 %1, 应答 %2, 已丢弃")
                            .arg(HexText(Bytes(request.begin() + 2, request.begin() + 6)),
                                 HexText(Bytes(reply.begin() + 2, reply.begin() + 6))));
            break;
        default: {
            // An exception reply has the request's function with the top bit set, 03 becoming 83,
            // and is 5 bytes long: station, function, exception code and two CRC bytes.
            const std::size_t expected =
                reply[1] == (request[1] | 0x80) ? 5 : ExpectedReplyLength(request);
            ShowMonitor(
                tr("长度不符: 应为 %1 字节, 收到 %2 字节, 已丢弃").arg(expected).arg(reply.size()));
            break;
        }
    }
}

bool frmMain::PortOpen() const {
    return oComm && oComm->PortOpen();
}

// Hands the open port's driver and settings to a borrower and keeps this window off the line until
// ReturnLine. It gives nothing when the port is closed or still busy, so callers have to check the
// result.
std::optional<frmMain::LineLease> frmMain::LendLine(const QString& why) {
    // Not while the line keeps its silence or a late answer may still come either.
    if (lent_ || searching_ || !PortOpen() || connecting_ || inFlight_ || !waiting_.empty() ||
        LineWaitMs() > 0) {
        return std::nullopt;
    }
    // Shows and removes bytes still held here, which belong to none of the borrower's requests.
    DropUnrequested();
    lent_ = true;
    lentWhy_ = why;
    Timer1->stop();
    oComm->HoldLine(true);
    SetButtonState();
    LineLease lease;
    lease.driver = services_.driver;
    lease.port = oComm->PortNo();
    lease.baud = BaudRateOfCode(oComm->BaudCode());
    lease.station = ui->Slaveaddr->text();
    lease.stopCode = oComm->StopBitsCode() == sio::STOP_2 ? 2 : 0;
    lease.parityCode = oComm->ParityCode() == sio::P_ODD    ? 1
                       : oComm->ParityCode() == sio::P_EVEN ? 2
                                                            : 0;
    return lease;
}

void frmMain::ReturnLine(bool portLost) {
    if (!lent_) {
        return;
    }
    // Cleared before the port is closed or let go, because both ways lead to SetButtonState, which
    // would otherwise keep the buttons disabled.
    lent_ = false;
    lentWhy_.clear();
    // The borrower noticed the loss but the serial object still counts the port as open, so it is
    // closed here and the usual handling of a loss follows.
    if (portLost && oComm->PortOpen()) {
        // Read while the port is still open, since the message needs the number after the close.
        const std::int32_t port = oComm->PortNo();
        oComm->CloseComm();
        oComm_OnPortLost(port);
        return;
    }
    // A loss found while letting go comes back through OnPortLost.
    oComm->HoldLine(false);
    SetButtonState();
}

QPushButton* frmMain::AddTool(const QString& objectName, const QString& caption,
                              const QKeySequence& shortcut) {
    // The column between the channel group (ending at x 465) and the window's edge.
    constexpr int kX = 472, kY = 144, kWidth = 85, kHeight = 41, kStep = 48;
    auto* button = new QPushButton(caption, this);
    button->setObjectName(objectName);
    // Each call takes the next place down the column: unzoomed, the first button sits at y 144 and
    // the third at 240. The current zoom is applied, so tools added after SetZoom fit in.
    button->setGeometry(Zoomed(QRect(kX, kY + kStep * tools_++, kWidth, kHeight), zoom_));
    if (!shortcut.isEmpty()) {
        button->setShortcut(shortcut);
        button->setToolTip(
            QStringLiteral("%1 (%2)").arg(caption, shortcut.toString(QKeySequence::NativeText)));
    }
    // A child added to a window that is already visible stays hidden until it is shown.
    button->show();
    return button;
}

void frmMain::SetZoom(int percent) {
    ZoomForm(*this, percent);
    // Kept for AddTool, which places later buttons at the same scale.
    zoom_ = percent;
}

void frmMain::Command1_Click() {
    // Both values are saved before the lines below overwrite them; DetectionFinished puts them
    // back if no module is found.
    btBeforeSearch_ = ui->bt->currentIndex();
    stationBeforeSearch_ = ui->fhGPRSaddr->text();
    moduleFound_ = false;
    ui->bt->setCurrentIndex(0);
    ui->fhGPRSaddr->setText(QStringLiteral(" "));
    ClearExchanges();
    // Makes oComm_OnComm, Timer1_Timer and ParseResponse leave the arriving bytes alone, so that
    // they stay for the search.
    cmdState_ = code::Detecting;
    searching_ = true;
    SetButtonState();
    oAC = StartAutoSearch(*this, *oComm, *Timer1);
}

void frmMain::ModuleFound(int rate, int station) {
    moduleFound_ = true;
    // The group's "设置" then sends the rate the module runs at, not the search's first.
    ui->bt->setCurrentIndex(ModuleBaudCode(rate));
    // A station outside the valid range is not shown; the text from before the search comes back
    // in its place.
    ui->fhGPRSaddr->setText(station >= kStationMin && station <= kStationMax
                                ? QString::number(station)
                                : stationBeforeSearch_);
}

void frmMain::DetectionFinished() {
    // After a find the fields keep what ModuleFound wrote. Otherwise the search's placeholders
    // give way to the values saved by Command1_Click.
    if (!moduleFound_) {
        ui->bt->setCurrentIndex(btBeforeSearch_);
        ui->fhGPRSaddr->setText(stationBeforeSearch_);
    }
    searching_ = false;
    oAC.reset();
    Timer1->stop();
    // The search runs Timer1 at intervals of its own, so the reply wait is put back for normal
    // exchanges.
    Timer1->setInterval(kReplyWaitMs);
    SetButtonState();
}

void frmMain::SetStation(const QString& station) {
    ui->Slaveaddr->setText(station);
}

bool frmMain::SelectComPort(int port) {
    // findText compares the whole text, so 1 does not select COM12. If the port is not listed, the
    // selection stays and the caller gets false.
    const int index = ui->ComboPort->findText(QStringLiteral("COM%1").arg(port));
    if (index < 0) {
        return false;
    }
    ui->ComboPort->setCurrentIndex(index);
    return true;
}

void frmMain::SelectBaudRate(int rate) {
    for (int i = 0; i < ui->Combt->count(); ++i) {
        // Compared as numbers, so the entry's exact spelling does not matter. A rate that is not
        // in the list leaves the selection unchanged.
        if (ui->Combt->itemText(i).toInt() == rate) {
            ui->Combt->setCurrentIndex(i);
            return;
        }
    }
}

}  // namespace kvt
