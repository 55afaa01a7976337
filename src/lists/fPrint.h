#pragma once
// The print centre: every list, form and report-card print of the program in
// one tree of categories, built-in titles and the installed template files.
// The print button hands the chosen entry to PrintListByTitle; the window
// stays open so that several lists can be printed one after another.

#include <QDialog>

#include "platform/ui/WidgetsFwd.h"

class TfrmPrint : public QDialog {
    Q_OBJECT
public:
    // The images of the entries.
    enum Bild { BildKategorie = 0, BildListe = 1, BildFR3 = 4, BildWDV = 5, BildPlatzhalter = 7, BildVordruck = 8 };

    explicit TfrmPrint(QWidget *parent = nullptr);
    // Selects the entry Aformular in the category ABereich ("" : "Zeugnisse").
    // Printing happens inside the window; the result is always false.
    bool Execute(const QString &Aformular, const QString &ABereich);
    // The steps of Execute without showing.
    void Vorbereiten(const QString &Aformular, const QString &ABereich);
    void SetFormular(const QString &Value);
    void FormulareEinlesen();
    void Auswaehlen(QTreeWidgetItem *node);
    void Drucken();
    void Download();

    QString FFormular;
    QString FKategorie;
    bool FPreview = false;
    QTreeWidget *tvFormu;
    QPushButton *btPrint, *btnClose, *btDownload;

    static QString Platzhalter();

private:
    QTreeWidgetItem *kategorie(const QString &name) const;
    void dateienEintragen(QTreeWidgetItem *parent, const QString &folder, const QString &pattern, int bild,
                          int mindestens);
};
