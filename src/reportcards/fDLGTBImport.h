#pragma once
// The import dialog of text-module files: target collection, Fachbereich, delete first.

#include <QDialog>

#include "platform/ui/WidgetsFwd.h"

class TfrmDLGTBImport : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDLGTBImport(QWidget *owner = nullptr);
    bool execute(const QString &AFile);
    // The collection typed (0: keep the file's collections), the Fachbereich ("": keep the file's).
    int SammlungID() const;
    QString Fachbereich() const;
    bool DeleteEigeneBausteine() const;

    QLabel *lbDatei;
    QLineEdit *eBausteinsammlungID;
    QLabel *lbBereich;
    QComboBox *cbFachbereich;
    QCheckBox *cbDeleteEigeneBausteine;
    QPushButton *btOK;
    QPushButton *btCancel;
};
