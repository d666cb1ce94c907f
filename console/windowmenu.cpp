// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowmenu.h"

#include <QActionGroup>
#include <QMenu>
#include <QWidget>

#include "consolesettings.h"
#include "translations.h"

namespace kvt {

namespace {

// Said in the language just chosen.
const char* const kLanguageNotice =
    QT_TRANSLATE_NOOP("kvt::WindowMenu", "界面语言将在下次启动本软件时改变。");

}  // namespace

// The policy makes the window emit customContextMenuRequested for a right click instead of
// handling it itself; without it the menu never opens. exec blocks until the menu closes, and the
// temporary that owns the menu lives until then. The message sink is held by reference, so it must
// outlive this object.
WindowMenu::WindowMenu(QWidget& window, OpenSettings openSettings, MessageSink& messages)
    : QObject(&window),
      window_(window),
      openSettings_(std::move(openSettings)),
      messages_(messages) {
    window.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&window, &QWidget::customContextMenuRequested, this,
            [this](QPoint pos) { Build()->exec(window_.mapToGlobal(pos)); });
}

const QList<int>& WindowMenu::Zooms() {
    static const QList<int> zooms = {75, 90, 100, 110, 125, 150, 200};
    return zooms;
}

std::unique_ptr<QMenu> WindowMenu::Build() {
    // Read anew for each menu, so the check marks follow a choice made since the last one.
    auto settings = openSettings_();
    const QString language = UiLanguage(*settings);
    // 0 stands for automatic here and in ChooseZoom, and covers a stored value that StoredZoom
    // rejects.
    const int zoom = StoredZoom(*settings).value_or(0);

    // The window is the menu's parent, yet the returned pointer owns it too: the caller must drop
    // the pointer before the window is destroyed.
    auto menu = std::make_unique<QMenu>(&window_);
    QMenu* languages = menu->addMenu(tr("语言 (Language)"));
    languages->setObjectName(QStringLiteral("menuLanguage"));
    auto* languageGroup = new QActionGroup(languages);
    // Each language is named in itself.
    const std::pair<QString, QString> entries[] = {{language::Chinese, tr("中文")},
                                                   {language::English, tr("English")}};
    for (const auto& [code, name] : entries) {
        QAction* action = languages->addAction(name);
        action->setObjectName(QStringLiteral("actLanguage_") + code);
        action->setCheckable(true);
        action->setChecked(code == language);
        languageGroup->addAction(action);
        // The lambda needs its own copy of the code, as entries is gone by the time the action
        // fires.
        connect(action, &QAction::triggered, this, [this, code = code] { ChooseLanguage(code); });
    }

    QMenu* zooms = menu->addMenu(tr("缩放"));
    zooms->setObjectName(QStringLiteral("menuZoom"));
    auto* zoomGroup = new QActionGroup(zooms);
    QList<int> choices = Zooms();
    choices.prepend(0);
    for (const int percent : choices) {
        QAction* action = zooms->addAction(percent == 0 ? tr("自动 (适合屏幕)")
                                                        : QStringLiteral("%1 %").arg(percent));
        action->setObjectName(QStringLiteral("actZoom_%1").arg(percent));
        action->setCheckable(true);
        // A stored zoom that is not offered, such as 120, leaves every entry unchecked.
        action->setChecked(percent == zoom);
        zoomGroup->addAction(action);
        connect(action, &QAction::triggered, this, [this, percent] { ChooseZoom(percent); });
    }
    return menu;
}

void WindowMenu::ChooseLanguage(const QString& language) {
    auto settings = openSettings_();
    // Picking the entry already checked still fires triggered; nothing is written or announced
    // then.
    if (UiLanguage(*settings) == language) {
        return;
    }
    settings->setValue(setting::Language, language);
    messages_.show(&window_, TranslatedIn(language, "kvt::WindowMenu", "提示"),
                   TranslatedIn(language, "kvt::WindowMenu", kLanguageNotice),
                   MessageSink::Icon::Information);
}

void WindowMenu::ChooseZoom(int percent) {
    auto settings = openSettings_();
    if (StoredZoom(*settings).value_or(0) == percent) {
        return;
    }
    if (percent == 0) {
        // With the key gone, StoredZoom finds nothing and StartZoom fits the window to the screen
        // at the next start.
        settings->remove(setting::Zoom);
    } else {
        settings->setValue(setting::Zoom, QString::number(percent));
    }
    messages_.show(&window_, tr("提示"), tr("缩放将在下次启动本软件时生效。"),
                   MessageSink::Icon::Information);
}

}  // namespace kvt
