#include "ui/correctionform.h"

#include "ui/formlayout.h"
#include "ui/handler.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CorrectionForm::CorrectionForm(QWidget *parent, const char *name, const QString &title, const QString &action)
    : QDialog(parent)
{
    setObjectName(QString::fromLatin1(name));
    setWindowTitle(title);
    QFont f = font();
    f.setPixelSize(16);
    setFont(f);
    setMinimumWidth(520);
    BitBtn1 = new QPushButton(QIcon(QStringLiteral(":/img/tb_ok.svg")), action, this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QIcon(QStringLiteral(":/img/tb_close.svg")), QStringLiteral("关闭"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // Enter in the edit must not do the correction by accident.
    for (QPushButton *b : { BitBtn1, BitBtn2 })
        b->setAutoDefault(false);
    connectHandler(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connectHandler(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
}

QLineEdit *CorrectionForm::shownField(const char *name)
{
    QLineEdit *edit = makeNamedEdit(this, name);
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::ClickFocus);
    // A long name or card number runs past the field: the whole text shows on hover.
    connect(edit, &QLineEdit::textChanged, edit, &QWidget::setToolTip);
    return edit;
}

void CorrectionForm::setForm(QGridLayout *form)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(form);
    column->addStretch(1);
    column->addLayout(makeFormButtonRow(BitBtn1, BitBtn2));
}

void CorrectionForm::BitBtn1Click()
{
    if (apply())
        accept();
}

void CorrectionForm::BitBtn2Click() { reject(); }
