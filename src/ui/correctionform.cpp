/*
 * Base dialog for correction screens: the constructor makes the two buttons, a subclass builds a
 * grid of fields (shownField for read-only ones) and hands it once to setForm, and the subclass's
 * apply() decides whether the dialog closes accepted.
 */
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
    applyButton = new QPushButton(QIcon(QStringLiteral(":/img/tb_ok.svg")), action, this);
    applyButton->setObjectName(QStringLiteral("BitBtn1"));
    closeButton = new QPushButton(QIcon(QStringLiteral(":/img/tb_close.svg")), QStringLiteral("关闭"), this);
    closeButton->setObjectName(QStringLiteral("BitBtn2"));
    // Enter in the edit must not do the correction by accident.
    for (QPushButton *b : { applyButton, closeButton })
        b->setAutoDefault(false);
    connectHandler(applyButton, &QPushButton::clicked, this, [this] { applyAndClose(); });
    connectHandler(closeButton, &QPushButton::clicked, this, [this] { closeForm(); });
}

QLineEdit *CorrectionForm::shownField(const char *name)
{
    QLineEdit *edit = makeNamedEdit(this, name);
    edit->setReadOnly(true);
    // Click focus keeps Tab off the read-only fields, so the keyboard moves between the typed
    // field and the buttons.
    edit->setFocusPolicy(Qt::ClickFocus);
    // A long name or card number runs past the field: the whole text shows on hover.
    connect(edit, &QLineEdit::textChanged, edit, &QWidget::setToolTip);
    return edit;
}

void CorrectionForm::setForm(QGridLayout *form)
{
    // The column becomes the dialog's layout; the stretch keeps the fields at the top and the
    // buttons at the bottom when the dialog grows taller.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(form);
    column->addStretch(1);
    column->addLayout(makeFormButtonRow(applyButton, closeButton));
}

void CorrectionForm::applyAndClose()
{
    // When apply() returns false the dialog stays open so the input can be corrected; accept()
    // ends it as Accepted.
    if (apply())
        accept();
}

void CorrectionForm::closeForm() { reject(); }
