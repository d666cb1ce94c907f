// frmMain: the console window.
//
// Architecture. protocol/ builds every request text and decodes every reply as pure functions.
// serial/ (cComm over a SerialDriver) writes frames, polls the port on a timer and signals the
// end of a reply after a silence on the line. This window wires each button to its request and
// each reply to the fields, with one pending request code (CmdState) and no queue: a reply is
// decoded under whatever code is pending when it is taken. The auto-detection (detect/) borrows
// the window's serial object and reply timer while CmdState is -1. Driver, clock, timers, message
// boxes and settings come in through ConsoleServices, so tests run the window against a fake
// driver in virtual time. Other windows borrow the open line through LendLine/ReturnLine;
// while it is lent this window sends nothing and its serial object reads nothing.
#pragma once

#include <QKeySequence>
#include <QSize>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "autocomm.h"
#include "ccomm.h"
#include "detecthost.h"
#include "requests.h"
#include "services.h"

namespace Ui {
class frmMain;
}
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
    void DetectionFinished() override;

    // Starts a search for the module on every port and rate (the "自动查找" button).
    void Command1_Click();

    // What a borrower needs to run its own exchanges on the open line.
    struct LineLease {
        SerialDriver* driver = nullptr;
        int port = 0;
        int baud = 0;     // bits per second of the open port
        QString station;  // text of the station box at the moment of lending
    };
    // Lends the open line: none while the port is closed, a search runs or the line is lent
    // already. Until ReturnLine the request buttons, the port panel and the search are disabled
    // with `why` as the buttons' tooltip.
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
    void Command23_Click();
    void Request_Click(const RequestButton& entry);
    void SendCommand(const std::string& text, int replyBytes);
    void oComm_OnComm();
    void oComm_OnPortLost(std::int32_t port);
    void Timer1_Timer();
    void ParseResponse();
    void NoAnswer();
    void GuardBaudList();
    void PrepareForReply(std::int32_t code);
    void ShowFrame(const QString& label, const Bytes& frame);
    void SetSearchEnabled(bool enabled);
    void SetRequestButtonsEnabled(bool enabled, const QString& why);
    QLineEdit* TextBox(const std::string& name) const;
    QComboBox* List(const std::string& name) const;

    std::unique_ptr<Ui::frmMain> ui;
    ConsoleServices services_;
    Timer* timerPCComm = nullptr;
    Timer* Timer1 = nullptr;
    // One-shot: no reply accepted within the line time of a request and its reply plus a margin.
    Timer* replyWatch_ = nullptr;
    std::unique_ptr<cComm> oComm;
    AutoCommPtr oAC;
    bool searching_ = false;
    bool AllowMonitor = false;
    std::int32_t cmdState_ = 0;
    // The serial object's count of dropped bytes when the last reply was taken: a reply that
    // overflowed the receive buffer is reported once, with what it lost.
    std::int64_t droppedSeen_ = 0;
    bool loaded_ = false;
    bool lent_ = false;
    int tools_ = 0;
    int zoom_ = 100;
    std::uint16_t restartValue_ = kRestartConfirmValue;
    MonitorMenu* monitorMenu_ = nullptr;
};

}  // namespace kvt
