/*
 * Turns the events of a running search into monitor lines and selections on the host, and builds
 * and starts such a search. An answer is shown and its port and rate selected at once, while its
 * station and rate are kept until the search ends. Only then are they passed on, followed by the
 * notice that the search is over.
 */
#include "detectreport.h"

#include "registers.h"

namespace kvt {

DetectReport::DetectReport(cAutoComm& detector, DetectHost& host)
    : QObject(&detector), detector_(detector), host_(host) {
    // Direct connections make each handler finish before the emit returns, which the isContinue
    // reference of RecvData depends on.
    connect(&detector, &cAutoComm::StartDetect, this, &DetectReport::OnStartDetect,
            Qt::DirectConnection);
    connect(&detector, &cAutoComm::EndDetect, this, &DetectReport::OnEndDetect,
            Qt::DirectConnection);
    connect(&detector, &cAutoComm::RecvData, this, &DetectReport::OnRecvData, Qt::DirectConnection);
    connect(&detector, &cAutoComm::RecvInvalid, this, &DetectReport::OnRecvInvalid,
            Qt::DirectConnection);
    connect(&detector, &cAutoComm::AllOK, this, &DetectReport::OnAllOK, Qt::DirectConnection);
}

QString DetectReport::StartLine(int port, int rate) {
    return tr("开始检测: COM-%1, 波特率 = %2").arg(port).arg(rate);
}

QString DetectReport::EndLine(int port, int rate, bool isOK) {
    return tr("完成检测: COM-%1, 波特率 = %2, %3")
        .arg(port)
        .arg(rate)
        .arg(isOK ? tr("通讯正常") : tr("通讯超时"));
}

QString DetectReport::ReceivedLine(const Bytes& data) {
    return tr("收到: ") + QStringLiteral("\r\n    ") +
           QString::fromStdString(cAutoComm::GetHEXString(data));
}

QString DetectReport::PortMissingLine(int port) {
    return tr("串口列表中没有COM%1, 请重新启动本软件后再选择该串口").arg(port);
}

QString DetectReport::StationLine(int station) {
    return tr("找到的模块站地址: %1 (已填入地址)").arg(station);
}

void DetectReport::OnStartDetect(int CurCommPort, int CurBaudrate) {
    host_.ShowMonitor(StartLine(CurCommPort, CurBaudrate));
}

void DetectReport::OnEndDetect(int CurCommPort, int CurBaudrate, bool isOK) {
    host_.ShowMonitor(EndLine(CurCommPort, CurBaudrate, isOK));
}

// If the search goes on and takes another answer, the later station and rate replace the earlier
// ones.
void DetectReport::OnRecvData(const Bytes& outData, bool& isContinue) {
    host_.ShowMonitor(ReceivedLine(outData));
    // Ends the search at this answer, unless a handler connected later sets the flag again.
    isContinue = false;
    // The probe goes to station 0; the module answers with its own station.
    station_ = !outData.empty() && IsModuleStation(outData[0]) ? outData[0] : 0;
    // The port list was filled at load; a port that appeared later has no entry to select.
    if (!host_.SelectComPort(detector_.ComPort())) {
        host_.ShowMonitor(PortMissingLine(detector_.ComPort()));
    }
    rate_ = detector_.Baudrate();
    host_.SelectBaudRate(rate_);
}

void DetectReport::OnRecvInvalid(const Bytes& outData) {
    host_.ShowMonitor(ReceivedLine(outData));
}

// DetectionFinished must stay the last call: the host may release the detector there, and this
// object is its child.
void DetectReport::OnAllOK() {
    host_.ShowMonitor(tr("检测完成!"));
    if (station_ != 0) {
        host_.ShowMonitor(StationLine(station_));
        host_.SetStation(QString::number(station_));
    }
    // The rate tells whether an answer was taken, since a station of 0 can come with a real one:
    // an answer at 300 from station byte 0 is passed on as (300, 0).
    if (rate_ != 0) {
        host_.ModuleFound(rate_, station_);
    }
    host_.DetectionFinished();
}

AutoCommPtr NewAutoComm() {
    return AutoCommPtr(new cAutoComm);
}

AutoCommPtr StartAutoSearch(DetectHost& host, cComm& comm, Timer& replyTimer,
                            const std::string& probeText) {
    AutoCommPtr detector = NewAutoComm();
    new DetectReport(*detector, host);
    // Text that builds no frame gives an empty probe, and the search starts all the same. The
    // report is attached beforehand so that it sees every event from the start.
    detector->InitComm(&comm, &replyTimer, BuildFrame(probeText).value_or(Bytes{}));
    detector->StartAutoDetect();
    return detector;
}

}  // namespace kvt
