#pragma once

#include <QDialog>

class QGridLayout;
class QLineEdit;
class QPushButton;

// A small form that corrects one thing: a few fields shown read-only, one to type, a button
// that does it and 关闭. applyButton runs done(); the form closes accepted when it returns true.
class CorrectionForm : public QDialog {
    Q_OBJECT
public:
    QPushButton *applyButton = nullptr;
    QPushButton *closeButton = nullptr;

    void applyAndClose();
    void closeForm();

protected:
    CorrectionForm(QWidget *parent, const char *name, const QString &title, const QString &action);
    // A field that shows what is being corrected.
    QLineEdit *shownField(const char *name);
    // Lays out the form above the two buttons; called once by the screen's constructor.
    void setForm(QGridLayout *form);
    virtual bool apply() = 0;
};
