#include "ui/gridfind.h"
#include "ui/handler.h"

#include "ui/footergrid.h"
#include "ui/prompt.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

GridFindDialog::GridFindDialog(FooterGrid *grid)
    : QDialog(grid)
    , grid_(grid)
{
    setObjectName(QStringLiteral("gridFindDlg"));
    setWindowTitle(QStringLiteral("查找"));

    edt_text = new QLineEdit(this);
    edt_text->setObjectName(QStringLiteral("edt_text"));
    cob_scope = new QComboBox(this);
    cob_scope->setObjectName(QStringLiteral("cob_scope"));
    auto *textLabel = new QLabel(QStringLiteral("查找内容："), this);
    textLabel->setBuddy(edt_text);
    auto *scopeLabel = new QLabel(QStringLiteral("查找范围："), this);
    scopeLabel->setBuddy(cob_scope);

    auto *fields = new QGridLayout;
    fields->addWidget(textLabel, 0, 0);
    fields->addWidget(edt_text, 0, 1);
    fields->addWidget(scopeLabel, 1, 0);
    fields->addWidget(cob_scope, 1, 1);
    fields->setColumnMinimumWidth(1, 220);

    btn_next = new QPushButton(QStringLiteral("查找下一个"), this);
    btn_next->setObjectName(QStringLiteral("btn_next"));
    btn_next->setDefault(true);
    btn_close = new QPushButton(QStringLiteral("关闭"), this);
    btn_close->setObjectName(QStringLiteral("btn_close"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btn_next);
    buttons->addWidget(btn_close);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    connectHandler(btn_next, &QPushButton::clicked, this, [this] { btn_nextClick(); });
    connect(btn_close, &QPushButton::clicked, this, &QDialog::reject);
}

void GridFindDialog::prepare()
{
    const QString chosen = cob_scope->currentData().toString();
    cob_scope->clear();
    cob_scope->addItem(QStringLiteral("全部列"), QString());
    for (const GridColumn &c : grid_->columns())
        if (grid_->isColumnShown(c.field))
            cob_scope->addItem(c.title, c.field);
    cob_scope->setCurrentIndex(qMax(0, cob_scope->findData(chosen)));
    edt_text->selectAll();
    edt_text->setFocus();
}

void GridFindDialog::btn_nextClick()
{
    const QString text = edt_text->text();
    if (text.isEmpty())
        return;
    const int row = grid_->findNext(text, cob_scope->currentData().toString(), grid_->currentRow());
    if (row < 0) {
        Prompt::warn(QStringLiteral("找不到“") + text + QStringLiteral("”"));
        return;
    }
    grid_->setCurrentRow(row);
    grid_->view()->scrollTo(grid_->view()->currentIndex());
}
