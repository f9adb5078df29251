#include "app/inputpsw.h"

#include "app/frontdesk.h"
#include "app/maincode.h"
#include "data/dmcode.h"
#include "data/password.h"
#include "data/text.h"
#include "ui/prompt.h"
#include "ui/screens.h"

#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QVBoxLayout>

TinputFrm::TinputFrm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("inputFrm"));
    setWindowTitle(QStringLiteral("请输入密码"));
    setFixedSize(329, 131);

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(28, 20, 28, 24);
    col->setSpacing(10);
    auto *label = new QLabel(QStringLiteral("请输入密码："), this);
    label->setStyleSheet(QStringLiteral("font-weight:bold;font-size:15px;"));
    edt_mm = new QLineEdit(this);
    edt_mm->setObjectName(QStringLiteral("edt_mm"));
    edt_mm->setEchoMode(QLineEdit::Password);
    edt_mm->setMinimumHeight(30);
    label->setBuddy(edt_mm);
    col->addWidget(label);
    col->addWidget(edt_mm);
    col->addStretch(1);

    connect(edt_mm, &QLineEdit::returnPressed, this, [this] { edt_mmKeyPress(); });
}

void TinputFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TinputFrm::FormShow()
{
    edt_mm->clear();
    edt_mm->setFocus();
}

void TinputFrm::edt_mmKeyPress()
{
    TMainFrm *main = screens().MainFrm;
    // Look the card up by number and check the typed text against its stored hash, as typed.
    const std::optional<FrontDesk::Card> card = FrontDesk::findCard(dm().db(), PendingCardNo);
    if (!card || !Password::verify(card->xfmm, edt_mm->text())) {
        Prompt::error(QStringLiteral("会员信息不存在！"));
        close();
        main->edt_kh->clear();
        main->edt_kh->setFocus();
        return;
    }
    main->showPreview(trimText(main->edt_kh->text()), *card);
    if (card->zt != QStringLiteral("正常")) {
        Prompt::error(QStringLiteral("该会员卡无法使用！"));
        close();
        return;
    }
    if (Prompt::ask(QStringLiteral("确定要进行刷卡吗？")))
        main->DeductVisit(PendingCardNo);
    close();
}
