// SPDX-License-Identifier: GPL-3.0-or-later
// frmMain: the console window.
//
// Architecture. protocol/ builds every request text, judges every reply against its request and
// decodes it, as pure functions. serial/ (cComm over a SerialDriver) writes frames, polls the
// port on a timer and signals the end of a reply after a silence on the line. This window wires
// each button to its request and each reply to the fields, one exchange at a time: a request is
// in flight from its frame until a matching reply is parsed or its no-answer time runs out;
// presses meanwhile prepare their fields at once and queue their frames (at most
// kMaxWaiting), which go out in order, each with its request code (CmdState), as the exchange
// before ends and the line allows: the line's timing rules (protocol/linetiming.h, the engine's
// too, here with this window's waits) keep the inter-frame silence after the last byte seen,
// and after a no-answer the late-answer window, the no-answer margin again, in which a late
// answer is logged as unrequested and dropped. While a port on a serial device server is still
// connecting the presses wait for it, and "关闭" cancels the connection. Bytes that belong to no
// exchange are logged and dropped, never decoded. The auto-detection (detect/) borrows the
// serial object and reply timer while CmdState is -1.
// Other windows borrow the open line through LendLine/ReturnLine. While a search runs or the
// line is lent this window sends nothing and its serial object reads nothing for it; the
// enabling of every control that depends on the line is set in SetButtonState. Driver, clock,
// timers, message boxes and settings come in through ConsoleServices, so tests run the window
// against a fake driver in virtual time.
#pragma once

#include <QHash>
#include <QKeySequence>
#include <QSize>
#include <QWidget>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "autocomm.h"
#include "ccomm.h"
#include "detecthost.h"
#include "linetiming.h"
#include "replycheck.h"
#include "requests.h"
#include "services.h"

namespace Ui {
class frmMain;
}
class QAction;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace kvt {

class MonitorMenu;

class frmMain : public QWidget, public DetectHost {
    Q_OBJECT
public:
    explicit frmMain(const ConsoleServices& services, QWidget* parent = nullptr);
    ~frmMain() override;

    // The window's size at zoom 100.
    static constexpr QSize kFixedSize{567, 741};
    // Scales the window and its controls (zoom.h); a tool added later is placed at the zoom too.
    void SetZoom(int percent);

    void ShowMonitor(const QString& text) override;
    void SetButtonState();

    bool SelectComPort(int port) override;
    void SelectBaudRate(int rate) override;
    // The station box ("地址"), set by the search and by other windows (the station scan).
    void SetStation(const QString& station) override;
    void ModuleFound(int rate, int station) override;
    void DetectionFinished() override;

    // Starts a search for the module on every port and rate (the "自动查找" button).
    void Command1_Click();

    // What a borrower needs to run its own exchanges on the open line.
    struct LineLease {
        SerialDriver* driver = nullptr;
        int port = 0;
        int baud = 0;     // bits per second of the open port
        QString station;  // text of the station box at the moment of lending
        // The port's stop bits and parity as the module's settings code them (0 one, 2 two stop
        // bits; 0 none, 1 odd, 2 even).
        int stopCode = 0;
        int parityCode = 0;
    };
    // Presses that may wait for the exchange in flight; a press beyond them is refused with a
    // monitor line and sends nothing.
    static constexpr std::size_t kMaxWaiting = 8;

    // Lends the open line: none while the port is closed, a search runs, the line is lent
    // already, or an exchange is in flight or presses wait (the borrower asks again once the
    // window is idle). Until ReturnLine the request buttons, the port panel and the search are
    // disabled with `why` as the buttons' tooltip.
    std::optional<LineLease> LendLine(const QString& why);
    // portLost: the borrower saw the port go away; the window reports it as its own loss.
    void ReturnLine(bool portLost = false);
    bool LineLent() const { return lent_; }
    bool PortOpen() const;

    // A launcher for another window, stacked in the free column right of the channel group.
    QPushButton* AddTool(const QString& objectName, const QString& caption,
                         const QKeySequence& shortcut);

    std::int32_t CmdState() const { return cmdState_; }
    cComm& Comm() { return *oComm; }
    bool Detecting() const { return searching_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Load();
    void Unload();
    void cmdOpenPort_Click();
    void cmdClosePort_Click();
    // The outcome of the background connection to a serial device server that "打开" started.
    void ServerConnected(const QString& portText, const QString& server, int baud, int result);
    void Command23_Click();
    // A press whose frame waits for the exchange in flight.
    struct Waiting {
        std::int32_t code;
        std::string text;
        const char* button;  // object name of the button pressed
    };

    // "刷新串口": reads the port map again and lists the ports that open, keeping the chosen port
    // number where it is still listed. Only while the port is closed and no search runs.
    void RescanPorts();
    void ListPorts(const std::vector<std::int32_t>& ports, std::int32_t count);
    void Request_Click(const RequestButton& entry);
    void SendCommand(const std::string& text);
    // Sends the waiting presses in order while nothing is in flight and the line allows it;
    // else the line's wait runs until it does.
    void SendWaiting();
    // Tells the line's rules when the serial object last saw bytes arrive.
    void NoteArrivals();
    // Milliseconds until the line allows the next request, from what the serial object saw.
    int LineWaitMs();
    void EndExchange();
    void ClearExchanges();
    // How a monitor line names a press of a request button.
    QString PressName(const char* button) const;
    // One line naming the presses still waiting, which will not be sent.
    void ReportUnsent();
    void DropUnrequested();
    // Every byte received since the last take; reports an overflow of the receive buffer once.
    Bytes TakeBytes();
    void oComm_OnComm();
    void oComm_OnPortLost(std::int32_t port);
    void Timer1_Timer();
    void ParseResponse();
    void NoAnswer();
    void GuardBaudList();
    void PrepareForReply(std::int32_t code);
    // A monitor line, stamped (while the time is shown) msAgo before now.
    void Append(const QString& text, int msAgo);
    void ShowFrame(const QString& label, const Bytes& frame);
    // A frame of received bytes, stamped with the arrival of the first of them.
    void ShowReceived(const QString& label, const Bytes& frame);
    void ApplyReply(const Bytes& reply);
    void RejectReply(ReplyCheck check, const Bytes& reply);
    void SearchEntry_Triggered();
    QLineEdit* TextBox(const std::string& name) const;
    QComboBox* List(const std::string& name) const;

    std::unique_ptr<Ui::frmMain> ui;
    ConsoleServices services_;
    Timer* timerPCComm = nullptr;
    Timer* Timer1 = nullptr;
    // One-shot: no reply accepted within the line time of a request and its reply plus a margin.
    Timer* replyWatch_ = nullptr;
    // One-shot: the end of the line's wait before the next waiting press goes out.
    Timer* lineWait_ = nullptr;
    LineDiscipline lineRules_;
    QAction* rescan_ = nullptr;  // "刷新串口" in the port panel's menu
    std::unique_ptr<cComm> oComm;
    AutoCommPtr oAC;
    QAction* searchAction_ = nullptr;
    bool searching_ = false;
    // What the module's baud list and the station box ("站地址设置") showed before the search
    // prepared them; they get it back unless the search finds the module.
    int btBeforeSearch_ = -1;
    QString stationBeforeSearch_;
    bool moduleFound_ = false;
    // The request frame of the exchange in flight.
    std::optional<Bytes> inFlight_;
    std::deque<Waiting> waiting_;
    // Bytes came during the exchange in flight, none of them its answer.
    bool rejectedBytes_ = false;
    // The no-answer time ran out while an answer was arriving; its parse ends the exchange.
    bool watchOver_ = false;
    bool AllowMonitor = false;
    std::int32_t cmdState_ = 0;
    // The serial object's count of dropped bytes when the last reply was taken: a reply that
    // overflowed the receive buffer is reported once, with what it lost.
    std::int64_t droppedSeen_ = 0;
    // When the bytes taken last began to arrive, on the services' clock.
    std::int32_t takenAt_ = 0;
    bool loaded_ = false;
    bool lent_ = false;
    // "打开" is connecting to a serial device server: presses wait for it as for an exchange.
    bool connecting_ = false;
    QString lentWhy_;
    // Tooltips of the request buttons as the form gives them, put back when the line is free.
    QHash<QPushButton*, QString> idleToolTips_;
    int tools_ = 0;
    int zoom_ = 100;
    std::uint16_t restartValue_ = kRestartConfirmValue;
    MonitorMenu* monitorMenu_ = nullptr;
};

}  // namespace kvt
