/*
 * Builds the submenu that offers the code pages, and keeps the user's choice in the settings. The
 * two halves don't call each other: the menu only reports a new choice through the callback.
 * Switching the page and storing it are left to the caller.
 */
#include "app/codepagemenu.h"

#include <QActionGroup>
#include <QMenu>
#include <QSettings>

namespace quillmark {

namespace {

const char *const kSettingsKey = "codePage";

// The user sees the script first: few people know their language's page by its number.
QString MenuText(TCodePage page)
{
    const char *script = "";
    switch (page) {
    case TCodePage::Windows1250:
        script = "Central European";
        break;
    case TCodePage::Windows1251:
        script = "Cyrillic";
        break;
    case TCodePage::Windows1252:
        script = "Western";
        break;
    }
    return QString("%1 (%2)").arg(QString::fromLatin1(script),
                                  QString::fromLatin1(CodePageName(page)));
}

} // namespace

QMenu *AddCodePageMenu(QMenu &menu, std::function<void(TCodePage)> choose)
{
    QMenu *sub = menu.addMenu("Code page");
    sub->setObjectName("miCodePage");
    auto *group = new QActionGroup(sub);
    group->setExclusive(true);
    const TCodePage current = CurrentCodePage();
    for (const TCodePage page : kCodePages) {
        QAction *action = sub->addAction(MenuText(page));
        action->setObjectName(QString("miCodePage%1").arg(static_cast<int>(page)));
        action->setCheckable(true);
        action->setChecked(page == current);
        group->addAction(action);
        QObject::connect(action, &QAction::triggered, sub, [choose, page] {
            // Clicking the checked action of an exclusive group still emits triggered, so the
            // repeat is filtered here. The current page is asked for at click time, as it may have
            // changed since the menu was built.
            if (page != CurrentCodePage())
                choose(page);
        });
    }
    return sub;
}

TCodePage StoredCodePage()
{
    const QSettings settings;
    const std::optional<TCodePage> page =
        ParseCodePage(settings.value(kSettingsKey).toString().toStdString());
    // A missing key reads as an empty string, which takes the same path as text that names no
    // page.
    return page.value_or(TCodePage::Windows1252);
}

void StoreCodePage(TCodePage page)
{
    QSettings settings;
    settings.setValue(kSettingsKey, static_cast<int>(page));
}

} // namespace quillmark
