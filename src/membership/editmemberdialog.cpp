/*
 * A fixed-size form for one member card, filled from row_ whenever code shows the dialog and
 * written through Members::saveEdit on 保存. The card number and remaining visits are shown but
 * cannot be edited. The car model and card type lists are reloaded from cxda and hyklx at each
 * showing. Callers set the row with setRow before showing, then read saved().
 */
#include "membership/editmemberdialog.h"

#include "core/cardrules.h"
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
    // Title bar and close button only, no minimise or maximise, with a fixed frame on Windows.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    QFont f = font();
    f.setPixelSize(16);
    f.setBold(true);
    setFont(f);
    setFixedSize(376, 548);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 28, 28, 24);
    auto *form = new QGridLayout;
    form->setVerticalSpacing(16);
    form->setHorizontalSpacing(8);
    int row = 0;
    // Each call adds one caption and field as the next grid row, so the fields appear in call
    // order.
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
    // The card number is shown only; saveEdit finds the card by the row's id.
    cardNumberEdit->setEnabled(false);
    addField(QStringLiteral("会员卡号："), cardNumberEdit, "edt_hykh");
    nameEdit = new QLineEdit(this);
    addField(QStringLiteral("姓名："), nameEdit, "edt_xm");
    mobileEdit = new QLineEdit(this);
    addField(QStringLiteral("手机："), mobileEdit, "edt_sj");
    carModelCombo = new QComboBox(this);
    // Editable so a model missing from cxda can be typed; NoInsert keeps typed text out of the
    // list.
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
    cardTypeCombo = new QComboBox(this);
    addField(QStringLiteral("卡类型："), cardTypeCombo, "cob_klx");
    expiryEdit = new QLineEdit(this);
    expiryEdit->setPlaceholderText(QStringLiteral("年-月-日，空为不限期"));
    addField(QStringLiteral("有效期至："), expiryEdit, "edt_yxq");
    birthdayEdit = new QLineEdit(this);
    birthdayEdit->setPlaceholderText(QStringLiteral("年-月-日，可不填"));
    addField(QStringLiteral("生日："), birthdayEdit, "edt_sr");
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
        // Neither button is an auto-default, so Enter in a field presses neither.
        b->setAutoDefault(false);
    }
    buttons->addStretch(1);
    buttons->addWidget(saveButton);
    buttons->addSpacing(24);
    buttons->addWidget(cancelButton);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    // Tab skips the two disabled fields and runs down the form to the buttons.
    setTabOrder(nameEdit, mobileEdit);
    setTabOrder(mobileEdit, carModelCombo);
    setTabOrder(carModelCombo, stateCombo);
    setTabOrder(stateCombo, cardTypeCombo);
    setTabOrder(cardTypeCombo, expiryEdit);
    setTabOrder(expiryEdit, birthdayEdit);
    setTabOrder(birthdayEdit, saveButton);
    setTabOrder(saveButton, cancelButton);

    connectHandler(saveButton, &QPushButton::clicked, this, [this] { save(); });
    connectHandler(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
}

void EditMemberDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only a show asked for by code reloads the fields. A spontaneous show from the window system,
    // such as restoring from minimised, keeps what was typed.
    if (!event->spontaneous())
        prepareForShow();
}

void EditMemberDialog::prepareForShow()
{
    // Reset first so saved() and the result of an earlier showing do not carry over.
    saved_ = false;
    setResult(0);
    carModelCombo->clear();
    // Every cxda row's cx is listed. The card's own model is then set as edit text, so it shows
    // even when not listed.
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
    // Empty: no type. A type no longer listed stays on the card until another is chosen.
    cardTypeCombo->clear();
    cardTypeCombo->addItem(QStringLiteral(""));
    QSqlQuery types = dm().exec(QStringLiteral("select hyklx from hyklx order by id"));
    while (types.next())
        if (cardTypeCombo->findText(types.value(0).toString()) < 0)
            cardTypeCombo->addItem(types.value(0).toString());
    // Adding the card's own type when it is absent means setCurrentIndex always gets a valid
    // index; an empty klx matches the blank first item.
    if (cardTypeCombo->findText(text("klx")) < 0)
        cardTypeCombo->addItem(text("klx"));
    cardTypeCombo->setCurrentIndex(cardTypeCombo->findText(text("klx")));
    expiryEdit->setText(text("yxq"));
    birthdayEdit->setText(text("sr"));
    // Focus starts on 姓名, the first editable field.
    nameEdit->setFocus();
}

// Each check refuses the first bad field and returns without writing, in field order: name,
// mobile, state, expiry, birthday.
void EditMemberDialog::save()
{
    if (trimText(nameEdit->text()).isEmpty())
        return refuseInput(nameEdit, QStringLiteral("请填写姓名项！"));
    if (trimText(mobileEdit->text()).isEmpty())
        return refuseInput(mobileEdit, QStringLiteral("请填写手机项！"));
    if (trimText(stateCombo->currentText()).isEmpty())
        return refuseInput(stateCombo, QStringLiteral("请填写状态项！"));
    if (!CardRules::parseDate(expiryEdit->text()))
        return refuseInput(expiryEdit, QStringLiteral("有效期至请按“年-月-日”填写，如2025-06-30！"));
    if (!CardRules::parseDate(birthdayEdit->text()))
        return refuseInput(birthdayEdit, QStringLiteral("生日请按“年-月-日”填写，如1990-05-01！"));
    // Stored as typed: the trimming above only decides whether a field counts as filled.
    Members::saveEdit(
        { row_.value(QStringLiteral("id")), nameEdit->text(), mobileEdit->text(), carModelCombo->currentText(),
            stateCombo->currentText(), cardTypeCombo->currentText(), expiryEdit->text(), birthdayEdit->text() });
    // Set before accept, so code that reacts to the accepted result already sees saved() true.
    saved_ = true;
    accept();
}

void EditMemberDialog::cancel() { reject(); }
