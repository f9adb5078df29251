#pragma once

#include "core/memberimport.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTableWidget;

// 导入会员: a file of the shop's old system checked and shown before anything is written, its
// columns mapped to the card's fields, then written as one import.
class ImportMembersDialog : public QDialog {
    Q_OBJECT
public:
    explicit ImportMembersDialog(QWidget *parent = nullptr);

    // Reads and checks the file; false when the operator cancelled the check.
    bool load(const QString &path);

    QLabel *fileLabel = nullptr;
    QComboBox *encodingCombo = nullptr;
    QTableWidget *mappingTable = nullptr; // one row: a field box under each column title of the file
    QTableWidget *previewTable = nullptr;
    QTableWidget *problemsTable = nullptr;
    QLabel *totalsLabel = nullptr;
    QRadioButton *leaveOutRadio = nullptr;
    QRadioButton *refuseRadio = nullptr;
    QPushButton *importButton = nullptr;
    QPushButton *closeButton = nullptr;

    void encodingChosen();
    void mappingChanged();
    void importFile();

private:
    bool check();
    void showLayout();
    void showPreview();

    MemberImport::Layout layout_;
    std::optional<MemberImport::Preview> preview_;
};
