// SPDX-License-Identifier: GPL-3.0-or-later
// A serial line for tests whose module can be swapped while the console keeps its port open, as
// a technician connects one module after another to the same cable: a pseudo-terminal of the
// test's own, whose device the console opens, with its bytes passed to and from the device of
// whichever kvt7418-sim is attached now. The simulator's end gets the rate and character frame
// the console set on its end before each burst, so that a module answers only at its own rate as
// on a real line. With nothing attached the console's bytes go nowhere: a line without a module.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <memory>

namespace kvt {

class PtyRelay : public QObject {
    Q_OBJECT
public:
    explicit PtyRelay(QObject* parent = nullptr);
    ~PtyRelay() override;
    PtyRelay(const PtyRelay&) = delete;
    PtyRelay& operator=(const PtyRelay&) = delete;

    // Makes the console's end; false on failure.
    bool start();
    // The device the console opens.
    QString device() const { return device_; }
    // From now on the line leads to this simulator's device (the one before is let go); false
    // when it does not open.
    bool attach(const QString& simulatorDevice);
    void detach();

private:
    void FromConsole();
    void FromModule();
    // The console's rate and frame onto the module's end, when they changed.
    void FollowLine();

    int master_ = -1;
    int keeper_ = -1;  // holds the console's end open, so that the line lives between its opens
    QString device_;
    std::unique_ptr<QSocketNotifier> console_;
    int module_ = -1;
    std::unique_ptr<QSocketNotifier> moduleNotifier_;
};

}  // namespace kvt
