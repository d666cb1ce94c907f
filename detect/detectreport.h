// SPDX-License-Identifier: GPL-3.0-or-later
// The window's side of a port and baud-rate search: its handlers of a detector's events, which
// write the monitor lines and select the answering port and rate, and the start of a search.
#pragma once

#include <QObject>
#include <QString>

#include "autocomm.h"
#include "ccomm.h"
#include "clock.h"
#include "detecthost.h"
#include "framecodec.h"

namespace kvt {

// The probe: a read of five registers from 0 at the broadcast station.
inline constexpr char kProbeText[] = "00 03 00 00 00 05";

// Reports one detector's events to a host. It is a child of the detector, so it goes with it.
class DetectReport : public QObject {
    Q_OBJECT
public:
    DetectReport(cAutoComm& detector, DetectHost& host);

    void OnStartDetect(int CurCommPort, int CurBaudrate);
    void OnEndDetect(int CurCommPort, int CurBaudrate, bool isOK);
    void OnRecvData(const kvt::Bytes& outData, bool& isContinue);
    void OnRecvInvalid(const kvt::Bytes& outData);
    void OnAllOK();

    static QString StartLine(int port, int rate);
    static QString EndLine(int port, int rate, bool isOK);
    static QString ReceivedLine(const Bytes& data);
    static QString PortMissingLine(int port);
    // The extra line after the search's own: the station byte of the answer it took.
    static QString StationLine(int station);

private:
    cAutoComm& detector_;
    DetectHost& host_;
    int station_ = 0;  // the station byte of the answer taken, 0 for none
    int rate_ = 0;     // the rate of the answer taken, 0 for none
};

// A detector that is never started (the one the window holds from its load on).
AutoCommPtr NewAutoComm();

// Creates a detector reporting to host, hands it the window's serial object, its reply timer and
// the probe frame built from probeText, and starts the search. The window has already set its
// request code to -1 and prepared its controls. The caller holds the result until the search is
// over (DetectHost::DetectionFinished) and may release it there.
AutoCommPtr StartAutoSearch(DetectHost& host, cComm& comm, Timer& replyTimer,
                            const std::string& probeText = kProbeText);

}  // namespace kvt
