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
    cardNumberEdit = new QLineEdit(this);
    cardNumberEdit->setEnabled(false);
    addField(QStringLiteral("会员卡号："), cardNumberEdit, "edt_hykh");
    nameEdit = new QLineEdit(this);
    addField(QStringLiteral("姓名："), nameEdit, "edt_xm");
    mobileEdit = new QLineEdit(this);
    addField(QStringLiteral("手机："), mobileEdit, "edt_sj");
    carModelCombo = new QComboBox(this);
    carModelCombo->setEditable(true);
    carModelCombo->setInsertPolicy(QComboBox::NoInsert);
    addField(QStringLiteral("车型："), carModelCombo, "cob_cx");
    visitsEdit = new QLineEdit(this);
    visitsEdit->setEnabled(false);
    addField(QStringLiteral("可用次数："), visitsEdit, "edt_ye");
    stateCombo = new QComboBox(this);
    stateCombo->setEditable(true);
    stateCombo->setInsertPolicy(QComboBox::NoInsert);
    stateCombo->addItems({ QStringLiteral("正常"), QStringLiteral("挂失") });
    addField(QStringLiteral("状态："), stateCombo, "cob_zt");
    form->setColumnStretch(1, 1);
    layout->addLayout(form);
    layout->addStretch(1);

    auto *buttons = new QHBoxLayout;
    saveButton = new QPushButton(QStringLiteral("保存"), this);
    saveButton->setObjectName(QStringLiteral("btn_1"));
    cancelButton = new QPushButton(QStringLiteral("取消"), this);
    cancelButton->setObjectName(QStringLiteral("btn_2"));
    for (QPushButton *b : { saveButton, cancelButton }) {
        b->setMinimumSize(96, 34);
        b->setAutoDefault(false);
    }
    buttons->addStretch(1);
    buttons->addWidget(saveButton);
    buttons->addSpacing(24);
    buttons->addWidget(cancelButton);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    setTabOrder(nameEdit, mobileEdit);
    setTabOrder(mobileEdit, carModelCombo);
    setTabOrder(carModelCombo, stateCombo);
    setTabOrder(stateCombo, saveButton);
    setTabOrder(saveButton, cancelButton);

    connectHandler(saveButton, &QPushButton::clicked, this, [this] { save(); });
    connectHandler(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
}

void EditMemberDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        prepareForShow();
}

void EditMemberDialog::prepareForShow()
{
    saved_ = false;
    setResult(0);
    carModelCombo->clear();
    QSqlQuery q = dm().exec(QStringLiteral("select * from cxda "));
    while (q.next())
        carModelCombo->addItem(q.value(QStringLiteral("cx")).toString());
    // The fields show the copy of the row; nothing typed reaches the table before 保存.
    const auto text = [this](const char *column) { return row_.value(QString::fromLatin1(column)).toString(); };
    cardNumberEdit->setText(text("hykh"));
    nameEdit->setText(text("xm"));
    mobileEdit->setText(text("sj"));
    carModelCombo->setEditText(text("cx"));
    visitsEdit->setText(text("sycs"));
    stateCombo->setEditText(text("zt"));
    nameEdit->setFocus();
}

void EditMemberDialog::save()
{
    if (trimText(nameEdit->text()).isEmpty())
        return refuseInput(nameEdit, QStringLiteral("请填写姓名项！"));
    if (trimText(mobileEdit->text()).isEmpty())
        return refuseInput(mobileEdit, QStringLiteral("请填写手机项！"));
    if (trimText(stateCombo->currentText()).isEmpty())
        return refuseInput(stateCombo, QStringLiteral("请填写状态项！"));
    // Stored as typed: the trimming above only decides whether a field counts as filled.
    Members::saveEdit({ row_.value(QStringLiteral("id")), nameEdit->text(), mobileEdit->text(),
        carModelCombo->currentText(), stateCombo->currentText() });
    saved_ = true;
    accept();
}

void EditMemberDialog::cancel() { reject(); }
