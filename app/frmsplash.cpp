#include "frmsplash.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

#include "modopenfile.h"
#include "module1.h"
#include "ui_frmSplash.h"

// The splash lives in a static library, whose resources the linker keeps only when referenced.
static void InitSplashResources() {
    Q_INIT_RESOURCE(app);
}

namespace kvt {

namespace {

const QString kVersion = QStringLiteral("V" KVT_VERSION);
const QString kPicture = QStringLiteral(":/images/splash.png");
const QColor kLinkHover(0, 0, 255);
const QColor kLinkIdle(0, 0, 0);

void SetTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

}  // namespace

std::function<void(const QString&)> DesktopOpener() {
    return [](const QString& address) { ShellOpen(address, QString(), kShowNoActivate); };
}

frmSplash::frmSplash(SplashSetup setup, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint),
      ui(std::make_unique<Ui::frmSplash>()),
      setup_(std::move(setup)) {
    InitSplashResources();
    // A splash-type window does not count as one of the program's windows by default; here the
    // program must end when the splash closes last.
    setAttribute(Qt::WA_QuitOnClose);
    ui->setupUi(this);
    // Decoded as an image: QPixmap's own file loading would keep the 2 MB picture in the
    // pixmap cache for the rest of the run, long after the splash has gone.
    ui->picSplash->setPixmap(QPixmap::fromImage(QImage(kPicture)));
    setFixedSize(size());
    Timer1 = setup_.timers->create(this);
    Timer1->setInterval(kTickMs);
    // Coarse, the 15th tick could come up to 50 ms early or late.
    Timer1->setPrecise(true);
    connect(Timer1, &Timer::timeout, this, &frmSplash::Timer1_Timer, Qt::DirectConnection);
    ui->Frame1->installEventFilter(this);
    ui->labURL->installEventFilter(this);
    ui->labURL->setCursor(Qt::PointingHandCursor);
    // Label1 overlaps the address label; the mouse over it is over the strip.
    ui->Label1->setAttribute(Qt::WA_TransparentForMouseEvents);
    Form_Load();
}

frmSplash::~frmSplash() = default;

bool frmSplash::TimerRunning() const {
    return Timer1->isActive();
}

void frmSplash::Form_Load() {
    ui->Label1->setText(tr("KVT7418 温度变送模块调试软件 Quorvane") + QLatin1Char(' ') + kVersion);
    // Sized to its text, growing to the left so that its right edge stays where it was laid out.
    const int right = ui->labURL->geometry().right();
    ui->labURL->setText(setup_.webAddress);
    const int width = ui->labURL->sizeHint().width();
    ui->labURL->setGeometry(right + 1 - width, ui->labURL->y(), width, ui->labURL->height());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
}

bool frmSplash::event(QEvent* event) {
    // Some desktops never activate a splash window (Wayland, splash windows under several X11
    // window managers), so showing it starts the count too.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show) {
        Form_Activate();
    }
    return QWidget::event(event);
}

void frmSplash::Form_Activate() {
    if (!SplashActive) {
        Timer1->stop();
    } else if (!Timer1->isActive()) {
        // Set running, not restarted: a later activation keeps the count going.
        Timer1->start();
    }
}

void frmSplash::Timer1_Timer() {
    ++tickCount_;
    if (tickCount_ == kShowMainTick) {
        ShowMainWindow();
    } else if (tickCount_ == kCloseTick) {
        Timer1->stop();
        tickCount_ = 0;
        close();
    }
}

void frmSplash::ShowMainWindow() {
    if (!SplashActive) {
        return;
    }
    SplashActive = false;
    if (setup_.showMainWindow) {
        setup_.showMainWindow();
    }
}

void frmSplash::Form_Click() {
    Timer1->stop();
    ShowMainWindow();
    close();
}

void frmSplash::mouseReleaseEvent(QMouseEvent* event) {
    // Clicks on the bottom strip reach the window too; only its background counts.
    if (event->button() == Qt::LeftButton &&
        !ui->Frame1->geometry().contains(event->position().toPoint())) {
        Form_Click();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void frmSplash::closeEvent(QCloseEvent* event) {
    // A close request from the desktop before the hand-over ends the splash like a click, so
    // the program does not end without ever showing the console.
    Timer1->stop();
    ShowMainWindow();
    QWidget::closeEvent(event);
}

bool frmSplash::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->labURL) {
        if (event->type() == QEvent::MouseMove) {
            SetTextColour(ui->labURL, kLinkHover);
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            labURL_Click();
            return true;
        }
    } else if (watched == ui->Frame1 && event->type() == QEvent::MouseMove) {
        SetTextColour(ui->labURL, kLinkIdle);
    }
    return QWidget::eventFilter(watched, event);
}

void frmSplash::labURL_Click() {
    const QString address = ui->labURL->text();
    if (IsWebAddress(address) && setup_.openAddress) {
        setup_.openAddress(address);
    }
}

}  // namespace kvt
