#include "membership/editmemberdialog.h"

#include "core/members.h"
#include "data/dmcode.h"
#include "data/text.h"
#include "ui/handler.h"
#include "ui/prompt.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

EditMemberDialog::EditMemberDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("bjhydaFrm"));
    setWindowTitle(QStringLiteral("编辑会员档案"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    QFont f = font();
    f.setPixelSize(16);
    f.setBold(true);
    setFont(f);
    setFixedSize(376, 440);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 28, 28, 24);
    auto *form = new QGridLayout;
    form->setVerticalSpacing(16);
    form->setHorizontalSpacing(8);
    int row = 0;
    const auto addField = [&](const QString &caption, QWidget *field, const char *name) {
        field->setObjectName(QString::fromLatin1(name));
        auto *label = new QLabel(caption, this);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setBuddy(field);
        field->setMinimumHeight(30);
        form->addWidget(label, row, 0);
        form->addWidget(field, row, 1);
        ++row;
    };
    edt_hykh = new QLineEdit(this);
    edt_hykh->setEnabled(false);
    addField(QStringLiteral("会员卡号："), edt_hykh, "edt_hykh");
    edt_xm = new QLineEdit(this);
    addField(QStringLiteral("姓名："), edt_xm, "edt_xm");
    edt_sj = new QLineEdit(this);
    addField(QStringLiteral("手机："), edt_sj, "edt_sj");
    cob_cx = new QComboBox(this);
    cob_cx->setEditable(true);
    cob_cx->setInsertPolicy(QComboBox::NoInsert);
    addField(QStringLiteral("车型："), cob_cx, "cob_cx");
    edt_ye = new QLineEdit(this);
    edt_ye->setEnabled(false);
    addField(QStringLiteral("可用次数："), edt_ye, "edt_ye");
    cob_zt = new QComboBox(this);
    cob_zt->setEditable(true);
    cob_zt->setInsertPolicy(QComboBox::NoInsert);
    cob_zt->addItems({ QStringLiteral("正常"), QStringLiteral("挂失") });
    addField(QStringLiteral("状态："), cob_zt, "cob_zt");
    form->setColumnStretch(1, 1);
    layout->addLayout(form);
    layout->addStretch(1);

    auto *buttons = new QHBoxLayout;
    btn_1 = new QPushButton(QStringLiteral("保存"), this);
    btn_1->setObjectName(QStringLiteral("btn_1"));
    btn_2 = new QPushButton(QStringLiteral("取消"), this);
    btn_2->setObjectName(QStringLiteral("btn_2"));
    for (QPushButton *b : { btn_1, btn_2 }) {
        b->setMinimumSize(96, 34);
        b->setAutoDefault(false);
    }
    buttons->addStretch(1);
    buttons->addWidget(btn_1);
    buttons->addSpacing(24);
    buttons->addWidget(btn_2);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    setTabOrder(edt_xm, edt_sj);
    setTabOrder(edt_sj, cob_cx);
    setTabOrder(cob_cx, cob_zt);
    setTabOrder(cob_zt, btn_1);
    setTabOrder(btn_1, btn_2);

    connectHandler(btn_1, &QPushButton::clicked, this, [this] { btn_1Click(); });
    connectHandler(btn_2, &QPushButton::clicked, this, [this] { btn_2Click(); });
}

void EditMemberDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void EditMemberDialog::FormShow()
{
    saved_ = false;
    setResult(0);
    cob_cx->clear();
    QSqlQuery q = dm().exec(QStringLiteral("select * from cxda "));
    while (q.next())
        cob_cx->addItem(q.value(QStringLiteral("cx")).toString());
    // The fields show the copy of the row; nothing typed reaches the table before 保存.
    const auto text = [this](const char *column) { return row_.value(QString::fromLatin1(column)).toString(); };
    edt_hykh->setText(text("hykh"));
    edt_xm->setText(text("xm"));
    edt_sj->setText(text("sj"));
    cob_cx->setEditText(text("cx"));
    edt_ye->setText(text("sycs"));
    cob_zt->setEditText(text("zt"));
    edt_xm->setFocus();
}

void EditMemberDialog::btn_1Click()
{
    if (trimText(edt_xm->text()).isEmpty())
        return refuseInput(edt_xm, QStringLiteral("请填写姓名项！"));
    if (trimText(edt_sj->text()).isEmpty())
        return refuseInput(edt_sj, QStringLiteral("请填写手机项！"));
    if (trimText(cob_zt->currentText()).isEmpty())
        return refuseInput(cob_zt, QStringLiteral("请填写状态项！"));
    // Stored as typed: the trimming above only decides whether a field counts as filled.
    Members::saveEdit({ row_.value(QStringLiteral("id")), edt_xm->text(), edt_sj->text(), cob_cx->currentText(),
        cob_zt->currentText() });
    saved_ = true;
    accept();
}

void EditMemberDialog::btn_2Click() { reject(); }
