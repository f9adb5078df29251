/*
 * Builds the parts that card-screen dialogs are assembled from: named line edits, a password edit
 * with a chosen mask character, a banner column, a captioned entry grid and a two-button row.
 * makeBannerColumn installs its column as the dialog's own layout. The grid and the button row
 * come back without a parent, so the caller adds them to that column, which then owns them.
 */
#include "ui/formlayout.h"

#include "ui/banner.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

QLineEdit *makeNamedEdit(QWidget *parent, const char *name, bool enabled)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setEnabled(enabled);
    return edit;
}

void setPasswordMask(QLineEdit *edit, QChar mask)
{
    edit->setEchoMode(QLineEdit::Password);
    // The style property takes the mask as a Unicode code point number, so '*' is written as 42.
    edit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: %1; }").arg(mask.unicode()));
}

QLineEdit *makeStarredEdit(QWidget *parent, const char *name)
{
    QLineEdit *edit = makeNamedEdit(parent, name);
    setPasswordMask(edit, u'*');
    return edit;
}

QVBoxLayout *makeBannerColumn(QDialog *dialog, const QString &banner, int width)
{
    // A font set on the dialog carries over to every child widget that sets none of its own.
    QFont f = dialog->font();
    f.setPixelSize(16);
    f.setBold(true);
    dialog->setFont(f);

    // Passing the dialog makes this its top-level layout, and the zero margins let the banner
    // reach the window's edges.
    auto *outer = new QVBoxLayout(dialog);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(makeBanner(banner, width, 76, dialog));
    return outer;
}

QGridLayout *makeFormGrid(QWidget *parent, std::initializer_list<FormRow> rows)
{
    // This layout has no parent until the caller adds it to another layout.
    auto *grid = new QGridLayout();
    grid->setContentsMargins(40, 18, 48, 8);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(10);
    int row = 0;
    for (const auto &[caption, control] : rows) {
        auto *label = new QLabel(QString::fromUtf8(caption), parent);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // The buddy lets the caption's Alt mnemonic move focus to the control.
        label->setBuddy(control);
        control->setMinimumHeight(30);
        grid->addWidget(label, row, 0);
        grid->addWidget(control, row, 1);
        ++row;
    }
    grid->setColumnStretch(1, 1);
    return grid;
}

QHBoxLayout *makeFormButtonRow(QPushButton *first, QPushButton *second)
{
    for (QPushButton *b : { first, second })
        b->setMinimumSize(110, 38);
    auto *buttons = new QHBoxLayout();
    buttons->setContentsMargins(40, 8, 48, 24);
    // The stretch comes first, so it takes all the spare width and pushes both buttons to the
    // right.
    buttons->addStretch(1);
    buttons->addWidget(first);
    buttons->addSpacing(24);
    buttons->addWidget(second);
    return buttons;
}
